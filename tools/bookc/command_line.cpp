/*
 * Parses the command line and turns the outcome into an exit status. RunCommandLine calls *run
 * only after parsing has ended and outside the try block, so an exception from the command's own
 * work is not reported as a usage error.
 */
#include "tools/bookc/command_line.h"

#include <iostream>

#include "tools/bookc/book_source.h"

namespace bookc {

ParseValue<long> WholeNumber(long lowest, long highest) {
  return [lowest, highest](const std::string& text, long* value, std::string* problem) {
    // The range is tested on the stored number, so *value may be changed even when the text is
    // refused.
    if (ParseInteger(text, value) && *value >= lowest && *value <= highest) return true;
    *problem = "bad value " + text + " (a whole number from " + std::to_string(lowest) + " to " +
               std::to_string(highest) + ")";
    return false;
  };
}

CLI::Option* AddBookDirectory(CLI::App* command, std::string* directory) {
  return command->add_option("BOOKDIR", *directory, "the book's source folder")->required();
}

int RunCommandLine(CLI::App* program, int argc, char** argv, const CommandRun* run) {
  try {
    program->parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      return program->exit(error);  // --help or --version
    }
    // The help of the subcommand the line was for, or of the program when it named none.
    const std::vector<CLI::App*> chosen = program->get_subcommands();
    const CLI::App* command = chosen.empty() ? program : chosen.front();
    const std::string name =
        command == program ? program->get_name() : program->get_name() + " " + command->get_name();
    std::cerr << name << ": " << error.what() << "\n" << command->help();
    return kExitUsage;
  }
  // An empty function means that no callback set *run; calling it would throw
  // std::bad_function_call.
  return *run ? (*run)() : kExitUsage;
}

}  // namespace bookc
