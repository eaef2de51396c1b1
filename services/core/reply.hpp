#pragma once
// Replies of the JSON APIs: a status and a JSON body, either {"data": …}, an unwrapped
// result where an API names one, or {"error": text}.
#include <string>

#include <nlohmann/json.hpp>

#include "core/http_message.hpp"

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

// The music API (under /api/v1/) names its error text `detail`; the others name it `error`.
Reply error_for_path(const std::string& path, int status, const std::string& text);

void write_reply(http::Response& response, const Reply& reply);
http::Response response_of(const Reply& reply);

}  // namespace kavun::services
