#include "tools/bookc/preview.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/reader_internals.h"
#include "tools/bookc/cp1252.h"

using qm::internal::Inside;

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
    case qm::ControlKind::PictureButton:
      return "picture";
    default:
      return "button";
  }
}

void Line(std::string* out, const std::string& json) {
  out->append(json);
  out->push_back('\n');
}

std::string Num(long value) { return std::to_string(value); }

}  // namespace

std::string JsonString(std::string_view text) { return JsonUtf8String(Windows1252ToUtf8(text)); }

std::string JsonUtf8String(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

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
  Inside(r).bookState.ProgressRecord[qm::progress::kSoundOn] = 1;
  Inside(r).window.InitialClientRect = qm::Rect{0, 0, options_.clientWidth, options_.clientHeight};
  Inside(r).window.PageRect =
      qm::Rect{0, 0, options_.clientWidth, options_.clientHeight - qm::kToolbarHeight};
  Inside(r).layout.rightLimit = options_.clientWidth - qm::kRightMargin;
  return true;
}

void Preview::BuildPage() {
  qm::Reader& r = *reader_;
  if (!presetsApplied_) {
    presetsApplied_ = true;
    for (const auto& [v, x] : options_.sets) Inside(r).story.SetVariableValue(v, x);
    for (int v : options_.flags) {
      if (Inside(r).story.ValidVariable(v)) Inside(r).bookState.variables[v].flag = 1;
    }
    for (int k : options_.restarts) {
      if (Inside(r).story.ValidRestartPoint(k)) Inside(r).bookState.restartPoints[k].enabled = 1;
    }
    if (options_.soundOff) Inside(r).bookState.ProgressRecord[qm::progress::kSoundOn] = 0;
    if (options_.hasSeed) Inside(r).pageScript.SeedRandom(options_.seed);
  }
  std::memcpy(variablesBefore_, Inside(r).bookState.variables, sizeof variablesBefore_);
  std::memcpy(restartsBefore_, Inside(r).bookState.restartPoints, sizeof restartsBefore_);

  Inside(r).ClearPage();
  Inside(r).nav.CurrentParagraph = static_cast<int16_t>(options_.paragraph);
  char* text = Inside(r).shell.PageText;
  if (options_.hasMarkup) {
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

bool Preview::Choose(int* paragraph, int* mode) {
  qm::Reader& r = *reader_;
  const qm::Hotword* chosen =
      Inside(r).pageScript.FindHotword(static_cast<int16_t>(options_.choose));
  if (chosen == nullptr) return false;
  *mode = chosen->kind == 'g' ? 2 : (chosen->kind == 'm' || chosen->kind == 'u') ? 1 : 0;
  Inside(r).pageScript.ActivateHotword(static_cast<int16_t>(options_.choose),
                                       options_.answer.c_str());
  *paragraph = Inside(r).nav.CurrentParagraph;
  return true;
}

void Preview::PrintChanges(std::string* out) const {
  const qm::Reader& r = *reader_;
  for (int i = 0; i < qm::kMaxVariables; ++i) {
    const qm::VariableBytes& now = Inside(r).bookState.variables[i];
    if (now.flag != variablesBefore_[i].flag || now.state != variablesBefore_[i].state) {
      Line(out, "{\"type\":\"variable\",\"number\":" + Num(i) + ",\"flag\":" + Num(now.flag) +
                    ",\"state\":" + Num(now.state) + "}");
    }
  }
  for (int k = 0; k < qm::kMaxRestartPoints; ++k) {
    const qm::RestartPoint& now = Inside(r).bookState.restartPoints[k];
    if (now.enabled != restartsBefore_[k].enabled ||
        now.paragraph != restartsBefore_[k].paragraph) {
      Line(out, "{\"type\":\"restart\",\"number\":" + Num(k) + ",\"enabled\":" + Num(now.enabled) +
                    ",\"paragraph\":" + Num(now.paragraph) + "}");
    }
  }
}

void PrintPage(const Preview& preview, std::string* out) {
  const qm::Reader& r = preview.reader();
  for (int i = 0; i < Inside(r).display.itemCount; ++i) {
    const qm::DisplayItem& item = Inside(r).display.items[i];
    std::string json = "{\"type\":\"item\",\"kind\":" + Num(item.kind);
    if (item.kind == qm::ItemText || item.kind == qm::ItemHeading) {
      json += ",\"text\":" + JsonString(item.text ? item.text : "");
    } else if (item.kind >= qm::ItemPicture && item.kind <= qm::ItemButton) {
      json += ",\"value\":" +
              Num(item.kind == qm::ItemPicture ? static_cast<uint16_t>(item.value) : item.value);
      if (item.kind == qm::ItemPicture) json += ",\"inline\":" + Num(item.inlineFlag);
    }
    Line(out, json + "}");
  }
  for (int i = 0; i < Inside(r).script.hotwordCount && i < qm::kMaxHotwords; ++i) {
    const qm::Hotword& h = Inside(r).script.HotwordTable[i];
    Line(out, "{\"type\":\"hotword\",\"kind\":" + JsonString(std::string(1, h.kind)) +
                  ",\"variable\":" + Num(h.variable) + ",\"value\":" + Num(h.value) +
                  ",\"threshold2\":" + Num(h.threshold2) + ",\"threshold3\":" + Num(h.threshold3) +
                  ",\"answer1\":" + JsonString(h.answer1) +
                  ",\"answer2\":" + JsonString(h.answer2) +
                  ",\"answer3\":" + JsonString(h.answer3) + ",\"controlId\":" + Num(h.controlId) +
                  ",\"target\":" + Num(h.target) + ",\"elseTarget\":" + Num(h.elseTarget) +
                  ",\"target2\":" + Num(h.target2) + ",\"target3\":" + Num(h.target3) + "}");
  }
  for (const qm::HeadlessOp& op : preview.platform().ops) {
    switch (op.type) {
      case qm::HeadlessOp::CreateControl: {
        std::string text = op.text;
        int bold = 0;
        // Page buttons carry no window text: their caption is in the button record.
        if (op.id >= qm::kPageButtonIdBase) {
          const int n = op.id - qm::kPageButtonIdBase;
          if (n < Inside(r).controls.buttonCount) {
            text = Inside(r).controls.buttons[n].text;
            bold = Inside(r).controls.buttons[n].bold;
          }
        }
        Line(out, std::string("{\"type\":\"control\",\"control\":\"") + ControlName(op.kind) +
                      "\",\"id\":" + Num(op.id) + ",\"text\":" + JsonString(text) +
                      ",\"width\":" + Num(op.rect.width()) +
                      ",\"height\":" + Num(op.rect.height()) + ",\"bold\":" + Num(bold) + "}");
        break;
      }
      case qm::HeadlessOp::Message:
      case qm::HeadlessOp::YesNo:
        Line(out, "{\"type\":\"error\",\"text\":" + JsonString(op.text) + "}");
        break;
      case qm::HeadlessOp::PlaySound:
        Line(out, "{\"type\":\"sound\",\"action\":\"play\",\"name\":" + JsonString(op.text) + "}");
        break;
      case qm::HeadlessOp::StopSound:
        Line(out, "{\"type\":\"sound\",\"action\":\"stop\"}");
        break;
      default:
        break;
    }
  }
  const auto target = [&](const char* type, const qm::NavigationTarget& t) {
    if (t.mode != qm::TargetKind::None) {
      Line(out, std::string("{\"type\":\"") + type + "\",\"mode\":" +
                    Num(static_cast<int>(t.mode)) + ",\"value\":" + Num(t.value) + "}");
    }
  };
  target("next", Inside(r).nav.NextTarget);
  target("prev", Inside(r).nav.PrevTarget);
}

}  // namespace bookc
