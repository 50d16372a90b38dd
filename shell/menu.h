// shell: the reader's menu, the one table from which every front end makes its own: the
// desktop menu bars, the Windows resource script and the terminal reader's keys.
#pragma once

#include <cstddef>

#include "shell/reader_events.h"

namespace qm::menu {

struct Item {
  const char* caption;  // '&' marks the letter that chooses the item; nullptr: a separator
  int command;          // what choosing it sends to Reader::OnCommand
  const char* key;      // the terminal reader's key for it, and the word that does the same
  const char* word;
  const char* help;  // the terminal reader's line about it
};

inline constexpr const char* kTitle = "&Menu";

// One popup, its items in this order.
inline constexpr Item kItems[] = {
    {"Start at the &Beginning", command::kBeginning, "b", "beginning", "start at the beginning"},
    {"&Information", command::kInformation, "i", "information",
     "information: who you are, what you carry"},
    {"&Restart", command::kRestart, "t", "restart", "restart points"},
    {"&Objective", command::kObjective, "o", "objective", "your objective"},
    {"&Sounds", command::kSounds, "s", "sound", "sound on or off"},
    {"&Hints", command::kHints, "h", "hints", "hints"},
    {"&About ...", command::kAbout, "a", "about", "about this reader"},
    {"&Credits", command::kCredits, "c", "credits", "credits"},
    {"&Exit", command::kExit, "q", "quit", "quit (your place is kept)"},
};
inline constexpr size_t kItemCount = std::size(kItems);

constexpr bool IsSeparator(const Item& item) { return item.caption == nullptr; }

}  // namespace qm::menu
