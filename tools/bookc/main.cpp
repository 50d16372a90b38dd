// bookc: the book compiler and the entry point of its author tools.
#include "quenmoor_version.h"
#include "tools/bookc/command_line.h"
#include "tools/bookc/commands.h"

int main(int argc, char** argv) {
  CLI::App program{"The book compiler and its author tools.", "bookc"};
  program.set_version_flag("--version", "bookc " QM_VERSION);
  program.require_subcommand(1);
  bookc::CommandRun run;
  for (const auto add : bookc::kCommands) add(&program, &run);
  return bookc::RunCommandLine(&program, argc, argv, &run);
}
