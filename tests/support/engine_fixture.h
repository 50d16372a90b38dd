// A Reader over a TestBook with the headless platform, set up as after a rebuild, and a
// compact text form of the display list for comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/headless/headless_platform.h"
#include "shell/reader.h"
#include "shell/reader_internals.h"
#include "tests/support/test_book.h"

using qm::internal::Inside;

namespace qm::test {

// A markup text and the display list it must give (in EngineTest::Items form).
struct ScanCase {
  const char* markup;
  const char* items;
};

class EngineTest : public ::testing::Test {
 protected:
  TestBook testBook;
  HeadlessPlatform platform;
  std::unique_ptr<Reader> reader;

  // Creates the reader (call after changing testBook): default-font metrics 16 and 7, a
  // 506 x 658 client area, sounds on, the random generator seeded with 0.
  Reader& Make() {
    reader = std::make_unique<Reader>(testBook.book(), platform);
    Inside(*reader).layout.fontLineHeight = 16;
    Inside(*reader).layout.averageCharWidth = 7;
    Inside(*reader).layout.tabWidth = 14;
    Inside(*reader).window.InitialClientRect = Rect{0, 0, 506, 658};
    Inside(*reader).window.PageRect = Rect{0, 0, 506, 633};
    Inside(*reader).layout.rightLimit = 506 - kRightMargin;
    Inside(*reader).bookState.ProgressRecord[progress::kSoundOn] = 1;
    Inside(*reader).pageScript.SeedRandom(0);
    return *reader;
  }

  // Builds a page from markup as the rebuild does (display list and controls emptied).
  void Build(const std::string& markup) {
    if (!reader) Make();
    Inside(*reader).page.DestroyPageControls();
    Inside(*reader).page.ClearDisplayList();
    ASSERT_LT(markup.size(), sizeof Inside(*reader).shell.PageText);
    std::memcpy(Inside(*reader).shell.PageText, markup.c_str(), markup.size() + 1);
    Inside(*reader).pageScript.RunPageScript(Inside(*reader).shell.PageText);
  }

  // The display list as text: T:text | H:text | B b | AL AC AR | P U Tab | Pic<id>[i] |
  // Edit<n> | Btn<n>, separated by '|'.
  std::string Items() const {
    std::string out;
    for (int i = 0; i < Inside(*reader).display.itemCount; ++i) {
      const DisplayItem& item = Inside(*reader).display.items[i];
      if (!out.empty()) out += '|';
      switch (item.kind) {
        case ItemText:
          out += "T:" + std::string(item.text);
          break;
        case ItemHeading:
          out += "H:" + std::string(item.text);
          break;
        case ItemAlignLeft:
          out += "AL";
          break;
        case ItemAlignCentre:
          out += "AC";
          break;
        case ItemAlignRight:
          out += "AR";
          break;
        case ItemBoldOn:
          out += "B";
          break;
        case ItemBoldOff:
          out += "b";
          break;
        case ItemParagraphBreak:
          out += "P";
          break;
        case ItemLineBreak:
          out += "U";
          break;
        case ItemTab:
          out += "Tab";
          break;
        case ItemPicture:
          out += "Pic" + std::to_string(static_cast<uint16_t>(item.value)) +
                 (item.inlineFlag ? "i" : "");
          break;
        case ItemEditBox:
          out += "Edit" + std::to_string(item.value);
          break;
        case ItemButton:
          out += "Btn" + std::to_string(item.value);
          break;
        default:
          out += "?" + std::to_string(item.kind);
          break;
      }
    }
    return out;
  }

  std::vector<std::string> Messages() const { return platform.Messages(); }
};

}  // namespace qm::test
