// A page build allocates nothing: every table it fills has a fixed size.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "shell/reader_internals.h"
#include "tests/support/engine_fixture.h"

using qm::internal::Inside;

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// GCC cannot see that the replaced new below is malloc: its pairing warning is a false alarm.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// This program replaces every form of the global allocation functions, so counting stays
// consistent with the library's own allocations.
void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace qm::test {
namespace {

// Controls are only counted, so the platform itself allocates nothing either.
class CountingPlatform : public HeadlessPlatform {
 public:
  ControlHandle CreateControl(ControlKind, int, const char*, const Rect&, int) override {
    return ++created;
  }
  void DestroyControl(ControlHandle) override {}
  int created = 0;
};

TEST(AllocationTest, BuildingABusyPageAllocatesNothing) {
  std::string page = "<H>A busy page <l %5><J><F>";
  for (int i = 0; i < 12; ++i) {
    page += "Some text <B>bold<D> and <O (%5 = 0) & (X %6) >{shown}<E>{other} more words here. ";
    page += "<l %37><l %11><V 3><W 1><T><U><P><R %5 1><N %7><r %8 -1 \"Up\" 4>";
    page += "<L \"Luck\" (8) 3 4><d \"Odds\" (30) 3 (30) 4 5><S (red) 3 (blue) 4 5>";
  }
  page += "<G>";
  TestBook testBook;
  testBook.Paragraph(2, page);
  const Book& book = testBook.book();
  CountingPlatform platform;
  platform.recording = false;
  platform.bitmaps[1703] = Size{40, 40};
  Reader reader(book, platform);
  Inside(reader).layout.averageCharWidth = 7;
  Inside(reader).layout.fontLineHeight = 16;
  Inside(reader).pageScript.SeedRandom(1);

  counting = true;
  for (int pass = 0; pass < 3; ++pass) {
    Inside(reader).page.DestroyPageControls();
    Inside(reader).page.ClearDisplayList();
    Inside(reader).story.GetParagraphText(2, Inside(reader).shell.PageText);
    Inside(reader).pageScript.RunPageScript(Inside(reader).shell.PageText);
  }
  counting = false;
  EXPECT_GT(Inside(reader).display.itemCount, 100);
  EXPECT_EQ(allocations.load(), 0);
}

}  // namespace
}  // namespace qm::test
