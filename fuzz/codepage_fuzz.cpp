// The code-page conversions: the book compiler's UTF-8 to Windows-1252 and back, and the
// front ends' pair. Every round trip that is meant to be lossless must be.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/cp1252.h"
#include "tools/bookc/cp1252.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Windows-1252 to UTF-8 and back keeps every byte.
  Require(qm::cp1252::FromUtf8(qm::cp1252::ToUtf8(bytes)) == bytes);

  // The same bytes read as UTF-8: whatever the compiler accepts comes back unchanged, and
  // the front ends' pair agrees with it on text the compiler accepts.
  std::string cp1252;
  std::string problem;
  if (bookc::Utf8ToWindows1252(bytes, &cp1252, &problem)) {
    Require(bookc::Windows1252ToUtf8(cp1252) == bytes);
    Require(qm::cp1252::FromUtf8(bytes) == cp1252);
    Require(qm::cp1252::ToUtf8(cp1252) == bytes);
  } else {
    Require(!problem.empty());
  }
  // Any input converts without a crash.
  (void)qm::cp1252::FromUtf8(bytes);
  (void)bookc::Windows1252ToUtf8(bytes);
  return 0;
}
