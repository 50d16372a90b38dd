// The menu table every front end builds its menu and keys from: each item is reached one way.
#include "shell/menu.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace qm::menu {
namespace {

// The letter after '&', which chooses the item from the keyboard; 0 when there is none.
char Mnemonic(const char* caption) {
  const std::string text = caption;
  const size_t mark = text.find('&');
  if (mark == std::string::npos || mark + 1 >= text.size()) return 0;
  return static_cast<char>(std::tolower(static_cast<unsigned char>(text[mark + 1])));
}

TEST(MenuTable, EveryItemHasItsOwnCommandLetterAndKeys) {
  std::set<int> commands;
  std::set<char> letters;
  std::set<std::string> keys;
  for (const Item& item : kItems) {
    if (IsSeparator(item)) continue;
    SCOPED_TRACE(item.caption);
    EXPECT_TRUE(commands.insert(item.command).second);
    const char letter = Mnemonic(item.caption);
    EXPECT_NE(letter, 0);
    EXPECT_TRUE(letters.insert(letter).second);
    EXPECT_TRUE(keys.insert(item.key).second);
    EXPECT_TRUE(keys.insert(item.word).second);
    EXPECT_STRNE(item.help, "");
  }
}

}  // namespace
}  // namespace qm::menu
