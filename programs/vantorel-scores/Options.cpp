/*
 * Turns the program's arguments into a Command, or throws std::invalid_argument when they don't
 * fit. The first argument picks the verb, which decides the options accepted; a loop then stores
 * each option's value in that verb's struct and sets bare arguments aside, and the last step
 * checks those against what the verb expects. Numbers pass through ParseNumber, with their ranges
 * given by the caller. Nothing is opened or contacted here: paths, URLs, proxies and names are
 * kept as text for the code that uses them.
 */
#include "programs/vantorel-scores/Options.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "programs/vantorel-scores/Limits.h"

namespace scores {

const char* const usageText =
    "usage: vantorel-scores serve [--listen HOST:PORT] [--database URL] [--replay PATH] [--site DIR]\n"
    "                             [--rate N] [--queue N] [--workers N] [--trust-proxy CIDR[,CIDR...]]\n"
    "       vantorel-scores submit --server URL --name NAME [--round N] FILE.vdemo\n"
    "       vantorel-scores backup [--database sqlite:PATH] FILE\n"
    "       vantorel-scores moderate [--database URL] list | hide ID | restore ID | approve ID\n"
    "                                | ban NAME | unban NAME  [--reason TEXT]\n"
    "       vantorel-scores --help | --version\n"
    "\n"
    "serve     the score table, its API and the web game from one process\n"
    "  --listen HOST:PORT  where to listen (default 127.0.0.1:8080; port 0 picks a free one)\n"
    "  --database URL      sqlite:PATH (default sqlite:scores.db) or postgresql://...\n"
    "  --replay PATH       the vantorel-replay that verifies demos (default: the one beside this program)\n"
    "  --site DIR          the web game served under /play/ (default: the installed one)\n"
    "  --rate N            submissions a minute from one address (default 30)\n"
    "  --queue N           runs waiting for verification before new ones are refused (default 200)\n"
    "  --workers N         verifications at once (default: one per core)\n"
    "  --hold-top N        a round that would enter the top N waits for a moderator's approve (default 0: off)\n"
    "  --trust-proxy CIDR  take the client's address from X-Forwarded-For on connections from these\n"
    "                      proxies (addresses or networks, comma-separated or repeated)\n"
    "submit    send a demo to a score table and wait for its verdict (--round N: the round it puts\n"
    "          forward, from 1; by default its last finished one)\n"
    "moderate  on the table's database, while servers run: list the held and recent rows; hide a row\n"
    "          (and its game, which cannot be submitted again), restore it, approve a held one, ban or\n"
    "          unban a name; each is written to the audit table with its time and --reason\n"
    "backup    copy an SQLite table to FILE, consistent even while a server writes to it\n";

namespace {

// Both bounds are inclusive, and the whole text must be the number: from_chars stops at the first
// character it can't use, so for "30x" end points at the x and the call throws. Empty text, a
// leading space or plus sign, and a value too big for 64 bits throw as well.
std::int64_t ParseNumber(const std::string& option, const std::string& text, std::int64_t low,
                         std::int64_t high) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    throw std::invalid_argument(option + " takes a whole number from " + std::to_string(low) + " to " +
                                std::to_string(high) + ", not '" + text + "'");
  return value;
}

void ParseListen(const std::string& text, ServeOptions& serve) {
  // The last colon splits the text, so an IPv6 host keeps its own: "[::1]:8080" gives host
  // "[::1]", then "::1" once the brackets are off, and port 8080. The host can't be left out, so
  // ":8080" is refused.
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0)
    throw std::invalid_argument("--listen takes HOST:PORT, not '" + text + "'");
  serve.host = text.substr(0, colon);
  if (serve.host.size() > 2 && serve.host.front() == '[' && serve.host.back() == ']')
    serve.host = serve.host.substr(1, serve.host.size() - 2);
  serve.port = static_cast<int>(ParseNumber("--listen's port", text.substr(colon + 1), 0, 65535));
}

