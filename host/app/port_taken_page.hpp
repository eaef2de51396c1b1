#pragma once
#include <string>

namespace kavun::app {

// The local page the window shows when another program holds the UI server's port: the host
// then loads nothing from that port and answers no command.
inline std::string port_taken_page() {
  return "<!DOCTYPE html><html lang='en'><head><meta charset='utf-8'>"
         "<title>Kavun Music</title><style>body{font-family:sans-serif;text-align:center;"
         "padding:96px 24px;background:#0f0f0f;color:#fff}h1{font-size:22px;color:#f87171}"
         "p{color:#9ca3af;margin-top:12px}</style></head><body>"
         "<h1>Port 3001 is used by another program</h1>"
         "<p>Close that program, then start Kavun Music again.</p>"
         "<p lang='vi'>Cổng 3001 đang được một chương trình khác sử dụng. Hãy đóng chương trình "
         "đó rồi mở lại Kavun Music.</p></body></html>";
}

}  // namespace kavun::app
