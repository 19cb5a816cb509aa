/*
 * Answers the site's requests. Handle matches the path and hands over to a small function that
 * reads from the store, the table cache or the static files, or to one of the two POST handlers.
 * NewSession issues a token and a seed; a demo played with them comes back through Submit, which
 * checks it, stores it as a queued run and wakes the pool. Submit does not wait for verification,
 * so a client follows the run at the address it is given. Rate limiters kept in Site are shared by
 * the requests and do their own locking.
 */
#include "programs/vantorel-scores/http/Routes.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "programs/vantorel-scores/DemoHash.h"
#include "programs/vantorel-scores/Limits.h"
#include "programs/vantorel-scores/http/PlayerName.h"
#include "programs/vantorel-scores/http/Render.h"
#include "programs/vantorel-scores/http/StaticFiles.h"
#include "programs/vantorel-scores/http/TableCache.h"
#include "programs/vantorel-scores/session/ServerClock.h"
#include "programs/vantorel-scores/session/SessionTokens.h"
#include "programs/vantorel-scores/verify/DemoClaims.h"
#include "programs/vantorel-scores/verify/Pool.h"

namespace scores {

namespace {

using nlohmann::json;

Response Answer(int status, const json& body) {
  Response response;
  response.status = status;
  response.Set("Content-Type", "application/json");
  response.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  return response;
}

Response Refuse(int status, const std::string& message) { return Answer(status, {{"error", message}}); }

// Accepts a whole decimal number from 1 up and nothing around it: "12x" stops before the end, "+5"
// and " 5" do not parse, and a number too large for 64 bits reports an error. ShowTop and Submit
// rely on it for the lower bound of limit and round.
std::optional<std::int64_t> ParseId(std::string_view text) {
  std::int64_t id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size() || id < 1) return std::nullopt;
  return id;
}

// A browser names the page a request comes from; only the server's own may
// submit. Other clients (the command line, scripts) send no Origin.
bool FromElsewhere(const Request& request) {
  // Only the value "cross-site" settles the matter here; with another value, or none, the Origin
  // header decides.
  if (auto site = request.Header("Sec-Fetch-Site"); site && *site == "cross-site") return true;
  auto origin = request.Header("Origin");
  if (!origin) return false;
  std::size_t scheme = origin->find("://");
  auto host = request.Header("Host");
  // An opaque origin is sent as the word null, which has no "://", and so counts as elsewhere.
  if (scheme == std::string::npos || !host) return true;
  std::string authority = origin->substr(scheme + 3);
  std::string own = *host;
  // Default ports may be named or left out on either side.
  for (std::string* side : {&authority, &own})
    for (const char* port : {":80", ":443"})
      if (side->ends_with(port)) side->resize(side->size() - std::string_view(port).size());
  return authority.empty() || authority != own;
}

Response ShowRun(std::string_view id, Store& store) {
  auto parsed = ParseId(id);
  auto run = parsed ? store.FindRun(*parsed) : std::nullopt;
  // A malformed id and an unknown one get the same 404.
  if (!run) return Refuse(404, "no such run");
  Response response;
  response.Set("Content-Type", "application/json");
  response.body = RunJson(*run);
  return response;
}

Response ShowRunPage(std::string_view id, Store& store) {
  auto parsed = ParseId(id);
  auto run = parsed ? store.FindRun(*parsed) : std::nullopt;
  if (!run) return Refuse(404, "no such run");
  Response response;
  response.Set("Content-Type", "text/html; charset=utf-8");
  // RunPage has no script, but its inline style needs the same allowance as the table page.
  response.Set("Content-Security-Policy", TablePagePolicy());
  response.body = RunPage(*run);
  return response;
}

Response SendDemo(std::string_view id, Store& store) {
  auto parsed = ParseId(id);
  auto demo = parsed ? store.Demo(*parsed) : std::nullopt;
  if (!demo) return Refuse(404, "no such run");
  Response response;
  response.Set("Content-Type", "application/octet-stream");
  // The file name is built from the parsed number, not from the path's text, so only digits reach
  // the header.
  response.Set("Content-Disposition", "attachment; filename=\"vantorel-run-" + std::to_string(*parsed) + ".vdemo\"");
  response.body = std::move(*demo);
  return response;
}

Response ShowTop(const Request& request, TableCache& table) {
  int limit = defaultTopLimit;
  if (auto text = request.Param("limit")) {
    auto parsed = ParseId(*text);
    // The upper bound is tested before the cast to int, so the value cannot be cut short. limit=0
    // and limit=abc are refused by ParseId, while a missing limit takes the default.
    if (!parsed || *parsed > maxTopLimit) return Refuse(400, "limit must be a whole number from 1 to 100");
    limit = static_cast<int>(*parsed);
  }
  Response response;
  response.Set("Content-Type", "application/json");
  response.body = table.TopJson(limit);
  return response;
}

Response Page(TableCache& table) {
  Response response;
  response.Set("Content-Type", "text/html; charset=utf-8");
  response.Set("Content-Security-Policy", TablePagePolicy());
  response.body = table.Page();
  return response;
}

Response Redirect(const std::string& location) {
  Response response;
  response.status = 301;
  response.Set("Location", location);
  response.Set("Content-Type", "text/plain; charset=utf-8");
  response.body = "moved to " + location + "\n";
  return response;
}

constexpr const char* readOnly = "GET, HEAD";

}  // namespace

