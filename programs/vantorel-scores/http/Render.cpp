#include "programs/vantorel-scores/http/Render.h"

#include <ctime>

#include <nlohmann/json.hpp>

namespace scores {

std::string IsoTime(std::int64_t ms) {
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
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

std::string TablePagePolicy() {
  // The hash lets exactly the script above run (tests/web/online_table_test.mjs sees it work).
  return "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'; script-src 'sha256-Of1voKGtwEBpthL0MdruzOF63YWBDIclBaI6rul0fvY='";
}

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

std::string RunJson(const Run& run) {
  nlohmann::json json = {{"id", run.id},
                         {"name", run.name},
                         {"status", StatusName(run.status)},
                         {"submitted", IsoTime(run.submittedMs)}};
  if (run.status == RunStatus::Verified) {
    json["score"] = run.score;
    json["rounds"] = run.rounds;
    json["frames"] = run.frames;
    json["game"] = run.game;
    json["verified"] = IsoTime(run.finishedMs);
  } else if (run.status == RunStatus::Rejected) {
    json["reason"] = run.reason;
    json["rejected"] = IsoTime(run.finishedMs);
  }
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TopJson(const std::vector<Run>& runs) {
  nlohmann::json json = nlohmann::json::array();
  for (const Run& run : runs)
    json.push_back({{"id", run.id}, {"name", run.name}, {"score", run.score}, {"submitted", IsoTime(run.submittedMs)}});
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TablePage(const std::vector<Run>& runs) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Vantorel: the score table</title>\n"
      "<style>body{font-family:sans-serif;max-width:40em;margin:1.5em auto;padding:0 .5em}"
      "table{border-collapse:collapse;width:100%}td,th{padding:.3em .4em;text-align:left;overflow-wrap:anywhere}"
      "td.score,th.score{text-align:right}tr:nth-child(even){background:#f0f0f0}</style>\n"
      "</head>\n<body>\n<h1>Vantorel: the score table</h1>\n"
      "<p>Every score here was reached again by replaying the game that was sent. "
      "<a href=\"/play/\">Play</a>.</p>\n";
  if (runs.empty()) {
    html += "<p>No verified games yet.</p>\n";
  } else {
    html +=
        "<table>\n<thead><tr><th>#</th><th>Name</th><th "
        "class=\"score\">Score</th><th>When</th><th>Replay</th>"
        "</tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const Run& run = runs[i];
      std::string id = std::to_string(run.id);
      html += "<tr><td>" + std::to_string(i + 1) + "</td><td>" + HtmlEscape(run.name) +
              "</td><td class=\"score\">" + std::to_string(run.score) + "</td><td>" +
              "<time datetime=\"" + IsoTime(run.submittedMs) + "\">" + IsoTime(run.submittedMs) +
              "</time></td><td><a href=\"/play/?demo=/api/runs/" + id +
              "/demo\">watch</a></td></tr>\n";
    }
    html += "</tbody>\n</table>\n<script>" + std::string(kLocalTimes) + "</script>\n";
  }
  return html + "</body>\n</html>\n";
}

}  // namespace scores
