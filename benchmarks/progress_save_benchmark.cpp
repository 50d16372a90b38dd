// The save made after every story move: the record composed from the live tables and the
// file replaced whole (a new file written, flushed to disk, renamed over the old one, the
// directory flushed), in a temporary directory of the machine's usual file system. A save
// whose record did not change writes nothing; that case is measured too.
#include <benchmark/benchmark.h>
#include <stdlib.h>  // mkdtemp

#include <filesystem>
#include <string>

#include "platform/headless/headless_platform.h"
#include "shell/reader.h"
#include "shell/reader_internals.h"

using qm::internal::Inside;

namespace {

struct SavingReader {
  std::string directory;
  qm::HeadlessPlatform platform;
  qm::Reader reader{qm::QuenmoorBook(), platform};

  SavingReader() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "qm-save-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) directory = pattern;
    platform.recording = false;
    platform.directory = directory;
    Inside(reader).bookState.progressLock = platform.LockProgress(qm::kProgressLockFileName);
  }
  ~SavingReader() {
    platform.UnlockProgress(Inside(reader).bookState.progressLock);
    std::error_code error;
    std::filesystem::remove_all(directory, error);
  }
};

void BM_SaveAfterAStoryMove(benchmark::State& state) {
  SavingReader s;
  uint8_t value = 0;
  for (auto _ : state) {
    Inside(s.reader).bookState.variables[0].flag = ++value;  // a move always changes something
    benchmark::DoNotOptimize(Inside(s.reader).WriteProgress());
  }
}
BENCHMARK(BM_SaveAfterAStoryMove)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveOfAnUnchangedRecord(benchmark::State& state) {
  SavingReader s;
  Inside(s.reader).WriteProgress();
  for (auto _ : state) benchmark::DoNotOptimize(Inside(s.reader).WriteProgress());
}
BENCHMARK(BM_SaveOfAnUnchangedRecord)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
