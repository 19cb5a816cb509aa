/*
 * Sends a demo file to a score table's server and polls until the run is verified or rejected.
 * Submit reads the file, posts it with the name and round in the query, takes the run's id from
 * the answer and keeps asking for that run. Answers are read through Member, which yields nothing
 * for text it can't use. The exit code is 0 for verified, 1 for a rejection or an unexpected HTTP
 * status, and 2 for other failures, running out of time included.
 */
#include "programs/vantorel-scores/client/Submit.h"

#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>
#include "programs/vantorel-scores/JsonText.h"
#include "programs/vantorel-scores/Limits.h"

namespace scores {

namespace {

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "vantorel-scores: %s\n", message.c_str());
  return code;
}

using nlohmann::json;

// A member of a JSON object, if the text is one and the member has that type.
template <typename T>
std::optional<T> Member(const std::string& text, const char* key) {
  if (!JsonNestsWithin(text)) return std::nullopt;
  // With exceptions off, malformed text parses to a discarded value, which is not an object and so
  // yields nothing. The type checks below come before get, which would throw on a mismatched
  // string and turn 12.5 into 12.
  json value = json::parse(text, nullptr, false);
  if (!value.is_object() || !value.contains(key)) return std::nullopt;
  const json& member = value[key];
  if constexpr (std::is_same_v<T, std::string>) {
    if (!member.is_string()) return std::nullopt;
  } else {
    if (!member.is_number_integer()) return std::nullopt;
  }
  return member.get<T>();
}

std::string ServerError(const httplib::Result& result) {
  std::string message = Member<std::string>(result->body, "error").value_or("");
  return "the server answered " + std::to_string(result->status) + (message.empty() ? "" : ": " + message);
}

}  // namespace

int Submit(const SubmitOptions& options) {
  std::ifstream file(options.file, std::ios::binary);
  if (!file) return Fail(2, "cannot read " + options.file);
  // One byte more than the limit, so a demo of exactly 1048576 bytes passes and a longer one is
  // noticed without reading all of it.
  std::string demo(maxDemoBytes + 1, '\0');
  file.read(demo.data(), static_cast<std::streamsize>(demo.size()));
  demo.resize(static_cast<std::size_t>(file.gcount()));
  if (demo.size() > maxDemoBytes) return Fail(2, options.file + " is larger than a demo can be (1 MiB)");

  httplib::Client client(options.server);
  if (!client.is_valid()) return Fail(2, "not a server URL: " + options.server);
  client.set_connection_timeout(std::chrono::seconds(10));
  client.set_read_timeout(std::chrono::seconds(30));
  httplib::Params query{{"name", options.name}};
  if (options.round) query.emplace("round", std::to_string(options.round));
  auto posted =
      client.Post(httplib::append_query_params("/api/runs", query), demo, "application/octet-stream");
  if (!posted) return Fail(2, "cannot reach " + options.server + ": " + httplib::to_string(posted.error()));
  if (posted->status != 200 && posted->status != 202) return Fail(1, ServerError(posted));
  auto id = Member<std::int64_t>(posted->body, "id");
  if (!id) return Fail(2, "the server's answer has no run id");
  std::string path = "/api/runs/" + std::to_string(*id);
  std::fprintf(stderr, "vantorel-scores: run %lld submitted, waiting for its verdict\n",
               static_cast<long long>(*id));

  // A steady clock keeps the 600 seconds unaffected by changes to the system time.
  auto giveUp = std::chrono::steady_clock::now() + submitPatience;
  while (std::chrono::steady_clock::now() < giveUp) {
    auto got = client.Get(path.c_str());
    if (!got) return Fail(2, "lost " + options.server + ": " + httplib::to_string(got.error()));
    if (got->status != 200) return Fail(1, ServerError(got));
    std::string status = Member<std::string>(got->body, "status").value_or("");
    if (status == "verified") {
      std::printf("run %lld verified: score %lld\n", static_cast<long long>(*id),
                  static_cast<long long>(Member<std::int64_t>(got->body, "score").value_or(0)));
      return 0;
    }
    if (status == "rejected") {
      std::printf("run %lld rejected: %s\n", static_cast<long long>(*id),
                  Member<std::string>(got->body, "reason").value_or("").c_str());
      return 1;
    }
    // Another status, or an answer without one, counts as no verdict yet; with 250 ms between
    // them, that allows about 2400 polls at most.
    std::this_thread::sleep_for(submitPoll);
  }
  return Fail(2, "no verdict on run " + std::to_string(*id) + " in time");
}

}  // namespace scores
