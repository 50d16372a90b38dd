#include "tools/bookc/preview.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/bookc/cp1252.h"
#include "tools/bookc/json.h"

namespace bookc {

namespace {

bool ParseInt(const char* text, int* value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (*end != '\0' || parsed < -32768 || parsed > 65535) return false;
  *value = static_cast<int>(parsed);
  return true;
}

bool ToCp1252(const char* utf8, std::string* out, std::string* error) {
  std::string problem;
  if (!Utf8ToWindows1252(utf8, out, &problem)) {
    *error = "text cannot be shown by the reader: " + problem;
    return false;
  }
  return true;
}

const char* ControlName(qm::ControlKind kind) {
  switch (kind) {
    case qm::ControlKind::EditBox:
      return "edit";
    case qm::ControlKind::CheckBox:
      return "checkbox";
    case qm::ControlKind::CommandButton:
      return "command";
    default:
      return "button";
  }
}

}  // namespace

const char* PreviewOptionsHelp() {
  return "  --paragraph N        the paragraph to build (default 2)\n"
         "  --markup TEXT        build TEXT as the page text of that paragraph\n"
         "  --set V=X            preset variable V's value to X\n"
         "  --flag V             preset variable V's flag\n"
         "  --enable-restart K   preset restart point K as recorded\n"
         "  --sound off          sounds off\n"
         "  --seed S             seed the random generator with S (0 to 4294967295)\n"
         "  --choose ID          after the build, choose the control with that id\n"
         "  --answer TEXT        the text typed into the edit box chosen with --choose\n";
}

bool ParsePreviewOptions(int argc, char** argv, int first, PreviewOptions* options,
                         std::vector<std::string>* rest, std::string* error) {
  if (first >= argc) {
    *error = "missing BOOKDIR";
    return false;
  }
  options->bookDir = argv[first];
  for (int i = first + 1; i < argc; ++i) {
    const std::string option = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    auto needValue = [&]() {
      if (value == nullptr) *error = option + " needs a value";
      return value != nullptr;
    };
    auto badValue = [&]() {
      *error = "bad value for " + option + ": " + value;
      return false;
    };
    if (option == "--paragraph") {
      if (!needValue()) return false;
      if (!ParseInt(value, &options->paragraph)) return badValue();
      ++i;
    } else if (option == "--markup") {
      if (!needValue() || !ToCp1252(value, &options->markup, error)) return false;
      options->hasMarkup = true;
      ++i;
    } else if (option == "--set") {
      if (!needValue()) return false;
      const char* equals = std::strchr(value, '=');
      int v = 0;
      int x = 0;
      if (!equals || !ParseInt(std::string(value, equals).c_str(), &v) ||
          !ParseInt(equals + 1, &x)) {
        return badValue();
      }
      options->sets.emplace_back(v, x);
      ++i;
    } else if (option == "--flag" || option == "--enable-restart") {
      if (!needValue()) return false;
      int number = 0;
      if (!ParseInt(value, &number)) return badValue();
      (option == "--flag" ? options->flags : options->restarts).push_back(number);
      ++i;
    } else if (option == "--sound") {
      if (!needValue()) return false;
      if (std::strcmp(value, "off") != 0 && std::strcmp(value, "on") != 0) return badValue();
      options->soundOff = std::strcmp(value, "off") == 0;
      ++i;
    } else if (option == "--seed") {
      if (!needValue()) return false;
      // 0 to 4294967295: a minus sign or more digits would wrap around silently.
      long seed = 0;
      if (!ParseInteger(value, &seed) || seed < 0 || seed > static_cast<long>(UINT32_MAX)) {
        return badValue();
      }
      options->seed = static_cast<uint32_t>(seed);
      options->hasSeed = true;
      ++i;
    } else if (option == "--choose") {
      if (!needValue()) return false;
      if (!ParseInt(value, &options->choose)) return badValue();
      options->hasChoose = true;
      ++i;
    } else if (option == "--answer") {
      if (!needValue() || !ToCp1252(value, &options->answer, error)) return false;
      ++i;
    } else {
      rest->push_back(option);
    }
  }
  return true;
}

Preview::Preview(PreviewOptions options) : options_(std::move(options)) {}

Preview::~Preview() = default;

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
  r.bookState.ProgressRecord[qm::progress::kSoundOn] = 1;
  r.shell.InitialClientRect = qm::Rect{0, 0, options_.clientWidth, options_.clientHeight};
  r.shell.PageRect =
      qm::Rect{0, 0, options_.clientWidth, options_.clientHeight - qm::kToolbarHeight};
  r.layout.rightLimit = options_.clientWidth - qm::kRightMargin;
  return true;
}

