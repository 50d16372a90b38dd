// bookc layout: builds one page with the reader core, paints it completely on the headless
// platform and prints every drawing and page-control call of the paint as JSON lines.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "shell/reader_internals.h"
#include "tools/bookc/commands.h"
#include "tools/bookc/json.h"
#include "tools/bookc/preview.h"

using qm::internal::Inside;

namespace bookc {

namespace {

constexpr long kLargestOption = 100000;  // window sizes, metrics and scroll positions

constexpr const char* kPaintNotes =
    "The page is painted as the first paint after its rebuild (a page shown after another),\n"
    "with the extra repaint that paint asks for. With --scroll the page is painted once,\n"
    "scrolled, and the paint of the scroll is printed. With --choose the page the choice\n"
    "leads to is the one painted.";

// The window and metrics options, after those of every preview command.
void AddLayoutOptions(CLI::App* command, PreviewOptions* options) {
  const ParseValue<long> size = WholeNumber(1, kLargestOption);
  command
      ->add_option_function<std::vector<std::string>>(
          "--client",
          [options, size](const std::vector<std::string>& sizes) {
            constexpr size_t kPair = 2;
            if (sizes.size() % kPair != 0) throw CLI::ArgumentMismatch("--client", kPair, 1);
            // Given again, the last pair counts.
            long width = 0;
            long height = 0;
            std::string problem;
            size(sizes[sizes.size() - kPair], &width, &problem);
            size(sizes.back(), &height, &problem);
            options->clientWidth = static_cast<int>(width);
            options->clientHeight = static_cast<int>(height);
          },
          "the main window's client size (default " + std::to_string(options->clientWidth) + " " +
              std::to_string(options->clientHeight) + "); the page is the client area above " +
              "the " + std::to_string(qm::kToolbarHeight) + "-pixel toolbar")
      ->expected(2)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("W H")
      ->check(ValueCheck(size));
  AddNumberOption(command, "--scroll", &options->scrollY, 0, kLargestOption,
                  "scroll to position Y (as the scroll bar allows) before the paint");
  AddNumberOption(command, "--char-width", &options->charWidth, 0, kLargestOption,
                  "width of every character (default " + std::to_string(options->charWidth) + ")");
  AddNumberOption(command, "--line-height", &options->lineHeight, 1, kLargestOption,
                  "height of a text line (default " + std::to_string(options->lineHeight) + ")");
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
    AppendPassLine(&out, ++pass);
    Inside(r).PaintPage();
  }
  for (const qm::HeadlessOp& op : p.ops) {
    if (op.type == qm::HeadlessOp::Repaint) {
      AppendPassLine(&out, ++pass);
      continue;
    }
    const Json line = DumpLine(r, op);
    if (!line.is_null()) AppendJsonLine(&out, line);
  }
  AppendJsonLine(&out, {{"type", "page"}, {"height", Inside(r).scroll.lastPageHeight}});
  const qm::ScrollBarState& bar = Inside(r).scroll.bar;
  AppendJsonLine(&out,
                 {{"type", "scroll"}, {"max", bar.max}, {"page", bar.page}, {"pos", bar.pos}});
  return out;
}

int Layout(const PreviewOptions& options) {
  std::string error;
  Preview preview(options);
  if (!preview.Load(&error)) {
    std::fprintf(stderr, "bookc layout: %s\n", error.c_str());
    return kExitFailure;
  }
  BuildPage(preview);
  const std::string out = PaintAndDump(preview);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return kExitOk;
}

}  // namespace

void AddLayoutCommand(CLI::App* program, CommandRun* run) {
  CLI::App* command =
      program->add_subcommand("layout", "the complete paint of a page, as JSON lines");
  const auto options = std::make_shared<PreviewOptions>();
  AddPreviewOptions(command, options.get());
  AddLayoutOptions(command, options.get());
  command->footer(kPaintNotes);
  command->callback([=] { *run = [=] { return Layout(*options); }; });
}

}  // namespace bookc
