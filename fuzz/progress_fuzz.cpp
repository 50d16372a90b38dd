// The progress file: any file is loaded, the first page built, and the record saved; a second
// reader loads that record and must find the same story (paragraph, variables, restart
// points, sound option) and, saving at once, write the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "shell/reader_internals.h"

using qm::internal::Inside;

namespace {

constexpr size_t kMaxFile = 2 * qm::kProgressRecordSize;

// A progress file in memory; the lock is always free.
class MemoryFilePlatform : public qm::HeadlessPlatform {
 public:
  bool exists = false;
  std::vector<uint8_t> file;

  qm::FileHandle LockProgress(const char*) override { return 1; }
  void UnlockProgress(qm::FileHandle) override {}
  int ReadProgress(const char*, void* buffer, int size) override {
    if (!exists) return qm::kFileAbsent;
    const size_t n = file.size() < static_cast<size_t>(size) ? file.size() : size;
    std::memcpy(buffer, file.data(), n);
    return static_cast<int>(n);
  }
  bool ReplaceProgress(const char*, const char*, const void* data, int size) override {
    // The bytes past the record stay, as on disk.
    if (file.size() < static_cast<size_t>(size)) file.resize(size);
    std::memcpy(file.data(), data, size);
    exists = true;
    return true;
  }
};

void Require(bool condition) {
  if (!condition) std::abort();
}

bool SameStory(const qm::Reader& saved, const qm::Reader& loaded) {
  const qm::BookState& a = Inside(saved).bookState;
  const qm::BookState& b = Inside(loaded).bookState;
  for (int k = 0; k < qm::kMaxRestartPoints; ++k) {
    if (a.restartPoints[k].enabled != b.restartPoints[k].enabled) return false;
  }
  return Inside(saved).nav.ReturnParagraph == Inside(loaded).nav.CurrentParagraph &&
         std::memcmp(a.variables, b.variables, sizeof a.variables) == 0 &&
         std::memcmp(a.snapshots, b.snapshots, sizeof a.snapshots) == 0 &&
         a.ProgressRecord[qm::progress::kSoundOn] == b.ProgressRecord[qm::progress::kSoundOn];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxFile) return -1;
  static MemoryFilePlatform* platform = [] {
    auto* p = new MemoryFilePlatform;
    p->recording = false;
    qm::fuzz::KnowBitmaps(qm::QuenmoorBook(), p);
    return p;
  }();
  qm::fuzz::ResetPlatform(platform);
  // The first byte says whether there is a file at all.
  platform->exists = size > 0 && (data[0] & 1) != 0;
  platform->file.assign(data + (size > 0 ? 1 : 0), data + size);

  auto first = std::make_unique<qm::Reader>(qm::QuenmoorBook(), *platform);
  platform->Attach(first.get());
  Require(first->StartUp());  // the first page is built and painted
  Require(first->ShutDown(0) == 0);
  const std::vector<uint8_t> saved = platform->file;
  Require(saved.size() >= static_cast<size_t>(qm::kProgressRecordSize));

  qm::fuzz::ResetPlatform(platform);
  auto second = std::make_unique<qm::Reader>(qm::QuenmoorBook(), *platform);
  Require(Inside(*second).OpenProgressFile());
  Inside(*second).LoadProgress(Inside(*second).bookState.progressCreated);
  Require(!Inside(*second).bookState.progressCreated);
  Require(SameStory(*first, *second));
  Inside(*second).nav.ReturnParagraph = Inside(*second).nav.CurrentParagraph;
  Require(Inside(*second).SaveProgress());
  Require(platform->file == saved);
  return 0;
}
