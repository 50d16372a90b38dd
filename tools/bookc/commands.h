// The subcommands of the bookc program. Each gets the program's whole command line
// (argv[0] "bookc", argv[1] the subcommand's name, its own arguments from argv[2]) and
// returns the exit status. To add one, declare it here, define it in a file of its own
// (<name>_command.cpp is picked up by the build) and add a row to the table in main.cpp.
#pragma once

namespace bookc {

int RunCompileCommand(int argc, char** argv);  // compile BOOKDIR OUT.cpp [--function NAME]
int RunCheckCommand(int argc, char** argv);    // check BOOKDIR
int RunStatsCommand(int argc, char** argv);    // stats BOOKDIR
int RunVarsCommand(int argc, char** argv);     // vars BOOKDIR
int RunRenderCommand(int argc, char** argv);   // render BOOKDIR --paragraph N [options]
int RunGraphCommand(int argc, char** argv);    // graph BOOKDIR [--report]
int RunLayoutCommand(int argc, char** argv);   // layout BOOKDIR --paragraph N [options]
int RunPlayCommand(int argc, char** argv);     // play BOOKDIR --random N --seed S [--steps M]
int RunExploreCommand(int argc, char** argv);  // explore BOOKDIR [--max-states N] ...

}  // namespace bookc
