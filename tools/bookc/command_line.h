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

// Reads the text of one value of an option: false, with the reason in *problem, when the text
// is not one.
template <typename T>
using ParseValue = std::function<bool(const std::string& text, T* value, std::string* problem)>;

// Refuses the values that `parse` refuses, with its reason.
template <typename T>
CLI::Validator ValueCheck(ParseValue<T> parse) {
  return CLI::Validator(
      [parse](const std::string& text) {
        T value{};
        std::string problem;
        return parse(text, &value, &problem) ? std::string() : problem;
      },
      "");
}

// An option that takes one value each time it is given. `parse` refuses a malformed value (the
// command line is then malformed); `use` gets each value in the order given. By default every
// value counts; ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast) keeps the last one.
template <typename T>
CLI::Option* AddValueOption(CLI::App* command, const std::string& name, const std::string& typeName,
                            ParseValue<T> parse, std::function<void(const T&)> use,
                            const std::string& help) {
  return command
      ->add_option_function<std::vector<std::string>>(
          name,
          [parse, use](const std::vector<std::string>& texts) {
            for (const std::string& text : texts) {
              T value{};
              std::string problem;
              if (parse(text, &value, &problem)) use(value);
            }
          },
          help)
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name(typeName)
      ->check(ValueCheck(parse));
}

// A decimal whole number from lowest to highest.
ParseValue<long> WholeNumber(long lowest, long highest);

// An option with one number, kept in *value (and *given set when there is one); given again,
// the last one counts.
template <typename T>
CLI::Option* AddNumberOption(CLI::App* command, const std::string& name, T* value, long lowest,
                             long highest, const std::string& help, bool* given = nullptr) {
  return AddValueOption<long>(
             command, name, "NUMBER", WholeNumber(lowest, highest),
             [value, given](const long& number) {
               *value = static_cast<T>(number);
               if (given != nullptr) *given = true;
             },
             help)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// An option that may be given again and again, each number appended to *values.
template <typename T>
CLI::Option* AddNumberListOption(CLI::App* command, const std::string& name, std::vector<T>* values,
                                 long lowest, long highest, const std::string& help) {
  return AddValueOption<long>(
      command, name, "NUMBER", WholeNumber(lowest, highest),
      [values](const long& number) { values->push_back(static_cast<T>(number)); }, help);
}

// Adds the required BOOKDIR argument.
CLI::Option* AddBookDirectory(CLI::App* command, std::string* directory);

// Reads the command line (the subcommands' callbacks set *run) and returns what the chosen
// subcommand returns. --help and --version print to stdout and return kExitOk; a malformed
// line prints the problem and the help of its subcommand to stderr and returns kExitUsage.
int RunCommandLine(CLI::App* program, int argc, char** argv, const CommandRun* run);

}  // namespace bookc
