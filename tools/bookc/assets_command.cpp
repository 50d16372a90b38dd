// bookc assets BOOKDIR OUT.cmake: the book's picture and sound tables as a CMake script for
// the build (data/assets.cmake).
#include <memory>
#include <string>

#include "tools/bookc/asset_list.h"
#include "tools/bookc/commands.h"

namespace bookc {

void AddAssetsCommand(CLI::App* program, CommandRun* run) {
  CLI::App* command = program->add_subcommand(
      "assets", "the picture and sound tables as a CMake script, for the build");
  const auto directory = std::make_shared<std::string>();
  const auto output = std::make_shared<std::string>();
  AddBookDirectory(command, directory.get());
  command->add_option("OUT.cmake", *output, "the script to write")->required();
  command->callback(
      [=] { *run = [=] { return WriteAssetList(*directory, *output) ? kExitOk : kExitFailure; }; });
}

}  // namespace bookc
