/*
 * Builds one page of a book with the real reader core on a headless platform and reports the
 * result as JSON lines. The command-line options fill a PreviewOptions; Load compiles the book and
 * sizes the platform from it, BuildPage applies the presets and runs the page script, and Choose
 * may then act on a control of that page. PrintPage and PrintChanges read the state those steps
 * leave in the reader and in the platform's list of operations. Load must have succeeded before
 * the other steps, because they dereference the reader it creates.
 */
#include "tools/bookc/preview.h"

#include <cstdint>
#include <cstring>

#include "shell/reader_internals.h"
#include "tools/bookc/book_source.h"
#include "tools/bookc/cp1252.h"
#include "tools/bookc/json.h"

using qm::internal::Inside;

namespace bookc {

namespace {

// The numbers of the preview options: paragraphs, variables, values and control ids.
constexpr long kLowestNumber = INT16_MIN;
// The range spans both signed and unsigned 16-bit numbers, so an id can be given in either form:
// where BuildPage and Choose cast to int16_t, 65535 and -1 become the same number.
constexpr long kHighestNumber = UINT16_MAX;

// V=X of --set.
bool ParseAssignment(const std::string& text, std::pair<int, int>* assignment,
                     std::string* problem) {
  const size_t equals = text.find('=');
  long v = 0;
  long x = 0;
  // The test for a missing '=' has to come first. For "12", npos + 1 wraps to 0, so both
  // substrings would be "12" and the text would pass as 12=12. The message set here replaces the
  // one from WholeNumber, so the user sees the whole assignment.
  if (equals == std::string::npos ||
      !WholeNumber(kLowestNumber, kHighestNumber)(text.substr(0, equals), &v, problem) ||
      !WholeNumber(kLowestNumber, kHighestNumber)(text.substr(equals + 1), &x, problem)) {
    *problem = "bad value " + text + " (V=X)";
    return false;
  }
  *assignment = {static_cast<int>(v), static_cast<int>(x)};
  return true;
}

// A text the reader shows, from the command line's UTF-8 to Windows-1252.
bool ParseReaderText(const std::string& utf8, std::string* text, std::string* problem) {
  std::string why;
  if (Utf8ToWindows1252(utf8, text, &why)) return true;
  *problem = "text cannot be shown by the reader: " + why;
  return false;
}

// The stored value is true for "off", the reverse of what the option's name suggests. Any text
// other than the two words is refused.
bool ParseSound(const std::string& text, bool* off, std::string* problem) {
  *off = text == "off";
  if (*off || text == "on") return true;
  *problem = "bad value " + text + " (off or on)";
  return false;
}

// An option with a text the reader shows, kept in Windows-1252; given again, the last counts.
void AddReaderText(CLI::App* command, const std::string& name, std::string* text, bool* given,
                   const std::string& help) {
  // The given flag, where there is one, tells an empty text from an absent option: an empty
  // --markup builds an empty page instead of the book's own paragraph.
  AddValueOption<std::string>(
      command, name, "TEXT", ParseReaderText,
      [text, given](const std::string& converted) {
        *text = converted;
        if (given != nullptr) *given = true;
      },
      help)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

const char* ControlName(qm::ControlKind kind) {
  switch (kind) {
    case qm::ControlKind::EditBox:
      return "edit";
    case qm::ControlKind::CheckBox:
      return "checkbox";
    case qm::ControlKind::CommandButton:
      return "command";
    case qm::ControlKind::PictureButton:
      return "picture";
    default:
      return "button";
  }
}

}  // namespace

// The callbacks write through the options pointer when the command line is parsed, so the object
// must outlive the parsing. The default paragraph shown in the help is read now, at registration.
void AddPreviewOptions(CLI::App* command, PreviewOptions* options) {
  AddBookDirectory(command, &options->bookDir);
  AddNumberOption(command, "--paragraph", &options->paragraph, kLowestNumber, kHighestNumber,
                  "the paragraph to build (default " + std::to_string(options->paragraph) + ")");
  AddReaderText(command, "--markup", &options->markup, &options->hasMarkup,
                "build TEXT as the page text of that paragraph");
  // Assignments are collected in the order they are parsed, and BuildPage applies them in that
  // order.
  AddValueOption<std::pair<int, int>>(
      command, "--set", "V=X", ParseAssignment,
      [options](const std::pair<int, int>& assignment) { options->sets.push_back(assignment); },
      "preset variable V's value to X");
  AddNumberListOption(command, "--flag", &options->flags, kLowestNumber, kHighestNumber,
                      "preset variable V's flag");
  AddNumberListOption(command, "--enable-restart", &options->restarts, kLowestNumber,
                      kHighestNumber, "preset restart point K as recorded");
  AddValueOption<bool>(
      command, "--sound", "off|on", ParseSound,
      [options](const bool& off) { options->soundOff = off; }, "off: sounds off")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // hasSeed separates a seed of 0 from no seed; without it BuildPage leaves the generator alone.
  AddNumberOption(command, "--seed", &options->seed, 0, UINT32_MAX,
                  "seed the random generator with S", &options->hasSeed);
  AddNumberOption(command, "--choose", &options->choose, kLowestNumber, kHighestNumber,
                  "after the build, choose the control with that id", &options->hasChoose);
  AddReaderText(command, "--answer", &options->answer, nullptr,
                "the text typed into the edit box chosen with --choose");
}

Preview::Preview(PreviewOptions options) : options_(std::move(options)) {}

Preview::~Preview() = default;

// Returns false with the book's directory and the first diagnostic of error severity in *error;
// warnings before it are skipped. On that path no reader is created.
bool Preview::Load(std::string* error) {
  std::vector<Diagnostic> diagnostics;
  if (!CompileBookDirectory(options_.bookDir, &compiled_, &diagnostics)) {
    *error = "cannot load the book " + options_.bookDir;
    for (const Diagnostic& d : diagnostics) {
      if (d.severity == Severity::Error) {
        *error += "\n" + d.Format();
        break;
      }
    }
    return false;
  }
  // Font metrics, window size and bitmap sizes are in place before the reader is constructed on
  // this platform.
  platform_.charWidth = options_.charWidth;
  platform_.lineHeight = options_.lineHeight;
  platform_.defaultFont = qm::FontMetrics{options_.lineHeight, options_.charWidth};
  platform_.clientWidth = options_.clientWidth;
  platform_.clientHeight = options_.clientHeight;
  // Bitmaps measure as the picture table says; the toolbar's are 40 x 22.
  for (const qm::PictureEntry& picture : compiled_.book().pictures) {
    platform_.bitmaps[picture.resourceId] = qm::Size{picture.width, picture.height};
  }
  for (uint16_t id = qm::toolbar::kFirstBitmap; id <= qm::toolbar::kLastBitmap; ++id) {
    platform_.bitmaps[id] = qm::Size{qm::toolbar::kBitmapWidth, qm::toolbar::kBitmapHeight};
  }
  reader_ = std::make_unique<qm::Reader>(compiled_.book(), platform_);
  qm::Reader& r = *reader_;
  // Sound starts switched on; BuildPage clears this same entry when --sound off was given.
  Inside(r).bookState.ProgressRecord[qm::progress::kSoundOn] = 1;
  Inside(r).window.InitialClientRect = qm::Rect{0, 0, options_.clientWidth, options_.clientHeight};
  // The page area is the client area less the toolbar's height, while the right limit for layout
  // depends on the client width alone.
  Inside(r).window.PageRect =
      qm::Rect{0, 0, options_.clientWidth, options_.clientHeight - qm::kToolbarHeight};
  Inside(r).layout.rightLimit = options_.clientWidth - qm::kRightMargin;
  return true;
}

// Can be called again: the later call keeps the reader's variables and restart points, and takes a
// new baseline for PrintChanges.
void Preview::BuildPage() {
  qm::Reader& r = *reader_;
  // Presets go in once. Applying them again would undo what the earlier page or a choice changed,
  // and seeding again would restart the random sequence.
  if (!presetsApplied_) {
    presetsApplied_ = true;
    for (const auto& [v, x] : options_.sets) Inside(r).story.SetVariableValue(v, x);
    for (int v : options_.flags) {
      // The number may be anything from -32768 to 65535 and indexes the array directly, so an
      // invalid one is dropped without a message. Restart points below are treated alike.
      if (Inside(r).story.ValidVariable(v)) Inside(r).bookState.variables[v].flag = 1;
    }
    for (int k : options_.restarts) {
      if (Inside(r).story.ValidRestartPoint(k)) Inside(r).bookState.restartPoints[k].enabled = 1;
    }
    if (options_.soundOff) Inside(r).bookState.ProgressRecord[qm::progress::kSoundOn] = 0;
    if (options_.hasSeed) Inside(r).pageScript.SeedRandom(options_.seed);
  }
  // The copy is taken after the presets and before the script runs, so PrintChanges reports the
  // effects of the page and not the presets themselves.
  std::memcpy(variablesBefore_, Inside(r).bookState.variables, sizeof variablesBefore_);
  std::memcpy(restartsBefore_, Inside(r).bookState.restartPoints, sizeof restartsBefore_);

  Inside(r).ClearPage();
  Inside(r).nav.CurrentParagraph = static_cast<int16_t>(options_.paragraph);
  char* text = Inside(r).shell.PageText;
  if (options_.hasMarkup) {
    // Longer markup is cut to kPageTextLimit bytes. The terminator then lands at index
    // kPageTextLimit, so the buffer needs room for one byte beyond the limit.
    const size_t length = options_.markup.size() < static_cast<size_t>(qm::kPageTextLimit)
                              ? options_.markup.size()
                              : static_cast<size_t>(qm::kPageTextLimit);
    std::memcpy(text, options_.markup.data(), length);
    text[length] = '\0';
  } else {
    Inside(r).story.GetParagraphText(static_cast<int16_t>(options_.paragraph), text);
  }
  Inside(r).pageScript.RunPageScript(text);
}

// Needs a page from BuildPage. When no hotword has the chosen id it returns false and leaves both
// outputs untouched.
bool Preview::Choose(int* paragraph, int* mode) {
  qm::Reader& r = *reader_;
  const qm::Hotword* chosen =
      Inside(r).pageScript.FindHotword(static_cast<int16_t>(options_.choose));
  // The mode is taken from the hotword before it is activated, since activation may change the
  // record that chosen points to. Kind 'g' gives 2, 'm' and 'u' give 1, others 0. The paragraph is
  // read afterwards, to show where the choice led.
  if (chosen == nullptr) return false;
  *mode = chosen->kind == 'g' ? 2 : (chosen->kind == 'm' || chosen->kind == 'u') ? 1 : 0;
  Inside(r).pageScript.ActivateHotword(static_cast<int16_t>(options_.choose),
                                       options_.answer.c_str());
  *paragraph = Inside(r).nav.CurrentParagraph;
  return true;
}

// Compares end states with the copy from the last BuildPage, so a flag that went from 0 to 1 and
// back prints nothing. Called after Choose, it includes what the choice changed.
void Preview::PrintChanges(std::string* out) const {
  const qm::Reader& r = *reader_;
  for (int i = 0; i < qm::kMaxVariables; ++i) {
    const qm::VariableBytes& now = Inside(r).bookState.variables[i];
    if (now.flag != variablesBefore_[i].flag || now.state != variablesBefore_[i].state) {
      AppendJsonLine(
          out, {{"type", "variable"}, {"number", i}, {"flag", now.flag}, {"state", now.state}});
    }
  }
  for (int k = 0; k < qm::kMaxRestartPoints; ++k) {
    const qm::RestartPoint& now = Inside(r).bookState.restartPoints[k];
    if (now.enabled != restartsBefore_[k].enabled ||
        now.paragraph != restartsBefore_[k].paragraph) {
      AppendJsonLine(out, {{"type", "restart"},
                           {"number", k},
                           {"enabled", now.enabled},
                           {"paragraph", now.paragraph}});
    }
  }
}

void PrintPage(const Preview& preview, std::string* out) {
  const qm::Reader& r = preview.reader();
  for (int i = 0; i < Inside(r).display.itemCount; ++i) {
    const qm::DisplayItem& item = Inside(r).display.items[i];
    Json json = {{"type", "item"}, {"kind", item.kind}};
    // The second test relies on the enum placing the kinds with a value between ItemPicture and
    // ItemButton. Kinds outside both tests print their kind alone.
    if (item.kind == qm::ItemText || item.kind == qm::ItemHeading) {
      json["text"] = Windows1252Text(item.text ? item.text : "");
    } else if (item.kind >= qm::ItemPicture && item.kind <= qm::ItemButton) {
      // A picture's value is its resource id, unsigned.
      json["value"] = item.kind == qm::ItemPicture ? static_cast<uint16_t>(item.value) : item.value;
      if (item.kind == qm::ItemPicture) json["inline"] = item.inlineFlag;
    }
    AppendJsonLine(out, json);
  }
  // The second bound keeps the index inside HotwordTable whatever the count says.
  for (int i = 0; i < Inside(r).script.hotwordCount && i < qm::kMaxHotwords; ++i) {
    const qm::Hotword& h = Inside(r).script.HotwordTable[i];
    AppendJsonLine(out, {{"type", "hotword"},
                         {"kind", Windows1252Text(std::string(1, h.kind))},
                         {"variable", h.variable},
                         {"value", h.value},
                         {"threshold2", h.threshold2},
                         {"threshold3", h.threshold3},
                         {"answer1", Windows1252Text(h.answer1)},
                         {"answer2", Windows1252Text(h.answer2)},
                         {"answer3", Windows1252Text(h.answer3)},
                         {"controlId", h.controlId},
                         {"target", h.target},
                         {"elseTarget", h.elseTarget},
                         {"target2", h.target2},
                         {"target3", h.target3}});
  }
  for (const qm::HeadlessOp& op : preview.platform().ops) {
    switch (op.type) {
      case qm::HeadlessOp::CreateControl: {
        std::string text = op.text;
        int bold = 0;
        // Page buttons carry no window text: their caption is in the button record.
        if (op.id >= qm::kPageButtonIdBase) {
          // The id's offset from the base is the button's index: base + 2 reads buttons[2]. An
          // offset past the button count keeps the operation's own text and a bold of 0.
          const int n = op.id - qm::kPageButtonIdBase;
          if (n < Inside(r).controls.buttonCount) {
            text = Inside(r).controls.buttons[n].text;
            bold = Inside(r).controls.buttons[n].bold;
          }
        }
        AppendJsonLine(out, {{"type", "control"},
                             {"control", ControlName(op.kind)},
                             {"id", op.id},
                             {"text", Windows1252Text(text)},
                             {"width", op.rect.width()},
                             {"height", op.rect.height()},
                             {"bold", bold}});
        break;
      }
      // Yes/no questions are reported as errors too, with the same line as a plain message box.
      case qm::HeadlessOp::Message:
      case qm::HeadlessOp::YesNo:
        AppendJsonLine(out, {{"type", "error"}, {"text", Windows1252Text(op.text)}});
        break;
      case qm::HeadlessOp::PlaySound:
        AppendJsonLine(out,
                       {{"type", "sound"}, {"action", "play"}, {"name", Windows1252Text(op.text)}});
        break;
      case qm::HeadlessOp::StopSound:
        AppendJsonLine(out, {{"type", "sound"}, {"action", "stop"}});
        break;
      default:
        break;
    }
  }
  // A direction without a target prints no line, so a missing "next" or "prev" means that its mode
  // is None.
  const auto target = [&](const char* type, const qm::NavigationTarget& t) {
    if (t.mode != qm::TargetKind::None) {
      AppendJsonLine(out, {{"type", type}, {"mode", static_cast<int>(t.mode)}, {"value", t.value}});
    }
  };
  target("next", Inside(r).nav.NextTarget);
  target("prev", Inside(r).nav.PrevTarget);
}

}  // namespace bookc
