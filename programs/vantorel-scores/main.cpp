// vantorel-scores: an online score table that records only the scores it
// reaches again by replaying the submitted demo.
#include <cstdio>
#include <stdexcept>

#include "programs/vantorel-scores/Moderate.h"
#include "programs/vantorel-scores/Options.h"
#include "programs/vantorel-scores/Serve.h"
#include "programs/vantorel-scores/client/Submit.h"
#include "programs/vantorel-scores/store/Backup.h"

// Turns the command line, without the program's name, into one Command and runs the branch its
// kind names. Arguments that ParseCommand refuses with std::invalid_argument are reported on
// stderr and end the program with code 2. Serve, Submit, Backup and Moderate each supply the exit
// code themselves.
int main(int argc, char** argv) {
  using namespace scores;
  Command command;
  try {
    command = ParseCommand(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "vantorel-scores: %s\n", error.what());
    return 2;
  }
  switch (command.kind) {
    case Command::Kind::Help:
      std::fputs(usageText, stdout);
      return 0;
    case Command::Kind::Version:
      std::printf("vantorel-scores %s\n", VANTOREL_VERSION);
      return 0;
    case Command::Kind::Serve:
      return Serve(command.serve);
    case Command::Kind::Submit:
      return Submit(command.submit);
    case Command::Kind::Backup:
      return Backup(command.backup);
    case Command::Kind::Moderate:
      return Moderate(command.moderate);
  }
  // Reached only when kind matches no case above; it ends like a bad command line.
  return 2;
}
