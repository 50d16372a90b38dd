// The command line of bookc, read with CLI11: every subcommand adds its options to the
// program's app, numbers are decimal and checked against their range, and a malformed line
// exits with kExitUsage.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

namespace bookc {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// What the chosen subcommand runs once its command line has been read: the exit status.
using CommandRun = std::function<int()>;

// Accepts a decimal whole number from lowest to highest.
CLI::Validator WholeNumber(long lowest, long highest);

// The value of a text that WholeNumber accepted.
long WholeNumberValue(const std::string& text);

// An option with one number, kept in *value (and *given set when there is one); given again,
// the last one counts.
template <typename T>
CLI::Option* AddNumberOption(CLI::App* command, const std::string& name, T* value, long lowest,
                             long highest, const std::string& help, bool* given = nullptr) {
  return command
      ->add_option_function<std::string>(
          name,
          [value, given](const std::string& text) {
            *value = static_cast<T>(WholeNumberValue(text));
            if (given != nullptr) *given = true;
          },
          help)
      ->type_name("NUMBER")
      ->check(WholeNumber(lowest, highest))
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// An option that may be given again and again, each number appended to *values.
template <typename T>
CLI::Option* AddNumberListOption(CLI::App* command, const std::string& name, std::vector<T>* values,
                                 long lowest, long highest, const std::string& help) {
  return command
      ->add_option_function<std::vector<std::string>>(
          name,
          [values](const std::vector<std::string>& texts) {
            for (const std::string& text : texts) {
              values->push_back(static_cast<T>(WholeNumberValue(text)));
            }
          },
          help)
      ->type_name("NUMBER")
      ->check(WholeNumber(lowest, highest));
}

// Adds the required BOOKDIR argument.
CLI::Option* AddBookDirectory(CLI::App* command, std::string* directory);

// Reads the command line (the subcommands' callbacks set *run) and returns what the chosen
// subcommand returns. --help and --version print to stdout and return kExitOk; a malformed
// line prints the problem and the help of its subcommand to stderr and returns kExitUsage.
int RunCommandLine(CLI::App* program, int argc, char** argv, const CommandRun* run);

}  // namespace bookc
