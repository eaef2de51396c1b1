#pragma once
// Replies of the JSON APIs: a status and a JSON body, either {"data": …}, an unwrapped
// result where an API names one, or {"error": text}.
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace kavun::services {

// Keeps members in the order they were written, so stored objects travel back unchanged.
using Json = nlohmann::ordered_json;

struct Reply {
  int status = 200;
  Json body = Json::object();
};

Reply data_reply(Json data, int status = 200);
Reply plain_reply(Json body, int status = 200);
Reply error_reply(int status, const std::string& text);

void write_reply(httplib::Response& response, const Reply& reply);

}  // namespace kavun::services
