#pragma once
// The connection layer: accepts connections, reads each request's head and
// body within their size caps and deadlines, hands complete requests to the
// handler on a thread of its own and writes the answers back in order. A
// malformed or over-long request gets its 400, 408, 413, 414 or 431 here and
// the connection is closed; the handler sees only well-formed requests.
#include <functional>
#include <memory>
#include <string>

#include "programs/vantorel-scores/Limits.h"
#include "programs/vantorel-scores/http/ClientAddress.h"
#include "programs/vantorel-scores/http/Message.h"

namespace scores {

class HttpServer {
 public:
  using Handler = std::function<Response(const Request&)>;

  HttpServer(Handler handler, ProxyTrust trust, const Tunables& tunables);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds; port 0 picks a free one. Returns the port, or -1 with a reason.
  int Listen(const std::string& host, int port, std::string& reason);
  // Serves until Stop; the calling thread is one of the network threads.
  void Run();
  // Stops accepting and ends every connection; Run returns. Safe from any thread.
  void Stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace scores
