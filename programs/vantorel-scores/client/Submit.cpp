#include "programs/vantorel-scores/client/Submit.h"

#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "programs/vantorel-scores/Json.h"
#include "programs/vantorel-scores/Limits.h"

namespace scores {

namespace {

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "vantorel-scores: %s\n", message.c_str());
  return code;
}

std::string PercentEncode(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 0xF];
    }
  }
  return out;
}

std::string ServerError(const httplib::Result& result) {
  auto body = ParseJson(result->body);
  std::string message = body ? body->String("error").value_or("") : "";
  return "the server answered " + std::to_string(result->status) + (message.empty() ? "" : ": " + message);
}

}  // namespace

int Submit(const SubmitOptions& options) {
  std::ifstream file(options.file, std::ios::binary);
  if (!file) return Fail(2, "cannot read " + options.file);
  std::string demo(maxDemoBytes + 1, '\0');
  file.read(demo.data(), static_cast<std::streamsize>(demo.size()));
  demo.resize(static_cast<std::size_t>(file.gcount()));
  if (demo.size() > maxDemoBytes) return Fail(2, options.file + " is larger than a demo can be (1 MiB)");

  httplib::Client client(options.server);
  if (!client.is_valid()) return Fail(2, "not a server URL: " + options.server);
  client.set_connection_timeout(std::chrono::seconds(10));
  client.set_read_timeout(std::chrono::seconds(30));
  auto posted =
      client.Post("/api/runs?name=" + PercentEncode(options.name), demo, "application/octet-stream");
  if (!posted) return Fail(2, "cannot reach " + options.server + ": " + httplib::to_string(posted.error()));
  if (posted->status != 200 && posted->status != 202) return Fail(1, ServerError(posted));
  auto answer = ParseJson(posted->body);
  auto id = answer ? answer->Integer("id") : std::nullopt;
  if (!id) return Fail(2, "the server's answer has no run id");
  std::string path = "/api/runs/" + std::to_string(*id);
  std::fprintf(stderr, "vantorel-scores: run %lld submitted, waiting for its verdict\n",
               static_cast<long long>(*id));

  auto giveUp = std::chrono::steady_clock::now() + submitPatience;
  while (std::chrono::steady_clock::now() < giveUp) {
    auto got = client.Get(path.c_str());
    if (!got) return Fail(2, "lost " + options.server + ": " + httplib::to_string(got.error()));
    if (got->status != 200) return Fail(1, ServerError(got));
    auto run = ParseJson(got->body);
    std::string status = run ? run->String("status").value_or("") : "";
    if (status == "verified") {
      std::printf("run %lld verified: score %lld\n", static_cast<long long>(*id),
                  static_cast<long long>(run->Integer("score").value_or(0)));
      return 0;
    }
    if (status == "rejected") {
      std::printf("run %lld rejected: %s\n", static_cast<long long>(*id),
                  run->String("reason").value_or("").c_str());
      return 1;
    }
    std::this_thread::sleep_for(submitPoll);
  }
  return Fail(2, "no verdict on run " + std::to_string(*id) + " in time");
}

}  // namespace scores
