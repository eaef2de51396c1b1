#pragma once
// Which links the program hands to the desktop's browser or mail program: web pages and mail
// addresses only, never files or other programs' schemes.
#include <string_view>

namespace kavun::bridge {

bool may_open_externally(std::string_view url);

}  // namespace kavun::bridge
