#include "programs/vantorel/Online.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <regex>
#include <thread>

#include <nlohmann/json.hpp>

#include "demo/demo.h"

namespace online {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A session must come quickly or the player waits at a black screen; an
// offer may take longer (its demo is a few hundred kilobytes at most).
constexpr auto sessionPatience = 4s;
constexpr auto connectPatience = 5s;
constexpr auto offerPatience = 30s;
// The server verifies a run in the background: how often to ask, and for how long.
constexpr auto verdictPoll = 500ms;
constexpr auto verdictPatience = 120s;
// Once the window has closed the player waits for the answers: not as long.
constexpr auto verdictPatienceAtExit = 15s;
// An answer's text as the line shows it, at most this long.
constexpr std::size_t longestReason = 200;

// A server's words as one harmless line: printable ASCII, and not too long.
std::string Shown(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (out.size() >= longestReason) return out + "...";
    out += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return out;
}

json Parse(const std::string& body) {
  json value = json::parse(body, nullptr, false);
  return value.is_object() ? value : json::object();
}

std::string Text(const json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

std::optional<long long> Number(const json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return std::nullopt;
  return found->get<long long>();
}

std::unique_ptr<httplib::Client> Connect(const ServerAddress& server, std::chrono::seconds readPatience) {
  auto client = std::make_unique<httplib::Client>(server.origin);
  client->set_connection_timeout(connectPatience);
  client->set_read_timeout(readPatience);
  client->set_write_timeout(readPatience);
  // A server that sends the player elsewhere is not followed: the URL is the player's.
  client->set_follow_location(false);
  return client;
}

std::string Unreached(httplib::Error error) {
  switch (error) {
    case httplib::Error::Connection:
      return "cannot reach the server";
    case httplib::Error::ConnectionTimeout:
      return "the server did not answer in time";
    case httplib::Error::Read:
    case httplib::Error::Write:
      return "the connection to the server broke off or timed out";
    case httplib::Error::SSLConnection:
      return "no secure connection to the server";
    case httplib::Error::SSLServerVerification:
      return "the server's certificate could not be verified";
    default:
      return "cannot reach the server: " + httplib::to_string(error);
  }
}

// What went wrong with a request, in a few words.
std::string Failure(const httplib::Result& result) {
  if (!result) return Unreached(result.error());
  const std::string error = Text(Parse(result->body), "error");
  return "the server answered " + std::to_string(result->status) + (error.empty() ? "" : ": " + Shown(error));
}

// ---- The offers: one thread, one round after another ------------------------

struct Offer {
  int round = 0;
  std::string demo;
};

struct Offers {
  ServerAddress server;
  std::string name;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Offer> waiting;
  bool finishing = false;
  std::chrono::steady_clock::time_point finishingSince;
  std::thread worker;
  std::size_t roundsHanded = 0;
};

// Never destroyed: a thread still joinable at the process's exit would end it
// with std::terminate.
Offers& Current() {
  static Offers* offers = new Offers;
  return *offers;
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

bool PastExitPatience() {
  Offers& offers = Current();
  std::lock_guard<std::mutex> hold(offers.lock);
  return offers.finishing && std::chrono::steady_clock::now() > offers.finishingSince + verdictPatienceAtExit;
}

// Sends one round and waits for its verdict; the answer is one line.
std::string Send(const Offer& offer) {
  Offers& offers = Current();
  const std::string round = "round " + std::to_string(offer.round);
  auto client = Connect(offers.server, std::chrono::duration_cast<std::chrono::seconds>(offerPatience));
  const std::string path = httplib::append_query_params(
      offers.server.base + "/api/runs", {{"name", offers.name}, {"round", std::to_string(offer.round)}});
  auto posted = client->Post(path, offer.demo, "application/octet-stream");
  if (!posted || (posted->status != 200 && posted->status != 201 && posted->status != 202))
    return round + " not offered: " + Failure(posted);
  const json answer = Parse(posted->body);
  const std::optional<long long> id = Number(answer, "id");
  if (!id) return round + " offered, but the server's answer names no run";
  const std::string runPath = offers.server.base + "/api/runs/" + std::to_string(*id);
  json run = answer;
  const auto giveUp = std::chrono::steady_clock::now() + verdictPatience;
  for (;;) {
    const std::string status = Text(run, "status");
    if (status == "verified") {
      std::string line = round + " verified: score " + std::to_string(Number(run, "score").value_or(0));
      if (auto rank = Number(run, "rank")) line += ", rank " + std::to_string(*rank);
      return line + " (run " + std::to_string(*id) + ")";
    }
    if (status == "rejected") return round + " rejected: " + Shown(Text(run, "reason"));
    if (std::chrono::steady_clock::now() > giveUp || PastExitPatience())
      return round + " offered as run " + std::to_string(*id) + "; no verdict yet";
    std::this_thread::sleep_for(verdictPoll);
    auto got = client->Get(runPath);
    if (!got || got->status != 200)
      return round + " offered as run " + std::to_string(*id) + ", then " + Failure(got);
    run = Parse(got->body);
  }
}

void Work() {
  Offers& offers = Current();
  for (;;) {
    Offer offer;
    {
      std::unique_lock<std::mutex> hold(offers.lock);
      offers.changed.wait(hold, [&] { return offers.finishing || !offers.waiting.empty(); });
      if (offers.waiting.empty()) return;
      offer = std::move(offers.waiting.front());
      offers.waiting.pop_front();
    }
    Say("vantorel: " + Send(offer));
  }
}

// The recorder's idle moment (and the end, once the window has closed): a
// round has just finished when there are more than were handed on.
void HandOn() {
  Offers& offers = Current();
  const std::size_t finished = demo::FinishedRounds().size();
  if (!demo::Recording() || finished == offers.roundsHanded) return;
  offers.roundsHanded = finished;
  Offer offer{static_cast<int>(finished), demo::RecordedDemo()};
  if (offer.demo.empty()) return;
  {
    std::lock_guard<std::mutex> hold(offers.lock);
    offers.waiting.push_back(std::move(offer));
  }
  offers.changed.notify_one();
}

}  // namespace

std::optional<ServerAddress> ParseAddress(const std::string& url) {
  // scheme://host[:port][/path], the host a name or an address in brackets;
  // no user, query or fragment.
  static const std::regex form(
      R"(^(https?)://([A-Za-z0-9.-]+|\[[0-9A-Fa-f:.]+\])(:[0-9]{1,5})?(/[A-Za-z0-9._~/%-]*)?$)");
  std::smatch parts;
  if (!std::regex_match(url, parts, form)) return std::nullopt;
  ServerAddress address;
  address.origin = parts[1].str() + "://" + parts[2].str() + parts[3].str();
  address.base = parts[4].str();
  while (!address.base.empty() && address.base.back() == '/') address.base.pop_back();
  return address;
}

std::optional<demo::SessionStart> TakeSession(const ServerAddress& server, std::string* why) {
  auto client = Connect(server, std::chrono::duration_cast<std::chrono::seconds>(sessionPatience));
  auto posted = client->Post(server.base + "/api/sessions", "", "application/json");
  if (!posted || (posted->status != 200 && posted->status != 201)) {
    *why = Failure(posted);
    return std::nullopt;
  }
  const json answer = Parse(posted->body);
  const std::string token = Text(answer, "session");
  const std::optional<long long> seed = Number(answer, "seed");
  if (!demo::IsSessionToken(token) || !seed || *seed < 0 || *seed > 0xFFFFFFFFll) {
    *why = "the server's answer is not a session";
    return std::nullopt;
  }
  return demo::SessionStart{token, static_cast<std::uint32_t>(*seed)};
}

void OfferRounds(const ServerAddress& server, const std::string& name) {
  Offers& offers = Current();
  if (offers.worker.joinable()) return;
  offers.server = server;
  offers.name = name;
  offers.worker = std::thread(Work);
  demo::SetIdleHook(HandOn);
}

void FinishOffers() {
  Offers& offers = Current();
  if (!offers.worker.joinable()) return;
  demo::SetIdleHook(nullptr);
  // A round that ended in the last frame before the close.
  HandOn();
  {
    std::lock_guard<std::mutex> hold(offers.lock);
    offers.finishing = true;
    offers.finishingSince = std::chrono::steady_clock::now();
  }
  offers.changed.notify_one();
  offers.worker.join();
}

}  // namespace online
