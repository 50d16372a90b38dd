// bookc layout: builds one page with the reader core, paints it completely on the headless
// platform and prints every drawing and page-control call of the paint as JSON lines.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/reader_internals.h"
#include "tools/bookc/commands.h"
#include "tools/bookc/preview.h"

using qm::internal::Inside;

namespace bookc {

namespace {

constexpr int kUsageStatus = 2;
constexpr int kLoadStatus = 1;
constexpr int kLargestOption = 100000;  // window sizes, metrics and scroll positions

const char* kLayoutHelp =
    "  --client W H         the main window's client size (default 512 640); the page is\n"
    "                       the client area above the 25-pixel toolbar\n"
    "  --scroll Y           scroll to position Y (as the scroll bar allows) before the paint\n"
    "  --char-width C       width of every character (default 7)\n"
    "  --line-height L      height of a text line (default 16)\n"
    "The page is painted as the first paint after its rebuild (a page shown after another),\n"
    "with the extra repaint that paint asks for. With --scroll the page is painted once,\n"
    "scrolled, and the paint of the scroll is printed. With --choose the page the choice\n"
    "leads to is the one painted.\n";

std::string Num(long value) { return std::to_string(value); }

bool ParseNumber(const std::string& text, int lowest, int* value) {
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || parsed < lowest || parsed > kLargestOption) return false;
  *value = static_cast<int>(parsed);
  return true;
}

// The options of this command among those the previewer left over.
bool ParseLayoutOptions(const std::vector<std::string>& rest, PreviewOptions* options,
                        std::string* error) {
  for (size_t i = 0; i < rest.size(); ++i) {
    const std::string& option = rest[i];
    const size_t values = option == "--client" ? 2 : 1;
    int* targets[2] = {nullptr, nullptr};
    int lowest = 1;
    if (option == "--client") {
      targets[0] = &options->clientWidth;
      targets[1] = &options->clientHeight;
    } else if (option == "--scroll") {
      targets[0] = &options->scrollY;
      lowest = 0;
    } else if (option == "--char-width") {
      targets[0] = &options->charWidth;
      lowest = 0;
    } else if (option == "--line-height") {
      targets[0] = &options->lineHeight;
    } else {
      *error = "unknown option " + option;
      return false;
    }
    if (i + values >= rest.size()) {
      *error = option + " needs " + Num(static_cast<long>(values)) + " value(s)";
      return false;
    }
    for (size_t v = 0; v < values; ++v) {
      if (!ParseNumber(rest[i + 1 + v], lowest, targets[v])) {
        *error = "bad value for " + option + ": " + rest[i + 1 + v];
        return false;
      }
    }
    i += values;
  }
  return true;
}

// A page control by its platform handle: its table and index in the reader.
struct ControlRef {
  const char* table;
  int index;
};

ControlRef FindControl(const qm::Reader& r, qm::ControlHandle handle) {
  for (int i = 0; i < Inside(r).controls.editCount && i < qm::kMaxEditBoxes; ++i) {
    if (Inside(r).controls.editHandles[i] == handle) return {"edit", i};
  }
  for (int i = 0; i < Inside(r).controls.buttonCount && i < qm::kMaxButtons; ++i) {
    if (Inside(r).controls.buttonHandles[i] == handle) return {"button", i};
  }
  return {"none", -1};
}

std::string Box(const qm::Rect& rect) {
  return ",\"left\":" + Num(rect.left) + ",\"top\":" + Num(rect.top) +
         ",\"right\":" + Num(rect.right) + ",\"bottom\":" + Num(rect.bottom);
}

std::string ControlFields(const qm::Reader& r, qm::ControlHandle handle) {
  const ControlRef ref = FindControl(r, handle);
  return std::string(",\"control\":\"") + ref.table + "\",\"index\":" + Num(ref.index);
}

// The JSON line of one recorded call of the paint, or "" for calls the dump leaves out.
std::string DumpLine(const qm::Reader& r, const qm::HeadlessOp& op) {
  switch (op.type) {
    case qm::HeadlessOp::DrawText:
      return "{\"type\":\"text\"" + Box(op.rect) + ",\"flags\":" + Num(op.flags) + ",\"font\":\"" +
             (op.font == qm::PageFont::Bold ? "bold" : "normal") +
             "\",\"text\":" + JsonString(op.text) + "}";
    case qm::HeadlessOp::Invert:
      return "{\"type\":\"invert\"" + Box(op.rect) + "}";
    case qm::HeadlessOp::Bitmap:
      return "{\"type\":\"bitmap\",\"id\":" + Num(op.id) + ",\"x\":" + Num(op.rect.left) +
             ",\"y\":" + Num(op.rect.top) + ",\"width\":" + Num(op.rect.width()) +
             ",\"height\":" + Num(op.rect.height()) + "}";
    case qm::HeadlessOp::MoveControl:
      return "{\"type\":\"move\"" + ControlFields(r, op.control) + ",\"x\":" + Num(op.rect.left) +
             ",\"y\":" + Num(op.rect.top) + ",\"width\":" + Num(op.rect.width()) +
             ",\"height\":" + Num(op.rect.height()) + "}";
    case qm::HeadlessOp::ShowControl:
      return "{\"type\":\"show\"" + ControlFields(r, op.control) +
             ",\"visible\":" + (op.flag ? "true" : "false") + "}";
    case qm::HeadlessOp::FocusControl:
      return "{\"type\":\"focus\",\"index\":" + Num(FindControl(r, op.control).index) + "}";
    default:
      return "";
  }
}

std::string PassLine(int number) { return "{\"type\":\"pass\",\"number\":" + Num(number) + "}\n"; }

// Builds the page the options ask for, as a rebuild does, and leaves it unpainted.
void BuildPage(Preview& preview) {
  qm::Reader& r = preview.reader();
  Inside(r).page.SetPageHeight(preview.options().clientHeight);  // the window's size change
  preview.BuildPage();
  if (!preview.options().hasChoose) return;
  int paragraph = 0;
  int mode = 0;
  if (!preview.Choose(&paragraph, &mode) || !Inside(r).nav.RebuildPending) return;
  // The choice went to another page: rebuild it as the reader does (no opening pages).
  Inside(r).nav.SpecialPage = qm::special::kNone;
  Inside(r).RebuildPage();
}

// Paints completely (with the extra repaint when one is asked for) and returns the calls of
// the paint as JSON lines with a pass line before each paint.
std::string PaintAndDump(Preview& preview) {
  qm::Reader& r = preview.reader();
  qm::HeadlessPlatform& p = preview.platform();
  p.Attach(&r);
  // The previous page left its pass with a line of the font's height.
  Inside(r).layout.lineHeight = Inside(r).layout.fontLineHeight;
  std::string out;
  int pass = 0;
  bool scrolled = false;
  if (preview.options().scrollY > 0) {
    Inside(r).PaintPage();  // lays the page out, so the range allows the position
    p.ClearOps();
    const int32_t before = Inside(r).scroll.bar.pos;
    // The scroll repaints at once; its repaint call starts the first pass of the dump.
    Inside(r).page.ScrollPage(qm::kSbThumbTrack, preview.options().scrollY);
    scrolled = Inside(r).scroll.bar.pos != before;
  }
  if (!scrolled) {
    p.ClearOps();
    out += PassLine(++pass);
    Inside(r).PaintPage();
  }
  for (const qm::HeadlessOp& op : p.ops) {
    if (op.type == qm::HeadlessOp::Repaint) {
      out += PassLine(++pass);
      continue;
    }
    const std::string line = DumpLine(r, op);
    if (!line.empty()) out += line + "\n";
  }
  out += "{\"type\":\"page\",\"height\":" + Num(Inside(r).scroll.lastPageHeight) + "}\n";
  const qm::ScrollBarState& bar = Inside(r).scroll.bar;
  out += "{\"type\":\"scroll\",\"max\":" + Num(bar.max) + ",\"page\":" + Num(bar.page) +
         ",\"pos\":" + Num(bar.pos) + "}\n";
  return out;
}

}  // namespace

int RunLayoutCommand(int argc, char** argv) {
  PreviewOptions options;
  std::vector<std::string> rest;
  std::string error;
  if (!ParsePreviewOptions(argc, argv, 2, &options, &rest, &error) ||
      !ParseLayoutOptions(rest, &options, &error)) {
    std::fprintf(stderr, "bookc layout: %s\nusage: bookc layout BOOKDIR [options]\n%s%s",
                 error.c_str(), PreviewOptionsHelp(), kLayoutHelp);
    return kUsageStatus;
  }
  Preview preview(options);
  if (!preview.Load(&error)) {
    std::fprintf(stderr, "bookc layout: %s\n", error.c_str());
    return kLoadStatus;
  }
  BuildPage(preview);
  const std::string out = PaintAndDump(preview);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace bookc