// For the test suite only, so no test waits out a real deadline:
// NAME=MS[,NAME=MS...] with the names of Tunables' durations, and
// cpu=SECONDS and connections=N for the allowances.
void ParseTestLimits(const std::string& text, Tunables& tunables) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    // Steps past the comma; after the last item start is size + 1, which ends the loop. A trailing
    // comma leaves start equal to size, so it adds no empty item.
    start = end + 1;
    std::size_t equals = item.find('=');
    if (equals == std::string::npos) throw std::invalid_argument("--test-limits takes NAME=VALUE,...");
    std::string name = item.substr(0, equals);
    // The unit depends on the name: "lease=500" sets 500 milliseconds, while "cpu=500" sets 500
    // CPU seconds from the bare value. Zero is accepted.
    std::int64_t value = ParseNumber("--test-limits " + name, item.substr(equals + 1), 0, 1000000000);
    std::chrono::milliseconds ms(value);
    if (name == "head") tunables.headDeadline = ms;
    else if (name == "body") tunables.bodyDeadline = ms;
    else if (name == "write") tunables.writeDeadline = ms;
    else if (name == "linger") tunables.closingLinger = ms;
    else if (name == "lease") tunables.jobLease = ms;
    else if (name == "renewal") tunables.leaseRenewal = ms;
    else if (name == "rejected") tunables.rejectedRunKept = ms;
    else if (name == "sweep") tunables.storageSweep = ms;
    else if (name == "cpu") tunables.cpuSecondsPerAddressMinute = value;
    else if (name == "connections") tunables.connectionsPerAddress = static_cast<std::size_t>(value);
    else throw std::invalid_argument("--test-limits knows no '" + name + "'");
  }
}

// Appends, so repeated --trust-proxy options add up. The loop runs while start <= size, unlike the
// one above, so an empty piece is kept too: "::1," gives "::1" and "". The entries are parsed only
// when the server starts.
void AddProxies(const std::string& text, ServeOptions& serve) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    serve.trustedProxies.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

