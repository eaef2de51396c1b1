// Messages the page posts to the bridge ({"cmd", "args", "origin"}), decoded the way the
// window does, then every argument reader commands use, and the reply envelope that carries an
// error text (made from the page's own values) back to it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/args.hpp"
#include "bridge/dispatcher.hpp"
#include "support/must_hold.hpp"

namespace {

using Json = nlohmann::json;
using kavun::fuzz::must_hold;

void check_envelope(const kavun::bridge::CommandResult& result) {
  const std::string text = kavun::bridge::reply_envelope(result);
  const Json parsed = Json::parse(text, nullptr, false);
  must_hold(parsed.is_object() && (parsed.contains("ok") || parsed.contains("error")),
            "a reply envelope is a JSON object with ok or error");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const Json message = Json::parse(input, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return 0;
  const Json args = message.value("args", Json::object());
  const std::string command = message.contains("cmd") && message["cmd"].is_string()
                                  ? message["cmd"].get<std::string>()
                                  : std::string("cmd");
  for (const char* name : {"path", "url", "name", "folder", "paths", "files"}) {
    const auto text = kavun::bridge::string_arg(args, name, command);
    if (text) must_hold(args.at(name) == *text, "a string argument is the value sent");
    check_envelope(text ? kavun::bridge::CommandResult(Json(*text))
                        : kavun::bridge::CommandResult(kavun::fail(text.error())));
    const auto list = kavun::bridge::string_list_arg(args, name, command);
    if (list) must_hold(args.at(name) == Json(*list), "a list argument is the values sent");
    check_envelope(list ? kavun::bridge::CommandResult(Json(*list))
                        : kavun::bridge::CommandResult(kavun::fail(list.error())));
  }
  check_envelope(kavun::bridge::CommandResult(args));
  return 0;
}
