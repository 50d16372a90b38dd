// The page script over the linked-in book: any markup with any variable state is built and
// painted, every hotword it defines is activated with the same typed answer, and the page the
// last one leads to is built and painted with the state they left.
//
// Input: markup NUL answer NUL variable-bytes. The markup (Windows-1252) is cut to the page
// text limit, the answer to the answer box; the variable bytes are flag and state of
// variables 0, 1, ... as far as they go (the book's values for the rest).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "shell/reader_internals.h"

using qm::internal::Inside;

namespace {

struct Input {
  const char* markup = "";
  size_t markupLength = 0;
  const char* answer = "";
  size_t answerLength = 0;
  const uint8_t* variables = nullptr;
  size_t variableBytes = 0;
};

// The part of [*data, end) before the next NUL; *data moves past the NUL.
size_t TakeField(const uint8_t** data, const uint8_t* end) {
  const auto* nul = static_cast<const uint8_t*>(std::memchr(*data, 0, end - *data));
  const size_t length = (nul ? nul : end) - *data;
  *data += length + (nul ? 1 : 0);
  return length;
}

Input Split(const uint8_t* data, size_t size) {
  const uint8_t* end = data + size;
  Input in;
  in.markup = reinterpret_cast<const char*>(data);
  in.markupLength = TakeField(&data, end);
  in.answer = reinterpret_cast<const char*>(data);
  in.answerLength = TakeField(&data, end);
  in.variables = data;
  in.variableBytes = end - data;
  return in;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qm::HeadlessPlatform* platform = [] {
    auto* p = new qm::HeadlessPlatform;
    p->recording = false;
    qm::fuzz::KnowBitmaps(qm::QuenmoorBook(), p);
    return p;
  }();
  qm::fuzz::ResetPlatform(platform);
  const Input in = Split(data, size);
  auto reader = qm::fuzz::WindowedReader(qm::QuenmoorBook(), platform);
  qm::Reader& r = *reader;
  Inside(r).nav.SpecialPage = qm::special::kNone;
  Inside(r).bookState.ProgressRecord[qm::progress::kSoundOn] = 1;
  for (size_t i = 0; i + 1 < in.variableBytes && i / 2 < qm::kMaxVariables; i += 2) {
    Inside(r).bookState.variables[i / 2].flag = in.variables[i];
    Inside(r).bookState.variables[i / 2].state = in.variables[i + 1];
  }
  char answer[qm::kAnswerTextSize] = {};
  std::memcpy(answer, in.answer,
              in.answerLength < sizeof answer - 1 ? in.answerLength : sizeof answer - 1);

  // The page built and painted as a rebuild does it.
  Inside(r).ClearPage();
  const size_t length = in.markupLength < qm::kPageTextLimit ? in.markupLength : qm::kPageTextLimit;
  std::memcpy(Inside(r).shell.PageText, in.markup, length);
  Inside(r).shell.PageText[length] = '\0';
  Inside(r).shell.building = true;
  Inside(r).pageScript.RunPageScript(Inside(r).shell.PageText);
  Inside(r).shell.building = false;
  Inside(r).nav.RebuildPending = false;
  Inside(r).PaintPage();

  // Every hotword acts on the same page: without the synchronous paint a move does not
  // rebuild it.
  platform->Attach(nullptr);
  const int hotwords = Inside(r).script.hotwordCount;
  for (int i = 0; i < hotwords && i < qm::kMaxHotwords; ++i) {
    Inside(r).pageScript.ActivateHotword(Inside(r).script.HotwordTable[i].controlId, answer);
  }
  platform->Attach(&r);
  Inside(r).nav.RebuildPending = true;
  r.OnPaint();
  return 0;
}
