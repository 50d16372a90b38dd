// The menu statement of the Windows reader's resource script.
#include "platform/win32/menu_script.h"

#include <gtest/gtest.h>

namespace qm::win32 {
namespace {

// Compares the whole generated script at once, so indentation, line breaks and END nesting count
// too.
TEST(MenuScriptTest, WritesOnePopupOfItemsAndSeparators) {
  const menu::Item items[] = {
      {"&Open \"here\"", 7, "o", "open", "open"},
      {nullptr, 0, nullptr, nullptr, nullptr},
      {"E&xit", 9, "q", "quit", "quit"},
  };
  // The quotes around "here" come out doubled, and the row with a null text becomes MENUITEM
  // SEPARATOR.
  EXPECT_EQ(MenuScript("MAINMENU", "&File", items),
            "MAINMENU MENU\nBEGIN\n  POPUP \"&File\"\n  BEGIN\n"
            "    MENUITEM \"&Open \"\"here\"\"\", 7\n"
            "    MENUITEM SEPARATOR\n"
            "    MENUITEM \"E&xit\", 9\n"
            "  END\nEND\n");
}

}  // namespace
}  // namespace qm::win32