// Keeps references to the store, table and pool, which must outlive the Site, and a copy of the
// options. The tokens and clock pointers default to null but are used without a test, so they must
// be set. Sessions and submissions have the same allowance in separate buckets, so taking sessions
// does not use up submissions.
Site::Site(Store& store, TableCache& table, Pool& pool, const SiteOptions& options)
    : store_(store),
      table_(table),
      pool_(pool),
      options_(options),
      submissions_(options.submissionsPerMinute),
      sessions_(options.submissionsPerMinute),
      allSessions_(maxSessionsPerMinute),
      cpuSeconds_(static_cast<int>(options.cpuSecondsPerMinute)) {
  // Without a folder files_ stays null, and Handle then answers 404 for the /play paths.
  if (!options.siteDir.empty()) files_ = std::make_unique<StaticFiles>(options.siteDir);
}

// Defined here because the header only declares StaticFiles, and unique_ptr needs the complete
// type to delete it.
Site::~Site() = default;

Response Site::NewSession(const Request& request) {
  if (FromElsewhere(request)) return Refuse(403, "sessions are given only to this site's own pages");
  // The address's own allowance is tested first, so an address that has run out takes nothing from
  // the shared one below.
  if (!sessions_.Allow(request.client)) {
    Response response = Refuse(429, "too many sessions from this address; try again later");
    // The time one token takes to refill: 2 seconds at 30 a minute. Above 60 a minute the integer
    // division gives 0, which is raised to 1.
    response.Set("Retry-After", std::to_string(std::max(1, 60 / options_.submissionsPerMinute)));
    return response;
  }
  // One fixed key means one bucket, shared by all addresses.
  if (!allSessions_.Allow("")) {
    Response response = Refuse(503, "too many sessions are being taken; try again later");
    response.Set("Retry-After", std::to_string(retryAfterSeconds));
    return response;
  }
  std::int64_t now = options_.clock->NowMs();
  IssuedSession issued = options_.tokens->Issue(now, std::chrono::milliseconds(sessionLifetime).count());
  // Stored before the token is handed out, because Submit refuses a token whose session the store
  // does not know.
  store_.AddSession(issued.session);
  Response response = Answer(201, {{"session", issued.token},
                                   {"seed", issued.session.seed},
                                   {"expires", IsoTime(issued.session.expiresMs)}});
  response.Set("Cache-Control", "no-store");
  return response;
}

