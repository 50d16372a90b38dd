/*
 * Compiles fixture books on demand, brings a session to its first story page, and builds and
 * decodes progress images for the shell tests. The number helpers use checked access, so an image
 * that is too short throws instead of reading past its end.
 */
#include "tests/shell/shell_test.h"

#include <map>
#include <memory>

#include "shell/reader_internals.h"
#include "tools/bookc/packing.h"

using qm::internal::Inside;

namespace qm::test {

const Book& FixtureBook(const std::string& name) {
  // The map owns the books until the process ends, so returned references stay valid while other
  // books are added.
  static std::map<std::string, std::unique_ptr<bookc::CompiledBook>> books;
  auto found = books.find(name);
  if (found == books.end()) {
    auto compiled = std::make_unique<bookc::CompiledBook>();
    std::vector<bookc::Diagnostic> diagnostics;
    const std::string directory = std::string(QM_SHELL_BOOKS) + "/" + name;
    if (!bookc::CompileBookDirectory(directory, compiled.get(), &diagnostics)) {
      // The failure does not stop the function: the book is cached anyway, and a later request for
      // that name does not compile it again.
      ADD_FAILURE() << "fixture book " << directory << " does not compile";
    }
    found = books.emplace(name, std::move(compiled)).first;
  }
  return found->second->book();
}

std::string FirstLine(const Session& session) {
  const std::string text = session.PageText();
  return text.substr(0, text.find('\n'));
}

void OpenFirstStoryPage(Session& session) {
  ASSERT_TRUE(session.Start());
  // One period for the title page and one for the book details.
  session.Wait(2 * kOpeningTimerMs);
  ASSERT_EQ(Inside(session.reader()).nav.SpecialPage, special::kNone)
      << "not on the book details page";
  session.Command(command::kNext);
}

int16_t Int16At(const std::vector<uint8_t>& bytes, int offset) {
  return static_cast<int16_t>(bytes.at(offset) | (bytes.at(offset + 1) << 8));
}

int32_t Int32At(const std::vector<uint8_t>& bytes, int offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes.at(offset + i);
  return static_cast<int32_t>(value);
}

void PutInt16(std::vector<uint8_t>& bytes, int offset, int16_t value) {
  bytes.at(offset) = static_cast<uint8_t>(value & 0xff);
  bytes.at(offset + 1) = static_cast<uint8_t>((static_cast<uint16_t>(value) >> 8) & 0xff);
}

void PutInt32(std::vector<uint8_t>& bytes, int offset, int32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes.at(offset + i) = static_cast<uint8_t>((static_cast<uint32_t>(value) >> (8 * i)) & 0xff);
  }
}

std::vector<uint8_t> ValidRecord(int16_t paragraph, uint8_t soundOn) {
  std::vector<uint8_t> bytes(kProgressRecordSize);
  // Gives 3, 10, 17 and so on, repeating only after 256 bytes. It must run before the real fields
  // are set, or it would overwrite them.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  PutInt16(bytes, progress::kParagraph, paragraph);
  bytes[progress::kSoundOn] = soundOn;
  PutInt32(bytes, progress::kMagic, kProgressMagic);
  return bytes;
}

}  // namespace qm::test
