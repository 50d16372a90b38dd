// bookc layout: builds one page with the reader core, paints it completely on the headless
// platform and prints every drawing and page-control call of the paint as JSON lines.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/bookc/commands.h"
#include "tools/bookc/json.h"
#include "tools/bookc/preview.h"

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
  for (int i = 0; i < r.controls.editCount && i < qm::kMaxEditBoxes; ++i) {
    if (r.controls.editHandles[i] == handle) return {"edit", i};
  }
  for (int i = 0; i < r.controls.buttonCount && i < qm::kMaxButtons; ++i) {
    if (r.controls.buttonHandles[i] == handle) return {"button", i};
  }
  return {"none", -1};
}

// The edges of a rectangle, as fields of a line.
void AddBox(Json* line, const qm::Rect& rect) {
  (*line)["left"] = rect.left;
  (*line)["top"] = rect.top;
  (*line)["right"] = rect.right;
  (*line)["bottom"] = rect.bottom;
}

// The place and size of a bitmap or control, as fields of a line.
void AddPlace(Json* line, const qm::Rect& rect) {
  (*line)["x"] = rect.left;
  (*line)["y"] = rect.top;
  (*line)["width"] = rect.width();
  (*line)["height"] = rect.height();
}

void AddControl(Json* line, const qm::Reader& r, qm::ControlHandle handle) {
  const ControlRef ref = FindControl(r, handle);
  (*line)["control"] = ref.table;
  (*line)["index"] = ref.index;
}

// The JSON line of one recorded call of the paint; null for calls the dump leaves out.
Json DumpLine(const qm::Reader& r, const qm::HeadlessOp& op) {
  Json line;
  switch (op.type) {
    case qm::HeadlessOp::DrawText:
      line["type"] = "text";
      AddBox(&line, op.rect);
      line["flags"] = op.flags;
      line["font"] = op.font == qm::PageFont::Bold ? "bold" : "normal";
      line["text"] = Windows1252Text(op.text);
      break;
    case qm::HeadlessOp::Invert:
      line["type"] = "invert";
      AddBox(&line, op.rect);
      break;
    case qm::HeadlessOp::Bitmap:
      line["type"] = "bitmap";
      line["id"] = op.id;
      AddPlace(&line, op.rect);
      break;
    case qm::HeadlessOp::MoveControl:
      line["type"] = "move";
      AddControl(&line, r, op.control);
      AddPlace(&line, op.rect);
      break;
    case qm::HeadlessOp::ShowControl:
      line["type"] = "show";
      AddControl(&line, r, op.control);
      line["visible"] = op.flag;
      break;
    case qm::HeadlessOp::FocusControl:
      line["type"] = "focus";
      line["index"] = FindControl(r, op.control).index;
      break;
    default:
      break;
  }
  return line;
}

void AppendPassLine(std::string* out, int number) {
  AppendJsonLine(out, {{"type", "pass"}, {"number", number}});
}

// Builds the page the options ask for, as a rebuild does, and leaves it unpainted.
void BuildPage(Preview& preview) {
  qm::Reader& r = preview.reader();
  r.SetPageHeight(preview.options().clientHeight);  // the window's size change
  preview.BuildPage();
  if (!preview.options().hasChoose) return;
  int paragraph = 0;
  int mode = 0;
  if (!preview.Choose(&paragraph, &mode) || !r.nav.RebuildPending) return;
  // The choice went to another page: rebuild it as the reader does (no opening pages).
  r.nav.SpecialPage = qm::special::kNone;
  r.RebuildPage();
}

// Paints completely (with the extra repaint when one is asked for) and returns the calls of
// the paint as JSON lines with a pass line before each paint.
std::string PaintAndDump(Preview& preview) {
  qm::Reader& r = preview.reader();
  qm::HeadlessPlatform& p = preview.platform();
  p.Attach(&r);
  // The previous page left its pass with a line of the font's height.
  r.layout.lineHeight = r.layout.fontLineHeight;
  std::string out;
  int pass = 0;
  bool scrolled = false;
  if (preview.options().scrollY > 0) {
    r.PaintPage();  // lays the page out, so the range allows the position
    p.ClearOps();
    const int32_t before = r.scroll.bar.pos;
    // The scroll repaints at once; its repaint call starts the first pass of the dump.
    r.ScrollPage(qm::kSbThumbTrack, preview.options().scrollY);
    scrolled = r.scroll.bar.pos != before;
  }
  if (!scrolled) {
    p.ClearOps();
    AppendPassLine(&out, ++pass);
    r.PaintPage();
  }
  for (const qm::HeadlessOp& op : p.ops) {
    if (op.type == qm::HeadlessOp::Repaint) {
      AppendPassLine(&out, ++pass);
      continue;
    }
    const Json line = DumpLine(r, op);
    if (!line.is_null()) AppendJsonLine(&out, line);
  }
  AppendJsonLine(&out, {{"type", "page"}, {"height", r.scroll.lastPageHeight}});
  const qm::ScrollBarState& bar = r.scroll.bar;
  AppendJsonLine(&out,
                 {{"type", "scroll"}, {"max", bar.max}, {"page", bar.page}, {"pos", bar.pos}});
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