// Runs the checks in order, and the first that fails gives the answer. The size, origin and rate
// tests come before the body is examined, and the store is asked only after the token has been
// checked. CPU time is charged near the end, so a demo refused earlier costs none.
Response Site::Submit(const Request& request) {
  if (FromElsewhere(request)) return Refuse(403, "submissions come only from this site's own pages");
  if (request.body.size() > maxDemoBytes) return Refuse(413, "a demo is at most 1 MiB");
  if (!submissions_.Allow(request.client)) {
    Response response = Refuse(429, "too many submissions from this address; try again later");
    response.Set("Retry-After", std::to_string(std::max(1, 60 / options_.submissionsPerMinute)));
    return response;
  }
  auto raw = request.Param("name");
  auto name = raw ? CleanPlayerName(*raw) : std::nullopt;
  if (!name)
    return Refuse(400,
                  "the name must be 1 to 16 letters, digits, spaces or common punctuation that show, "
                  "without control, direction or invisible characters");
  if (!LooksLikeDemo(request.body)) return Refuse(400, "the body is not a Vantorel demo");
  // Zero stands for no round named; ParseId cannot return it, so the two cases stay apart.
  std::int64_t round = 0;
  if (auto text = request.Param("round")) {
    auto parsed = ParseId(*text);
    if (!parsed || *parsed > maxRoundNumber)
      return Refuse(400, "round must be a whole number from 1 to " + std::to_string(maxRoundNumber));
    round = *parsed;
  }
  // The token is checked before the database is asked anything.
  std::string sessionId;
  // A demo without a token is still accepted: sessionId stays empty, and the run is later shown as
  // practice.
  std::string token = SessionToken(request.body);
  if (!token.empty()) {
    auto session = options_.tokens->Check(token);
    if (!session) return Refuse(400, "the demo's session was not issued by this table");
    sessionId = session->id;
  }
  // Looks up the cleaned name, the same text that is stored with the run, so spaces around it make
  // no difference.
  if (store_.NameBanned(*name)) return Refuse(403, "this name may not enter the table");
  if (!sessionId.empty()) {
    // A genuine token is not enough: the session must still be on record and not closed.
    auto stored = store_.FindSession(sessionId);
    if (!stored) return Refuse(400, "this table has no record of the demo's session");
    if (!stored->closedReason.empty()) return Refuse(403, "this game was taken off the table by a moderator");
  }
  std::int64_t frames = ClaimedFrames(request.body);
  // The charge follows the length the demo claims. RateLimiter caps it at the whole allowance:
  // with 180 a minute, a cost of 200 is taken as 180 and passes only on a full bucket. A demo that
  // proves to be a duplicate, or meets a full queue, has already paid.
  if (!cpuSeconds_.Allow(request.client, static_cast<double>(CpuSecondsFor(frames)))) {
    Response response = Refuse(429, "this address has used its verification time for now; try again later");
    response.Set("Retry-After", std::to_string(retryAfterSeconds));
    return response;
  }

  // The same demo putting forward another round is another submission.
  std::string key = DemoHash(request.body) + (round ? ":" + std::to_string(round) : "");
  // For a demo with hash H the key is H when no round is named and H:3 for round 3, so the two are
  // kept apart.
  NewRun run{*name, key, request.body, frames, sessionId, round, options_.clock->NowMs(), request.client};
  AddResult added = store_.AddRun(run, options_.queueBound);
  switch (added.outcome) {
    case AddOutcome::QueueFull: {
      Response response = Refuse(503, "the verification queue is full; try again later");
      response.Set("Retry-After", std::to_string(retryAfterSeconds));
      return response;
    }
    case AddOutcome::Existing: {
      // Read again because the earlier run may have moved on since it was queued. The answer is
      // 200, not 202, and the pool is not woken, as nothing new was stored.
      auto run = store_.FindRun(added.id);
      return Answer(200, {{"id", added.id}, {"status", run ? StatusName(run->status) : "queued"}});
    }
    case AddOutcome::Added:
      break;
  }
  // Woken only after the run is stored, so a worker that looks at once can find it.
  pool_.Wake();
  Response response = Answer(202, {{"id", added.id}, {"status", "queued"}});
  response.Set("Location", "/api/runs/" + std::to_string(added.id));
  return response;
}

// A known path with the wrong method leaves answer empty and falls through to the 405 at the end,
// with allowed naming the right methods. An unknown path returns 404 at once.
Response Site::Handle(const Request& request) {
  const std::string& path = request.path;
  std::string allowed = readOnly;
  std::optional<Response> answer;
  bool read = request.method == "GET" || request.method == "HEAD";
  std::string_view rest = path;
  if (path == "/api/sessions") {
    allowed = "POST";
    if (request.method == "POST") answer = NewSession(request);
  } else if (path == "/api/runs") {
    allowed = "POST";
    if (request.method == "POST") answer = Submit(request);
  } else if (rest.starts_with("/api/runs/")) {
    // Drops the 10 characters of "/api/runs/": from /api/runs/12/demo it leaves 12/demo, with the
    // slash at 2. Only "/demo" may follow the id, so 12/ is a 404.
    rest.remove_prefix(10);
    std::size_t slash = rest.find('/');
    if (slash != std::string_view::npos && rest.substr(slash) != "/demo") return Refuse(404, "no such page");
    if (read) answer = slash == std::string_view::npos ? ShowRun(rest, store_) : SendDemo(rest.substr(0, slash), store_);
  } else if (rest.starts_with("/runs/")) {
    rest.remove_prefix(6);
    if (read) answer = ShowRunPage(rest, store_);
  } else if (path == "/api/top") {
    if (read) answer = ShowTop(request, table_);
  } else if (path == "/healthz") {
    if (read) {
      store_.Ping();
      answer = Response{};
      answer->Set("Content-Type", "text/plain; charset=utf-8");
      answer->body = "ok\n";
    }
  } else if (path == "/") {
    if (read) answer = Page(table_);
  } else if (files_ && path == "/play") {
    // The page's files are named relative to its folder.
    if (read) answer = Redirect("/play/" + (request.query.empty() ? "" : "?" + request.query));
  } else if (files_ && rest.starts_with("/play/")) {
    // A bare /play/ leaves an empty name, which Serve turns into index.html.
    if (read) answer = files_->Serve(request, rest.substr(6));
  } else {
    return Refuse(404, "no such page");
  }
  if (answer) return std::move(*answer);
  Response refused = Refuse(405, "this address takes " + allowed);
  refused.Set("Allow", allowed);
  return refused;
}

}  // namespace scores
