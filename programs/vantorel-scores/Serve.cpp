/*
 * Starts the score table's process and takes it down again. The tool, web folder, proxies and test
 * clock are checked first, then the store is prepared, and only then are the verification pool and
 * the HTTP server built on it. Requests go from the server to Site, which shares the store, table
 * cache and pool; the pool invalidates the cache through a callback. One thread waits for a stop
 * signal and stops the server, after which the pool is stopped. Failures found before serving
 * begins are reported through Fail, with exit code 2.
 */
#include "programs/vantorel-scores/Serve.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "programs/vantorel-scores/Limits.h"
#include "programs/vantorel-scores/http/ClientAddress.h"
#include "programs/vantorel-scores/http/HttpServer.h"
#include "programs/vantorel-scores/http/Routes.h"
#include "programs/vantorel-scores/http/TableCache.h"
#include "programs/vantorel-scores/store/Store.h"
#include "programs/vantorel-scores/session/ServerClock.h"
#include "programs/vantorel-scores/session/SessionTokens.h"
#include "programs/vantorel-scores/verify/ChildProcess.h"
#include "programs/vantorel-scores/verify/Pool.h"

namespace scores {

namespace {

std::filesystem::path ProgramDir() {
  std::error_code error;
  // The link names the running executable, so files beside it are found whatever directory the
  // program was started from; if it can't be read, the current directory stands in.
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : self.parent_path();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "vantorel-scores: %s\n", message.c_str());
  return 2;
}

// Every connection is a descriptor; the soft limit is often far below what
// maxConnections needs, the hard one rarely.
void RaiseOpenFiles() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  // 4096 connections and 256 more make 4352. From a soft limit of 1024, a hard one of 524288 gives
  // 4352 and a hard one of 2048 gives 2048. If raising fails, the server runs on with the old
  // limit.
  rlim_t wanted = maxConnections + 256;
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
  setrlimit(RLIMIT_NOFILE, &limit);
}

// The version of the game the replay tool plays, from its --version
// ("vantorel-replay X"); a tool that has no --version is the one built with
// this server, of this server's version.
std::string ToolVersion(const std::string& replayTool) {
  ChildLimits limits;
  limits.cpuSeconds = minChildCpuSeconds;
  limits.wallTime = std::chrono::seconds(10);
  limits.busyWallTime = std::chrono::seconds(60);
  limits.addressSpaceBytes = childAddressSpaceBytes;
  limits.openFiles = childOpenFiles;
  limits.outputCap = 4096;
  std::error_code error;
  std::string dir = std::filesystem::temp_directory_path(error).string();
  ChildResult child = RunChild({replayTool, "--version"}, dir.empty() ? "/" : dir, limits);
  std::string line = child.out.substr(0, child.out.find('\n'));
  constexpr std::string_view prefix = "vantorel-replay ";
  // The prefix is 16 characters, so a line of 17 to 63 is taken: "vantorel-replay 1.2" gives
  // "1.2".
  if (child.exitCode == 0 && line.starts_with(prefix) && line.size() > prefix.size() && line.size() < 64)
    return line.substr(prefix.size());
  return VANTOREL_VERSION;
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
    // A folder named on the command line must exist; a missing default one only leaves siteDir
    // empty, and the server still starts.
    if (!options.siteDir.empty()) return Fail("no web game in " + siteDir);
    siteDir.clear();
  }
  std::vector<Network> proxies;
  try {
    for (const std::string& proxy : options.trustedProxies) proxies.push_back(ParseNetwork(proxy));
  } catch (const std::exception& failure) {
    return Fail(std::string("--trust-proxy: ") + failure.what());
  }

  ServerClock clock;
  if (!options.testClock.empty()) {
    const char* testing = std::getenv("VANTOREL_SCORES_TESTING");
    if (!testing || std::string_view(testing) != "1")
      return Fail("--test-clock is for the test suite only (it needs VANTOREL_SCORES_TESTING=1)");
    std::fprintf(stderr, "vantorel-scores: the session clock is shifted by %s: for tests only\n",
                 options.testClock.c_str());
    clock = ServerClock(options.testClock);
  }

  std::unique_ptr<Store> store;
  std::unique_ptr<SessionTokens> tokens;
  try {
    store = OpenStore(options.database);
    store->Migrate();
    store->RequeueAbandoned();
    tokens = std::make_unique<SessionTokens>(store->SessionKey(SessionTokens::NewKey()));
  } catch (const std::exception& failure) {
    return Fail(failure.what());
  }
  TableRules rules{ToolVersion(replayTool), tokens.get(), options.holdTop};

  // SIGINT and SIGTERM are taken by one thread, so the others are never
  // interrupted mid-call.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Threads inherit the mask of the one that creates them, so this must come before those started
  // below; otherwise a signal could end the process by its default action instead of reaching
  // sigwait.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a connection the client has closed then fails with an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);
  RaiseOpenFiles();

  // The objects from here on refer to ones declared before them, and the pool's callback uses the
  // table. Locals are destroyed in reverse, so this order must stay.
  TableCache table(*store);
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of one worker.
  unsigned workers = options.workers ? options.workers : std::max(1u, std::thread::hardware_concurrency());
  Pool pool(*store, replayTool, workers, options.tunables, rules, [&table] { table.Invalidate(); });
  SiteOptions siteOptions{options.submissionsPerMinute, options.tunables.cpuSecondsPerAddressMinute,
                          options.queueBound, siteDir, tokens.get(), &clock};
  Site site(*store, table, pool, siteOptions);
  HttpServer server([&site](const Request& request) { return site.Handle(request); }, ProxyTrust(proxies),
                    options.tunables);

  std::string reason;
  // Comes before pool.Start, so a port already taken ends the program before the pool is started.
  // The returned port is the one printed, because option 0 asks for a free one.
  int port = server.Listen(options.host, options.port, reason);
  if (port < 0) return Fail("cannot listen on " + options.host + ":" + std::to_string(options.port) + ": " + reason);
  pool.Start();
  std::printf("vantorel-scores: listening on http://%s:%d/\n",
              options.host.find(':') != std::string::npos ? ("[" + options.host + "]").c_str() : options.host.c_str(),
              port);
  // Piped stdout is buffered, so without the flush a program waiting for this line might not see
  // it.
  std::fflush(stdout);

  std::thread stopper([&] {
    int received = 0;
    sigwait(&stopSignals, &received);
    // New connections are refused and open ones end at once.
    server.Stop();
  });
  server.Run();
  // The children are ended and their runs go back to the queue for the next start.
  pool.Stop();
  // If Run returned without a signal, the thread still sits in sigwait; this SIGTERM wakes it so
  // that join can return. It must be joined before the locals it refers to are destroyed.
  if (stopper.joinable()) {
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
  }
  return 0;
}

}  // namespace scores
