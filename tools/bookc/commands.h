// The subcommands of the bookc program. Each adds itself to the program's command line: its
// arguments, options and help, and a callback that sets *run to what it does when it is the
// one chosen. To add one, declare it here, define it in a file of its own (<name>_command.cpp
// is picked up by the build) and add it to kCommands.
#pragma once

#include "tools/bookc/command_line.h"

namespace bookc {

using AddCommand = void (*)(CLI::App* program, CommandRun* run);

void AddCompileCommand(CLI::App* program, CommandRun* run);  // compile BOOKDIR OUT.cpp
void AddCheckCommand(CLI::App* program, CommandRun* run);    // check BOOKDIR
void AddStatsCommand(CLI::App* program, CommandRun* run);    // stats BOOKDIR
void AddVarsCommand(CLI::App* program, CommandRun* run);     // vars BOOKDIR
void AddGraphCommand(CLI::App* program, CommandRun* run);    // graph BOOKDIR [--report]
void AddRenderCommand(CLI::App* program, CommandRun* run);   // render BOOKDIR [options]
void AddLayoutCommand(CLI::App* program, CommandRun* run);   // layout BOOKDIR [options]
void AddPlayCommand(CLI::App* program, CommandRun* run);     // play BOOKDIR --random N --seed S
void AddExploreCommand(CLI::App* program, CommandRun* run);  // explore BOOKDIR [options]
void AddAssetsCommand(CLI::App* program, CommandRun* run);   // assets BOOKDIR OUT.cmake

// In the order the help lists them.
inline constexpr AddCommand kCommands[] = {
    AddCompileCommand, AddCheckCommand,  AddStatsCommand, AddVarsCommand,    AddGraphCommand,
    AddRenderCommand,  AddLayoutCommand, AddPlayCommand,  AddExploreCommand, AddAssetsCommand,
};

}  // namespace bookc