void Preview::BuildPage() {
  qm::Reader& r = *reader_;
  if (!presetsApplied_) {
    presetsApplied_ = true;
    for (const auto& [v, x] : options_.sets) r.SetVariableValue(v, x);
    for (int v : options_.flags) {
      if (r.ValidVariable(v)) r.bookState.variables[v].flag = 1;
    }
    for (int k : options_.restarts) {
      if (r.ValidRestartPoint(k)) r.bookState.restartPoints[k].enabled = 1;
    }
    if (options_.soundOff) r.bookState.ProgressRecord[qm::progress::kSoundOn] = 0;
    if (options_.hasSeed) r.SeedRandom(options_.seed);
  }
  std::memcpy(variablesBefore_, r.bookState.variables, sizeof variablesBefore_);
  std::memcpy(restartsBefore_, r.bookState.restartPoints, sizeof restartsBefore_);

  r.ClearPage();
  r.nav.CurrentParagraph = static_cast<int16_t>(options_.paragraph);
  char* text = r.bookState.PageText;
  if (options_.hasMarkup) {
    const size_t length = options_.markup.size() < static_cast<size_t>(qm::kPageTextLimit)
                              ? options_.markup.size()
                              : static_cast<size_t>(qm::kPageTextLimit);
    std::memcpy(text, options_.markup.data(), length);
    text[length] = '\0';
  } else {
    r.GetParagraphText(static_cast<int16_t>(options_.paragraph), text);
  }
  r.RunPageScript(text);
}

bool Preview::Choose(int* paragraph, int* mode) {
  qm::Reader& r = *reader_;
  const qm::Hotword* chosen = r.FindHotword(static_cast<int16_t>(options_.choose));
  if (chosen == nullptr) return false;
  *mode = chosen->kind == 'g' ? 2 : (chosen->kind == 'm' || chosen->kind == 'u') ? 1 : 0;
  r.ActivateHotword(static_cast<int16_t>(options_.choose), options_.answer.c_str());
  *paragraph = r.nav.CurrentParagraph;
  return true;
}

void Preview::PrintChanges(std::string* out) const {
  const qm::Reader& r = *reader_;
  for (int i = 0; i < qm::kMaxVariables; ++i) {
    const qm::VariableBytes& now = r.bookState.variables[i];
    if (now.flag != variablesBefore_[i].flag || now.state != variablesBefore_[i].state) {
      AppendJsonLine(
          out, {{"type", "variable"}, {"number", i}, {"flag", now.flag}, {"state", now.state}});
    }
  }
  for (int k = 0; k < qm::kMaxRestartPoints; ++k) {
    const qm::RestartPoint& now = r.bookState.restartPoints[k];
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
  for (int i = 0; i < r.display.itemCount; ++i) {
    const qm::DisplayItem& item = r.display.items[i];
    Json json = {{"type", "item"}, {"kind", item.kind}};
    if (item.kind == qm::ItemText || item.kind == qm::ItemHeading) {
      json["text"] = Windows1252Text(item.text ? item.text : "");
    } else if (item.kind >= qm::ItemPicture && item.kind <= qm::ItemButton) {
      // A picture's value is its resource id, unsigned.
      json["value"] = item.kind == qm::ItemPicture ? static_cast<uint16_t>(item.value) : item.value;
      if (item.kind == qm::ItemPicture) json["inline"] = item.inlineFlag;
    }
    AppendJsonLine(out, json);
  }
  for (int i = 0; i < r.script.hotwordCount && i < qm::kMaxHotwords; ++i) {
    const qm::Hotword& h = r.script.HotwordTable[i];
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
          const int n = op.id - qm::kPageButtonIdBase;
          if (n < r.controls.buttonCount) {
            text = r.controls.buttons[n].text;
            bold = r.controls.buttons[n].bold;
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
  const auto target = [&](const char* type, const qm::NavigationTarget& t) {
    if (t.mode != 0) AppendJsonLine(out, {{"type", type}, {"mode", t.mode}, {"value", t.value}});
  };
  target("next", r.nav.NextTarget);
  target("prev", r.nav.PrevTarget);
}

}  // namespace bookc
