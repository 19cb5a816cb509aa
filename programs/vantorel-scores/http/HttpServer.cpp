/*
 * Runs each connection as a chain of asynchronous steps: read a head, read the body if there is
 * one, run the handler on a separate pool, write the answer, then read again or close. Impl
 * accepts sockets and admits them through ConnectionCounts; a Session then owns one socket and
 * gives its place back when destroyed. Each socket has its own strand, so session state needs no
 * lock, and the pool posts its result back to that strand. Shared holds what the sessions have in
 * common and must outlive them. Listen has to succeed before Run.
 */
#include "programs/vantorel-scores/http/HttpServer.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <nlohmann/json.hpp>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace scores {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

IpBytes PeerBytes(const asio::ip::address& address) {
  IpBytes bytes{};
  if (address.is_v4()) {
    auto v4 = address.to_v4().to_bytes();
    bytes[10] = bytes[11] = 0xFF;
    std::copy(v4.begin(), v4.end(), bytes.begin() + 12);
  } else {
    auto v6 = address.to_v6().to_bytes();
    std::copy(v6.begin(), v6.end(), bytes.begin());
  }
  return bytes;
}

// Open connections, in total and per client address.
class ConnectionCounts {
 public:
  explicit ConnectionCounts(std::size_t perAddress) : perAddress_(perAddress) {}

  // Each true return must be matched by one Give with the same key. The total is tested before the
  // map is touched, so a refusal there adds no entry.
  bool Take(const std::string& key, bool capped) {
    std::lock_guard lock(mutex_);
    if (total_ >= maxConnections) return false;
    std::size_t& mine = byKey_[key];
    if (capped && mine >= perAddress_) {
      // The lookup above inserts a zero entry for a new key; with a cap of 0 it would otherwise
      // stay behind.
      if (mine == 0) byKey_.erase(key);
      return false;
    }
    ++mine;
    ++total_;
    return true;
  }
  void Give(const std::string& key) {
    std::lock_guard lock(mutex_);
    --total_;
    auto it = byKey_.find(key);
    // Entries are dropped at zero, so the map does not grow with addresses that have left.
    if (it != byKey_.end() && --it->second == 0) byKey_.erase(it);
  }

 private:
  std::size_t perAddress_;
  std::mutex mutex_;
  std::size_t total_ = 0;
  std::unordered_map<std::string, std::size_t> byKey_;
};

struct Shared {
  HttpServer::Handler handler;
  ProxyTrust trust;
  Tunables tunables;
  ConnectionCounts counts;
  asio::thread_pool handlers{handlerThreads};
  std::atomic<bool> stopping{false};
};

// This category also takes in header_limit, body_limit and end_of_stream, so Failed tests those
// codes before it asks here.
bool IsParseError(const beast::error_code& ec) {
  return ec.category() == http::make_error_code(http::error::bad_target).category();
}

std::string ErrorJson(const std::string& message) { return nlohmann::json{{"error", message}}.dump(); }

