#include "programs/vantorel-scores/http/Routes.h"

#include <httplib.h>

#include <charconv>
#include <cstdio>

#include "programs/vantorel-scores/DemoHash.h"
#include "programs/vantorel-scores/Json.h"
#include "programs/vantorel-scores/Limits.h"
#include "programs/vantorel-scores/http/PlayerName.h"
#include "programs/vantorel-scores/http/Render.h"
#include "programs/vantorel-scores/http/TableCache.h"
#include "programs/vantorel-scores/verify/DemoClaims.h"
#include "programs/vantorel-scores/verify/Pool.h"

namespace scores {

namespace {

constexpr const char* jsonType = "application/json";

void Answer(httplib::Response& res, int status, const std::string& json) {
  res.status = status;
  res.set_content(json, jsonType);
}

void Refuse(httplib::Response& res, int status, const std::string& message) {
  Answer(res, status, "{\"error\":" + JsonQuote(message) + "}");
}

std::optional<std::int64_t> ParseId(const std::string& text) {
  std::int64_t id = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size() || id < 1) return std::nullopt;
  return id;
}

// The body, within the size cap and a deadline for the whole of it: the read
// timeout alone lets a body trickle in for hours. It is read before any answer,
// even a refusal, because a client still sending would miss an earlier one; a
// body a little over the cap is read and dropped for the same reason.
std::optional<std::string> ReadBody(const httplib::Request& req, const httplib::ContentReader& content,
                                    httplib::Response& res) {
  std::string body;
  auto deadline = std::chrono::steady_clock::now() + bodyDeadline;
  std::string declared = req.get_header_value("Content-Length");
  std::uint64_t declaredBytes = 0;
  auto [end, error] = std::from_chars(declared.data(), declared.data() + declared.size(), declaredBytes);
  bool hopeless = !declared.empty() && (error == std::errc::result_out_of_range ||
                                        (error == std::errc() && declaredBytes > maxDrainedBytes));
  bool tooLarge = hopeless;
  bool complete = !hopeless && content([&](const char* data, std::size_t length) {
    if (tooLarge || body.size() + length > maxDemoBytes) {
      tooLarge = true;
      body.clear();
    } else {
      body.append(data, length);
    }
    return std::chrono::steady_clock::now() < deadline;
  });
  if (complete && !tooLarge) return body;
  // Unless it was all read, the rest may still be on its way and the connection cannot be used again.
  if (!complete) res.set_header("Connection", "close");
  if (tooLarge)
    Refuse(res, 413, "a demo is at most 1 MiB");
  else
    Refuse(res, 408, "the demo did not arrive in time");
  return std::nullopt;
}

void Submit(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& content,
            Store& store, Pool& pool, RateLimiter& rate, const SiteOptions& options) {
  auto body = ReadBody(req, content, res);
  if (!body) return;
  if (!rate.Allow(req.remote_addr)) {
    res.set_header("Retry-After", std::to_string(std::max(1, 60 / options.submissionsPerMinute)));
    return Refuse(res, 429, "too many submissions from this address; try again later");
  }
  auto name = req.has_param("name") ? CleanPlayerName(req.get_param_value("name")) : std::nullopt;
  if (!name)
    return Refuse(res, 400,
                  "the name must be 1 to 16 letters, digits, spaces or common punctuation, "
                  "without control or direction characters");
  if (!LooksLikeDemo(*body)) return Refuse(res, 400, "the body is not a Vantorel demo");

  AddResult added = store.AddRun({*name, DemoHash(*body), *body, ClaimedFrames(*body)}, options.queueBound);
  switch (added.outcome) {
    case AddOutcome::QueueFull:
      res.set_header("Retry-After", std::to_string(retryAfterSeconds));
      return Refuse(res, 503, "the verification queue is full; try again later");
    case AddOutcome::Existing: {
      auto run = store.FindRun(added.id);
      std::string status = run ? StatusName(run->status) : "queued";
      return Answer(res, 200, "{\"id\":" + std::to_string(added.id) + ",\"status\":\"" + status + "\"}");
    }
    case AddOutcome::Added:
      pool.Wake();
      res.set_header("Location", "/api/runs/" + std::to_string(added.id));
      return Answer(res, 202, "{\"id\":" + std::to_string(added.id) + ",\"status\":\"queued\"}");
  }
}

void ShowRun(const httplib::Request& req, httplib::Response& res, Store& store) {
  auto id = ParseId(req.matches[1]);
  auto run = id ? store.FindRun(*id) : std::nullopt;
  if (!run) return Refuse(res, 404, "no such run");
  Answer(res, 200, RunJson(*run));
}

void SendDemo(const httplib::Request& req, httplib::Response& res, Store& store) {
  auto id = ParseId(req.matches[1]);
  auto demo = id ? store.Demo(*id) : std::nullopt;
  if (!demo) return Refuse(res, 404, "no such run");
  res.set_header("Content-Disposition",
                 "attachment; filename=\"vantorel-run-" + std::to_string(*id) + ".vdemo\"");
  res.set_content(*demo, "application/octet-stream");
}

void ShowTop(const httplib::Request& req, httplib::Response& res, TableCache& table) {
  int limit = defaultTopLimit;
  if (req.has_param("limit")) {
    auto parsed = ParseId(req.get_param_value("limit"));
    if (!parsed || *parsed > maxTopLimit)
      return Refuse(res, 400, "limit must be a whole number from 1 to 100");
    limit = static_cast<int>(*parsed);
  }
  Answer(res, 200, table.TopJson(limit));
}

}  // namespace

void AddRoutes(httplib::Server& server, Store& store, TableCache& table, Pool& pool, RateLimiter& rate,
               const SiteOptions& options) {
  server.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
    std::string reason = "unknown error";
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& caught) {
      reason = caught.what();
    } catch (...) {
    }
    std::fprintf(stderr, "vantorel-scores: %s\n", reason.c_str());
    res.set_header("Retry-After", std::to_string(retryAfterSeconds));
    Refuse(res, 503, "the database is not available");
  });

  server.Post("/api/runs", [&](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& content) {
    Submit(req, res, content, store, pool, rate, options);
  });
  server.Get(R"(/api/runs/([^/]+))",
             [&](const httplib::Request& req, httplib::Response& res) { ShowRun(req, res, store); });
  server.Get(R"(/api/runs/([^/]+)/demo)",
             [&](const httplib::Request& req, httplib::Response& res) { SendDemo(req, res, store); });
  server.Get("/api/top",
             [&](const httplib::Request& req, httplib::Response& res) { ShowTop(req, res, table); });
  server.Get("/healthz", [&](const httplib::Request&, httplib::Response& res) {
    store.Ping();
    res.set_content("ok\n", "text/plain");
  });
  server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Security-Policy", TablePagePolicy());
    res.set_content(table.Page(), "text/html; charset=utf-8");
  });
  server.Get("/play", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/play/"); });
  if (!options.siteDir.empty()) server.set_mount_point("/play", options.siteDir);
}

}  // namespace scores
