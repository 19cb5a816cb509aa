#include "programs/vantorel-scores/Serve.h"

#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "programs/vantorel-scores/Limits.h"
#include "programs/vantorel-scores/http/RateLimiter.h"
#include "programs/vantorel-scores/http/Routes.h"
#include "programs/vantorel-scores/http/TableCache.h"
#include "programs/vantorel-scores/store/Store.h"
#include "programs/vantorel-scores/verify/Pool.h"

namespace scores {

namespace {

std::filesystem::path ProgramDir() {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : self.parent_path();
}

// cpp-httplib listens with a backlog of 5: a burst of new connections (a load
// balancer's pool, a browser's first visit) would have its SYNs dropped and
// retried a second later. Listening again on the bound socket raises it.
void WidenBacklog(int port) {
  for (int fd = 0; fd < 1024; ++fd) {
    int listening = 0;
    socklen_t size = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) continue;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) continue;
    int bound = address.ss_family == AF_INET6  ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                : address.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port)
                                               : -1;
    if (bound == port) listen(fd, listenBacklog);
  }
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "vantorel-scores: %s\n", message.c_str());
  return 2;
}

}  // namespace

int Serve(const ServeOptions& options) {
  std::error_code error;
  std::string replayTool = options.replayTool.empty()
                               ? (ProgramDir() / "vantorel-replay").string()
                               : std::filesystem::absolute(options.replayTool, error).string();
  if (access(replayTool.c_str(), X_OK) != 0) return Fail("cannot run the replay tool " + replayTool);
  // Installed, the program sits in libexec/vantorel-scores/ and the web game in share/vantorel/web/.
  std::string siteDir = options.siteDir.empty()
                            ? (ProgramDir() / "../../share/vantorel/web").lexically_normal().string()
                            : options.siteDir;
  if (!std::filesystem::is_directory(siteDir, error)) {
    if (!options.siteDir.empty()) return Fail("no web game in " + siteDir);
    siteDir.clear();
  }

  std::unique_ptr<Store> store;
  try {
    store = OpenStore(options.database);
    store->Migrate();
    store->RequeueAbandoned();
  } catch (const std::exception& failure) {
    return Fail(failure.what());
  }

  // SIGINT and SIGTERM are taken by one thread, so the others (and the
  // server's loop) are never interrupted mid-call.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(httpThreads); };
  server.set_payload_max_length(maxDrainedBytes);
  server.set_read_timeout(bodyReadTimeout);
  server.set_write_timeout(responseWriteTimeout);
  server.set_keep_alive_max_count(keepAliveRequests);
  // Answers are small and written in pieces; without this each waits for a delayed ACK.
  server.set_tcp_nodelay(true);
  // cpp-httplib also sets SO_REUSEPORT, which would let a second server share
  // a port already in use instead of failing.
  server.set_socket_options([](int socket) {
    int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  });

  TableCache table(*store);
  unsigned workers = options.workers ? options.workers : std::max(1u, std::thread::hardware_concurrency());
  Pool pool(*store, replayTool, workers, [&table] { table.Invalidate(); });
  RateLimiter rate(options.submissionsPerMinute);
  SiteOptions site{options.submissionsPerMinute, options.queueBound, siteDir};
  AddRoutes(server, *store, table, pool, rate, site);

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.host);
    if (port < 0) return Fail("cannot listen on " + options.host);
  } else if (!server.bind_to_port(options.host, port)) {
    return Fail("cannot listen on " + options.host + ":" + std::to_string(port));
  }
  WidenBacklog(port);
  pool.Start();
  std::printf("vantorel-scores: listening on http://%s:%d/\n", options.host.c_str(), port);
  std::fflush(stdout);

  std::thread stopper([&] {
    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
  });
  server.listen_after_bind();
  pool.Stop();
  // The stopper waits for a signal unless the server ended by itself.
  if (stopper.joinable()) {
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
  }
  return 0;
}

}  // namespace scores
