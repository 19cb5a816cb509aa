#pragma once
// A request as the handlers see it and the answer they give, free of the
// network library: the connection layer (HttpServer) fills one and sends the other.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scores {

struct Request {
  std::string method;  // as sent: GET, HEAD, POST, ...
  std::string path;    // the target before '?', percent-escapes left as sent
  std::string query;   // after '?', as sent
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The address the rate and the connection caps count by: an IPv4 address or
  // an IPv6 /64, taken from X-Forwarded-For only behind a trusted proxy.
  std::string client;
  // Scheme, host and port this server is reached at, as the client named it.
  std::string origin;

  // The first header of that name (any case), if there is one.
  std::optional<std::string> Header(std::string_view name) const;
  // The first query parameter of that name, decoded; nothing when it is
  // missing or badly escaped.
  std::optional<std::string> Param(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // A file to send as the body instead (static files), with its size.
  std::string file;
  std::uint64_t fileBytes = 0;
  // The connection ends after this answer.
  bool close = false;

  void Set(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
};

// %XX escapes decoded, and '+' as a space when plusIsSpace; nothing when an
// escape is broken.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

}  // namespace scores