// Pending callbacks hold a shared_ptr to the session, so it lives while an operation is
// outstanding and is destroyed when the last callback is released.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Shared& shared, IpBytes peer, std::string key)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), shared_(shared), peer_(peer), key_(std::move(key)) {}
  ~Session() { shared_.counts.Give(key_); }

  // Admit runs on the acceptor's strand; this moves the work to the socket's own. It is apart from
  // the constructor because shared_from_this works only once a shared_ptr owns the object.
  void Start() {
    asio::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->ReadHead(); });
  }

 private:
  using Parser = http::request_parser<http::string_body>;

  // The deadline for what runs now; on expiry the operation is cancelled and
  // ends with operation_aborted, with timedOut_ telling why.
  void Arm(std::chrono::milliseconds time) {
    // An expired wait may already be queued when the timer is set again or cancelled, and it then
    // arrives without an error. If it captured 4 and Disarm has since moved the counter to 5, the
    // mismatch keeps it from cancelling a later operation.
    std::uint64_t generation = ++generation_;
    timedOut_ = false;
    timer_.expires_after(time);
    timer_.async_wait([self = shared_from_this(), generation](beast::error_code ec) {
      if (ec || generation != self->generation_) return;
      self->timedOut_ = true;
      beast::error_code ignored;
      self->socket_.cancel(ignored);
    });
  }
  void Disarm() {
    ++generation_;
    timer_.cancel();
  }

  void ReadHead() {
    if (shared_.stopping || served_ >= keepAliveRequests) return Close();
    // A parser takes one message, so each request gets a new one. buffer_ is kept, since it may
    // already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(maxHeadBytes));
    // A body past this limit ends the read with body_limit, which Failed answers with 413.
    parser_->body_limit(maxDrainedBytes);
    Arm(shared_.tunables.headDeadline);
    http::async_read_header(socket_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHead(ec); });
  }

  void OnHead(beast::error_code ec) {
    if (ec) return Failed(ec, false);
    const auto& head = parser_->get();
    if (static_cast<std::size_t>(std::distance(head.begin(), head.end())) > maxHeaderLines)
      return Refuse(431, "too many header lines");
    if (head.target().size() > maxTargetBytes) return Refuse(414, "the address is too long");
    // A request without a body is complete here, so no body deadline is set for it.
    if (parser_->is_done()) return Dispatch();
    auto expect = head[http::field::expect];
    if (beast::iequals(expect, "100-continue")) {
      // The client may hold back its body until this interim answer arrives. The callback captures
      // answer because async_write refers to it until the write completes.
      auto answer = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
      Arm(shared_.tunables.writeDeadline);
      return http::async_write(socket_, *answer, [self = shared_from_this(), answer](beast::error_code ec, std::size_t) {
        if (ec) return self->Close();
        self->ReadBody();
      });
    }
    ReadBody();
  }

  void ReadBody() {
    Arm(shared_.tunables.bodyDeadline);
    http::async_read(socket_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnBody(ec); });
  }

  void OnBody(beast::error_code ec) {
    if (ec) return Failed(ec, true);
    Dispatch();
  }

  void Failed(beast::error_code ec, bool inBody) {
    // Disarm leaves timedOut_ unchanged, so the test below can still tell an expired deadline from
    // other errors.
    Disarm();
    if (timedOut_) {
      // A kept-alive connection that sends nothing more just ends.
      if (!inBody && buffer_.size() == 0) return Close();
      return Refuse(408, inBody ? "the body did not arrive in time" : "the request did not arrive in time");
    }
    if (ec == http::error::header_limit) {
      // Nothing of the head was taken yet; a line end in it means the request line was complete.
      std::string_view seen(static_cast<const char*>(buffer_.data().data()), buffer_.size());
      bool lineDone = seen.find('\n') != std::string_view::npos;
      return lineDone ? Refuse(431, "the headers are too large") : Refuse(414, "the address is too long");
    }
    if (ec == http::error::body_limit) return Refuse(413, "a demo is at most 1 MiB");
    // The client ended the stream, between requests or partway through one, so no answer is tried.
    if (ec == http::error::end_of_stream || ec == http::error::partial_message) return Close();
    if (IsParseError(ec)) return Refuse(400, "the request is malformed");
    Close();
  }

  void Refuse(int status, const std::string& message) {
    Response response;
    response.status = status;
    response.body = ErrorJson(message);
    response.Set("Content-Type", "application/json");
    // After a failed or unfinished read it is unknown where the next request would start, so the
    // connection cannot be reused.
    response.close = true;
    Write(std::move(response), false);
  }

  void Dispatch() {
    Disarm();
    // Counted before the answer is built, so that Finish includes this request when it compares
    // with keepAliveRequests.
    ++served_;
    auto head = std::make_shared<Parser::value_type>(parser_->release());
    auto request = std::make_shared<Request>();
    request->method = std::string(head->method_string());
    // A view into head, so the parts are copied out: "/scores?level=3" gives the path "/scores"
    // and the query "level=3".
    std::string_view target(head->target().data(), head->target().size());
    std::size_t question = target.find('?');
    request->path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) request->query = std::string(target.substr(question + 1));
    std::optional<std::string> forwardedFor;
    for (const auto& field : *head) {
      request->headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      if (beast::iequals(field.name_string(), "X-Forwarded-For")) {
        // Several headers are one list.
        forwardedFor = forwardedFor ? *forwardedFor + "," + std::string(field.value()) : std::string(field.value());
      }
    }
    // ClientKey reads the list from its right end, so repeated headers have to be joined in the
    // order they arrived.
    request->client = shared_.trust.ClientKey(peer_, forwardedFor);
    request->body = std::move(head->body());
    bool keepAlive = head->keep_alive();
    bool isHead = head->method() == http::verb::head;
    // The handler may block, so it runs away from the network threads. No further read starts
    // until its answer is written, which keeps the answers to pipelined requests in order.
    asio::post(shared_.handlers, [self = shared_from_this(), request, keepAlive, isHead] {
      Response response;
      try {
        response = self->shared_.handler(*request);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "vantorel-scores: %s\n", error.what());
        response = Response{};
        response.status = 503;
        response.Set("Content-Type", "application/json");
        response.Set("Retry-After", std::to_string(retryAfterSeconds));
        response.body = ErrorJson("the database is not available");
      }
      // This can only set close, so a handler that asked for it is obeyed on a keep-alive request
      // too.
      if (!keepAlive) response.close = true;
      // The socket, the timer and the session's fields are used on the strand, so the answer goes
      // back there to be written.
      asio::post(self->socket_.get_executor(), [self, response = std::move(response), isHead]() mutable {
        self->Write(std::move(response), isHead);
      });
    });
  }

  template <typename Message>
  void Finish(Message& message, const Response& response) {
    message.result(static_cast<unsigned>(response.status));
    message.set(http::field::server, "vantorel-scores");
    message.set("X-Content-Type-Options", "nosniff");
    message.set("X-Frame-Options", "DENY");
    // insert adds a field where set would replace one, so a handler can send the same header name
    // more than once.
    for (const auto& [name, value] : response.headers) message.insert(name, value);
    // Decided before the head goes out, so the client is told in advance what OnWritten will do
    // with closing_.
    bool close = response.close || shared_.stopping || served_ >= keepAliveRequests;
    message.keep_alive(!close);
    closing_ = close;
  }

  void Write(Response response, bool isHead) {
    Arm(shared_.tunables.writeDeadline);
    auto done = [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnWritten(ec); };
    if (!response.file.empty() && !isHead) {
      http::file_body::value_type file;
      beast::error_code ec;
      file.open(response.file.c_str(), beast::file_mode::scan, ec);
      if (ec) {
        Response missing;
        missing.status = 404;
        missing.Set("Content-Type", "application/json");
        missing.body = ErrorJson("no such file");
        // The new response names no file, so this second call takes another branch and goes no
        // deeper.
        return Write(std::move(missing), isHead);
      }
      auto message = std::make_shared<http::response<http::file_body>>(http::status::ok, 11, std::move(file));
      Finish(*message, response);
      message->prepare_payload();
      return http::async_write(socket_, *message, [message, done](beast::error_code ec, std::size_t n) { done(ec, n); });
    }
    if (isHead) {
      auto message = std::make_shared<http::response<http::empty_body>>(http::status::ok, 11);
      Finish(*message, response);
      // A HEAD answer states the length of the body without sending it. The file is not opened on
      // this path, so the length comes from fileBytes.
      message->content_length(response.file.empty() ? response.body.size() : response.fileBytes);
      // The serializer refers to the message, and the write refers to the serializer, so the
      // callback keeps both alive.
      auto serializer = std::make_shared<http::response_serializer<http::empty_body>>(*message);
      return http::async_write_header(socket_, *serializer,
                                      [message, serializer, done](beast::error_code ec, std::size_t n) { done(ec, n); });
    }
    auto message = std::make_shared<http::response<http::string_body>>(http::status::ok, 11);
    // Finish reads only the status, the headers and close, so the body can be moved out first.
    message->body() = std::move(response.body);
    Finish(*message, response);
    message->prepare_payload();
    http::async_write(socket_, *message, [message, done](beast::error_code ec, std::size_t n) { done(ec, n); });
  }

  void OnWritten(beast::error_code ec) {
    Disarm();
    if (ec) return Close();
    if (closing_) return Linger();
    ReadHead();
  }

  // Ends the sending side, then reads and drops what the client still sends
  // for a moment: closing with unread bytes would reset the connection, and
  // the client could lose the answer it was sent.
  void Linger() {
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    // One deadline covers the whole drain. DrainSome does not renew it, so a slow trickle of bytes
    // cannot extend it; on expiry the read is cancelled and its error leads to Close.
    Arm(shared_.tunables.closingLinger);
    DrainSome();
  }
  void DrainSome() {
    socket_.async_read_some(asio::buffer(drain_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      self->drained_ += n;
      if (ec || self->drained_ > closingLingerBytes) return self->Close();
      self->DrainSome();
    });
  }

  // Cancelling the timer lets its callback release the session. The connection count drops in the
  // destructor, not here.
  void Close() {
    Disarm();
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  tcp::socket socket_;
  asio::steady_timer timer_;
  Shared& shared_;
  IpBytes peer_;
  // The key the connection is counted under, made from the socket's own address; behind a trusted
  // proxy a request's client key can differ.
  std::string key_;
  beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  std::uint64_t generation_ = 0;
  bool timedOut_ = false;
  bool closing_ = false;
  std::size_t served_ = 0;
  std::size_t drained_ = 0;
  std::array<char, 16384> drain_;
};

}  // namespace

