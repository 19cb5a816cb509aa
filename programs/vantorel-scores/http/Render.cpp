/*
 * Builds the text the server sends: JSON for runs and the top list, and two whole HTML pages, one
 * for the table and one for a single run. The functions share no state, so a result depends on the
 * arguments alone. Player names, session ids and rejection reasons pass through HtmlEscape on
 * their way into a page, while the JSON library does its own quoting. Times pass through IsoTime,
 * and the table page's small script rewrites them in the browser. That script runs only under the
 * policy from TablePagePolicy, so page and policy have to be sent together.
 */
#include "programs/vantorel-scores/http/Render.h"

#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

namespace scores {

std::string IsoTime(std::int64_t ms) {
  // Whole seconds only: the division drops the milliseconds, so 1999 gives 1970-01-01T00:00:01Z.
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  // gmtime_r writes into the local struct; plain gmtime would share one buffer between threads.
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

namespace {

// Shows the table's times in the visitor's own locale and time zone; without
// scripts they stay in ISO 8601, in UTC.
constexpr char kLocalTimes[] =
    "for(const t of document.querySelectorAll('time[datetime]'))t.textContent=new "
    "Date(t.dateTime).toLocaleString(undefined,{dateStyle:'medium',timeStyle:'short'})";

}  // namespace

// The hash covers the exact bytes between the script tags. Changing one character of kLocalTimes,
// or adding a newline inside the tags in TablePage, calls for a new hash; otherwise the browser
// blocks the script and the times stay in ISO form. The pages' inline style element needs
// 'unsafe-inline', and whatever is not listed falls under 'none'.
std::string TablePagePolicy() {
  // The hash lets exactly the script above run (tests/web/online_table_test.mjs sees it work).
  return "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'; script-src 'sha256-Of1voKGtwEBpthL0MdruzOF63YWBDIclBaI6rul0fvY='";
}

// Escapes both kinds of quote as well, so the result fits in element text and in quoted
// attributes. One pass over the input means the ampersands it writes are not escaped again: "<&"
// becomes "&lt;&amp;".
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Returns the plain link with a bare ampersand, so a caller that writes it into HTML has to escape
// it. Run 7, round 3 gives /play/?demo=/api/runs/7/demo&round=3.
std::string WatchLink(std::int64_t runId, std::int64_t roundNo) {
  return "/play/?demo=/api/runs/" + std::to_string(runId) + "/demo&round=" + std::to_string(roundNo);
}

std::string RunJson(const Run& run) {
  nlohmann::json json = {{"id", run.id},
                         {"name", run.name},
                         {"status", StatusName(run.status)},
                         {"submitted", IsoTime(run.submittedMs)}};
  // What the run is: a round of a session's game; practice, played without
  // one and never ranked; or an earlier run, from before sessions, when the
  // player's own clock chose the seed.
  json["kind"] = run.earlier ? "earlier" : run.session.empty() ? "practice" : "session";
  // Optional keys are left out rather than sent empty, so a reader has to test for their presence.
  if (!run.session.empty()) json["session"] = run.session;
  // The score and the other results appear only once the run is verified, and a reason only when
  // it is rejected. A run in another state carries just the fields set above.
  if (run.status == RunStatus::Verified) {
    json["score"] = run.score;
    json["rounds"] = run.rounds;
    json["frames"] = run.frames;
    json["game"] = run.game;
    json["verified"] = IsoTime(run.finishedMs);
    // Round 0 means the submission named no round, so no key is written for it.
    if (run.roundNo > 0) json["round"] = run.roundNo;
    if (!run.entryState.empty()) json["table"] = run.entryState == "held" ? "held for review" : run.entryState;
    if (run.rank > 0) json["rank"] = run.rank;
    // Parsing with exceptions turned off yields a discarded value for empty or malformed text.
    // That is not an array, so the key is skipped and the rest of the run is still answered.
    auto facts = nlohmann::json::parse(run.roundFacts, nullptr, false);
    if (facts.is_array()) json["roundFacts"] = facts;
  } else if (run.status == RunStatus::Rejected) {
    json["reason"] = run.reason;
    json["rejected"] = IsoTime(run.finishedMs);
  }
  // The replace handler turns invalid UTF-8 into U+FFFD, where the default handler would throw.
  // The -1 keeps the output on one line.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TopJson(const std::vector<Entry>& entries) {
  // Starts as an array on purpose: a default json value would print null, not [], when there are
  // no entries.
  nlohmann::json json = nlohmann::json::array();
  for (const Entry& entry : entries)
    json.push_back({{"name", entry.name},
                    {"score", entry.score},
                    {"run", entry.runId},
                    {"round", entry.roundNo},
                    {"session", entry.session},
                    {"verified", IsoTime(entry.listedMs)}});
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TablePage(const std::vector<Entry>& entries, const std::vector<Run>& earlier) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Vantorel: the score table</title>\n"
      "<style>body{font-family:sans-serif;max-width:46em;margin:1.5em auto;padding:0 .5em}"
      "table{border-collapse:collapse;width:100%}td,th{padding:.3em .4em;text-align:left;overflow-wrap:anywhere}"
      "td.score,th.score{text-align:right}tr:nth-child(even){background:#f0f0f0}"
      "code{font-size:.85em}</style>\n"
      "</head>\n<body>\n<h1>Vantorel: the score table</h1>\n"
      "<p>Each row is one round of a game the table chose the seed of, played no faster than real time and "
      "reached again by replaying it. <a href=\"/play/\">Play</a>.</p>\n";
  if (entries.empty()) {
    html += "<p>No verified rounds yet.</p>\n";
  } else {
    html +=
        "<table>\n<thead><tr><th>#</th><th>Name</th><th class=\"score\">Score</th><th>Round</th>"
        "<th>Session</th><th>Verified</th><th>Replay</th></tr></thead>\n<tbody>\n";
    // The place shown is the position in the vector, so the entries must arrive already ranked.
    // Two equal scores still get different numbers.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry& entry = entries[i];
      std::string when = IsoTime(entry.listedMs);
      // The time is written twice: the datetime attribute is what the script reads, and the text
      // is what shows without it. Only the first eight characters of the session id are printed;
      // substr takes a shorter id whole.
      html += "<tr><td>" + std::to_string(i + 1) + "</td><td>" + HtmlEscape(entry.name) +
              "</td><td class=\"score\">" + std::to_string(entry.score) + "</td><td>" +
              std::to_string(entry.roundNo) + "</td><td><code>" + HtmlEscape(entry.session.substr(0, 8)) +
              "</code></td><td><time datetime=\"" + when + "\">" + when + "</time></td><td><a href=\"" +
              HtmlEscape(WatchLink(entry.runId, entry.roundNo)) + "\">watch</a> · <a href=\"/runs/" +
              std::to_string(entry.runId) + "\">figures</a></td></tr>\n";
    }
    html += "</tbody>\n</table>\n";
  }
  if (!earlier.empty()) {
    html +=
        "<h2>Earlier games</h2>\n<p>Verified before the table chose the seeds, when the player's own clock did: "
        "kept, and shown apart.</p>\n<table>\n<thead><tr><th>Name</th><th class=\"score\">Score</th>"
        "<th>When</th><th>Replay</th></tr></thead>\n<tbody>\n";
    for (const Run& run : earlier) {
      // These rows show when the run was submitted, unlike the rows above, which show when the
      // entry was listed. They have no place number, and their link names no round.
      std::string when = IsoTime(run.submittedMs);
      html += "<tr><td>" + HtmlEscape(run.name) + "</td><td class=\"score\">" + std::to_string(run.score) +
              "</td><td><time datetime=\"" + when + "\">" + when + "</time></td><td><a href=\"/play/?demo=/api/runs/" +
              std::to_string(run.id) + "/demo\">watch</a></td></tr>\n";
    }
    html += "</tbody>\n</table>\n";
  }
  // The script only touches time elements, and those exist only when one of the two tables has a
  // row.
  if (!entries.empty() || !earlier.empty()) html += "<script>" + std::string(kLocalTimes) + "</script>\n";
  return html + "</body>\n</html>\n";
}

}  // namespace scores

