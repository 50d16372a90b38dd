// The family name the Windows reader gives GDI for its embedded page fonts, read from the
// fonts' own name tables, and the parser's bounds on damaged data.
#include "platform/win32/font_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qm::win32 {
namespace {

std::vector<uint8_t> ReadFont(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string Family(const std::vector<uint8_t>& font, size_t capacity = 32) {
  std::vector<char> out(capacity, 'x');
  if (!FontFamilyName(font.data(), font.size(), out.data(), capacity)) return "<none>";
  return out.data();
}

TEST(FontNamesTest, EmbeddedPageFontsAreKnownByTheirFamilyNames) {
  const std::vector<uint8_t> light = ReadFont(QM_FONT_LIGHT_FILE);
  const std::vector<uint8_t> bold = ReadFont(QM_FONT_BOLD_FILE);
  ASSERT_FALSE(light.empty());
  ASSERT_FALSE(bold.empty());
  // The light face is a family of its own for GDI; the bold one is the main family's.
  EXPECT_EQ(Family(light), "Open Sans Light");
  EXPECT_EQ(Family(bold), "Open Sans");
  // A short buffer gets a terminated prefix.
  EXPECT_EQ(Family(light, 5), "Open");
}

// Damaged fonts: cut short at every interesting length, or with offsets pointing outside.
TEST(FontNamesTest, DamagedFontsGiveNoNameAndStayInsideTheData) {
  const std::vector<uint8_t> font = ReadFont(QM_FONT_LIGHT_FILE);
  ASSERT_GT(font.size(), 1000u);
  for (size_t size : {size_t{0}, size_t{4}, size_t{11}, size_t{12}, size_t{100}, size_t{400}}) {
    // Copies of exactly that size, so that the sanitizers see any read beyond.
    std::vector<uint8_t> cut(font.begin(), font.begin() + static_cast<long>(size));
    EXPECT_EQ(Family(cut), "<none>") << "size " << size;
  }
  std::vector<uint8_t> manyTables = font;
  manyTables[4] = 0xff;  // a table count far beyond the data
  manyTables[5] = 0xff;
  EXPECT_EQ(Family(manyTables), "<none>");

  // The 'name' table record with its offset moved past the end.
  std::vector<uint8_t> badOffset = font;
  const size_t tables = static_cast<size_t>(font[4] << 8 | font[5]);
  for (size_t t = 0; t < tables; ++t) {
    uint8_t* record = badOffset.data() + 12 + 16 * t;
    if (std::memcmp(record, "name", 4) == 0) std::memset(record + 8, 0xff, 4);
  }
  EXPECT_EQ(Family(badOffset), "<none>");
  EXPECT_FALSE(FontFamilyName(nullptr, 0, nullptr, 0));
}

}  // namespace
}  // namespace qm::win32