class HttpServer::Impl {
 public:
  // The acceptor gets a strand of its own, so accept callbacks and the close posted by Stop cannot
  // overlap.
  Impl(Handler handler, ProxyTrust trust, const Tunables& tunables)
      : shared_{std::move(handler), std::move(trust), tunables, ConnectionCounts(tunables.connectionsPerAddress)},
        acceptor_(asio::make_strand(io_)) {}

  int Listen(const std::string& host, int port, std::string& reason) {
    beast::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) {
      // A name rather than an address: the first it resolves to.
      tcp::resolver resolver(io_);
      auto found = resolver.resolve(host, std::to_string(port), ec);
      if (ec || found.empty()) {
        reason = "cannot resolve " + host;
        return -1;
      }
      address = found.begin()->endpoint().address();
    }
    tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor_.open(endpoint.protocol(), ec);
    // Each step runs only if the one before it succeeded, so ec still holds the first failure when
    // the reason is taken from it.
    if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(listenBacklog, ec);
    if (ec) {
      reason = ec.message();
      return -1;
    }
    // Read back from the socket, because a requested port of 0 is replaced by the one the system
    // picked.
    return acceptor_.local_endpoint().port();
  }

  void Run() {
    // io_.run() returns as soon as there is no work, so an accept must be pending before any
    // thread enters it.
    Accept();
    std::vector<std::thread> more;
    // Counts from 1 because the calling thread enters run() as well.
    for (int i = 1; i < networkThreads; ++i) more.emplace_back([this] { io_.run(); });
    io_.run();
    for (std::thread& thread : more) thread.join();
    // Waits for the handlers already queued. Answers they post now stay in the stopped io_context
    // and are destroyed with it.
    shared_.handlers.join();
  }

  void Stop() {
    shared_.stopping = true;
    asio::post(acceptor_.get_executor(), [this] {
      beast::error_code ignored;
      acceptor_.close(ignored);
    });
    io_.stop();
  }

 private:
  void Accept() {
    acceptor_.async_accept(asio::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
      // Closing the acceptor ends the chain here. Other errors only skip Admit, and accepting goes
      // on.
      if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
      if (!ec) Admit(std::move(socket));
      // Out of descriptors: a moment's pause rather than a busy loop.
      if (ec == asio::error::no_descriptors) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Accept();
    });
  }

  void Admit(tcp::socket socket) {
    beast::error_code ec;
    auto remote = socket.remote_endpoint(ec);
    // The client may already be gone. No place has been taken yet, so there is none to give back.
    if (ec) return;
    IpBytes peer = PeerBytes(remote.address());
    std::string key = AddressKey(peer);
    // A trusted proxy carries many clients; only the total holds it.
    if (!shared_.counts.Take(key, !shared_.trust.Trusts(peer))) {
      socket.close(ec);
      return;
    }
    socket.set_option(tcp::no_delay(true), ec);
    // From here the session's destructor gives back the place taken above.
    std::make_shared<Session>(std::move(socket), shared_, peer, key)->Start();
  }

  // In this order: the sessions that the io_context still holds are destroyed
  // with it, and they use shared_.
  Shared shared_;
  asio::io_context io_{networkThreads};
  tcp::acceptor acceptor_;
};

HttpServer::HttpServer(Handler handler, ProxyTrust trust, const Tunables& tunables)
    : impl_(std::make_unique<Impl>(std::move(handler), std::move(trust), tunables)) {}
// Defined here because unique_ptr can delete Impl only where its full definition is visible.
HttpServer::~HttpServer() = default;
int HttpServer::Listen(const std::string& host, int port, std::string& reason) {
  return impl_->Listen(host, port, reason);
}
void HttpServer::Run() { impl_->Run(); }
void HttpServer::Stop() { impl_->Stop(); }

}  // namespace scores