namespace scores {

namespace {

// Gives one table cell: a dash for a missing or null value, an integer as it is, and other numbers
// with two decimals, so 0.4567 reads 0.46. Looking up a key in a value that is not an object finds
// nothing and also gives the dash.
std::string Figure(const nlohmann::json& figures, const char* key) {
  auto it = figures.find(key);
  if (it == figures.end() || it->is_null()) return "–";
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", it->get<double>());
  return text;
}

}  // namespace

// Shows the heading and status for a run in any state; the table of rounds is added only for a
// verified run whose stored facts parse as an array with something in it.
std::string RunPage(const Run& run) {
  std::string kind = run.earlier ? "an earlier game" : run.session.empty() ? "practice" : "a session's game";
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Vantorel: run " + std::to_string(run.id) + "</title>\n"
      "<style>body{font-family:sans-serif;max-width:52em;margin:1.5em auto;padding:0 .5em}"
      "table{border-collapse:collapse;width:100%}td,th{padding:.3em .4em;text-align:right}"
      "tr:nth-child(even){background:#f0f0f0}tr.named{font-weight:bold}</style>\n"
      "</head>\n<body>\n<h1>Run " + std::to_string(run.id) + ": " + HtmlEscape(run.name) + "</h1>\n<p>" +
      HtmlEscape(kind) + ", " + StatusName(run.status);
  if (run.status == RunStatus::Rejected) html += ": " + HtmlEscape(run.reason);
  if (!run.entryState.empty())
    html += "; its row is " + std::string(run.entryState == "held" ? "held for review" : run.entryState);
  html += ". <a href=\"/\">The table</a>.</p>\n";
  auto facts = nlohmann::json::parse(run.roundFacts, nullptr, false);
  if (run.status == RunStatus::Verified && facts.is_array() && !facts.empty()) {
    html +=
        "<p>Figures for moderators, never a verdict: reactions in frames, key changes a second, the share "
        "of time firing.</p>\n<table>\n<thead><tr><th>Round</th><th>Score</th><th>Frames</th>"
        "<th>Shortest reaction</th><th>Median reaction</th><th>Keys/s</th><th>Firing</th><th>Lives lost</th>"
        "<th>Aliens met</th><th>Replay</th></tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < facts.size(); ++i) {
      const auto& round = facts[i];
      // Without a "figures" object an empty one takes its place, so those cells become dashes. The
      // const reference keeps the temporary alive for the whole pass of the loop.
      const auto& figures = round.contains("figures") ? round["figures"] : nlohmann::json::object();
      // Rounds count from 1 and the array from 0: facts[1] is round 2, and its row is bold when
      // run.roundNo is 2. A roundNo of 0 matches no row.
      std::int64_t number = static_cast<std::int64_t>(i) + 1;
      html += std::string("<tr") + (number == run.roundNo ? " class=\"named\"" : "") + "><td>" +
              std::to_string(number) + "</td><td>" + Figure(round, "score") + "</td><td>" +
              Figure(round, "firstFrame") + "–" + Figure(round, "lastFrame") + "</td><td>" +
              Figure(figures, "reactionShortest") + "</td><td>" + Figure(figures, "reactionMedian") + "</td><td>" +
              Figure(figures, "keyChangesPerSecond") + "</td><td>" + Figure(figures, "fireShare") + "</td><td>" +
              Figure(figures, "livesLost") + "</td><td>" + Figure(figures, "aliensMet") + "</td><td><a href=\"" +
              HtmlEscape(WatchLink(run.id, number)) + "\">watch</a></td></tr>\n";
    }
    html += "</tbody>\n</table>\n";
  }
  return html + "</body>\n</html>\n";
}

}  // namespace scores