Command ParseCommand(const std::vector<std::string>& args) {
  Command command;
  if (args.empty()) throw std::invalid_argument("no command (serve or submit); see --help");
  const std::string& verb = args[0];
  // A new Command has kind Help, so returning it untouched asks for the usage text.
  if (verb == "--help" || verb == "-h" || verb == "help") return command;
  if (verb == "--version") {
    command.kind = Command::Kind::Version;
    return command;
  }
  if (verb != "serve" && verb != "submit" && verb != "backup" && verb != "moderate")
    throw std::invalid_argument("unknown command '" + verb + "'; see --help");
  command.kind = verb == "serve"      ? Command::Kind::Serve
                 : verb == "backup"   ? Command::Kind::Backup
                 : verb == "moderate" ? Command::Kind::Moderate
                                      : Command::Kind::Submit;
  // ServeOptions starts these two at 0, so the real defaults are set before the loop, where --rate
  // and --queue may overwrite them.
  command.serve.submissionsPerMinute = defaultSubmissionsPerMinute;
  command.serve.queueBound = maxQueuedRuns;

  std::vector<std::string> positional;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help wins over whatever follows it, but an error in an earlier argument is thrown first. As
    // the value of an option it is not seen here, since that value is consumed below: "--name
    // --help" sets the name.
    if (arg == "--help" || arg == "-h") {
      command.kind = Command::Kind::Help;
      return command;
    }
    // Only a leading "--" marks an option, so an argument such as "-5" counts as positional.
    // Options and positionals may be mixed in any order.
    if (!arg.starts_with("--")) {
      positional.push_back(arg);
      continue;
    }
    bool serve = command.kind == Command::Kind::Serve;
    bool backup = command.kind == Command::Kind::Backup;
    bool moderate = command.kind == Command::Kind::Moderate;
    // A new option needs an entry here and a branch in the chain below; with the entry alone it
    // falls through to the final throw.
    static const std::vector<std::string> serveOptions = {"--listen",  "--database",    "--replay",     "--site", "--rate",
                                                          "--queue",   "--workers",     "--trust-proxy", "--test-limits",
                                                          "--hold-top", "--test-clock"};
    static const std::vector<std::string> submitOptions = {"--server", "--name", "--round"};
    static const std::vector<std::string> backupOptions = {"--database"};
    static const std::vector<std::string> moderateOptions = {"--database", "--reason"};
    const auto& known = serve ? serveOptions : backup ? backupOptions : moderate ? moderateOptions : submitOptions;
    // Runs before the value is looked for, so "submit --rate" complains of an unknown option, not
    // of a missing value. The chain below relies on it too: its !serve branches are reached only
    // by submit, because the lists for backup and moderate hold none of those options.
    if (std::find(known.begin(), known.end(), arg) == known.end())
      throw std::invalid_argument("unknown option " + arg + " for " + verb + "; see --help");
    if (i + 1 >= args.size()) throw std::invalid_argument(arg + " needs a value");
    // The next argument is the value, whatever it looks like. A repeated option overwrites its
    // earlier value, apart from --trust-proxy, which appends, and --test-limits, which changes
    // only the names it is given.
    const std::string& value = args[++i];
    if (backup && arg == "--database")
      command.backup.database = value;
    else if (moderate && arg == "--database")
      command.moderate.database = value;
    else if (moderate && arg == "--reason")
      command.moderate.reason = value;
    else if (serve && arg == "--hold-top")
      command.serve.holdTop = static_cast<int>(ParseNumber(arg, value, 0, maxTopLimit));
    else if (serve && arg == "--test-clock")
      command.serve.testClock = value;
    else if (serve && arg == "--trust-proxy")
      AddProxies(value, command.serve);
    else if (serve && arg == "--test-limits")
      ParseTestLimits(value, command.serve.tunables);
    else if (serve && arg == "--listen")
      ParseListen(value, command.serve);
    else if (serve && arg == "--database")
      command.serve.database = value;
    else if (serve && arg == "--replay")
      command.serve.replayTool = value;
    else if (serve && arg == "--site")
      command.serve.siteDir = value;
    else if (serve && arg == "--rate")
      command.serve.submissionsPerMinute = static_cast<int>(ParseNumber(arg, value, 1, 1000000));
    else if (serve && arg == "--queue")
      command.serve.queueBound = ParseNumber(arg, value, 1, 1000000);
    else if (serve && arg == "--workers")
      command.serve.workers = static_cast<unsigned>(ParseNumber(arg, value, 1, 256));
    else if (!serve && arg == "--server")
      command.submit.server = value;
    else if (!serve && arg == "--name")
      command.submit.name = value;
    else if (!serve && arg == "--round")
      command.submit.round = ParseNumber(arg, value, 1, maxRoundNumber);
    else
      throw std::invalid_argument("unknown option " + arg + " for " + verb + "; see --help");
  }
  if (command.kind == Command::Kind::Serve) {
    if (!positional.empty()) throw std::invalid_argument("serve takes no file: '" + positional[0] + "'");
  } else if (command.kind == Command::Kind::Moderate) {
    static const std::vector<std::string> withTarget = {"hide", "restore", "approve", "ban", "unban"};
    if (positional.empty()) throw std::invalid_argument("moderate needs an action; see --help");
    command.moderate.action = positional[0];
    bool takesTarget = std::find(withTarget.begin(), withTarget.end(), positional[0]) != withTarget.end();
    if (positional[0] == "list") {
      if (positional.size() != 1) throw std::invalid_argument("moderate list takes nothing more");
    } else if (!takesTarget) {
      throw std::invalid_argument("unknown moderation action '" + positional[0] + "'; see --help");
    } else if (positional.size() != 2) {
      throw std::invalid_argument("moderate " + positional[0] + " takes one " +
                                  (positional[0].find("ban") != std::string::npos ? "NAME" : "ID"));
    } else {
      command.moderate.target = positional[1];
      // "unban" contains "ban" too, so this picks out hide, restore and approve. Their id must be
      // at least 1, but the parsed number is dropped and the target stays text: "hide 12" stores
      // "12", while "hide 0" throws.
      if (positional[0].find("ban") == std::string::npos) ParseNumber("moderate " + positional[0], positional[1], 1,
                                                                       INT64_MAX);
    }
  } else if (command.kind == Command::Kind::Backup) {
    if (positional.size() != 1) throw std::invalid_argument("backup takes one file to write; see --help");
    command.backup.file = positional[0];
  } else {
    if (positional.size() != 1) throw std::invalid_argument("submit takes one demo file; see --help");
    // An empty value counts as a missing option, so --name "" is refused here as well.
    if (command.submit.server.empty() || command.submit.name.empty())
      throw std::invalid_argument("submit needs --server URL and --name NAME");
    command.submit.file = positional[0];
  }
  return command;
}

}  // namespace scores
