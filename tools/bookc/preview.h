// The page previewer shared by `bookc render` and `bookc layout`: a reader over a book loaded
// from its sources, on the headless platform, set up by the common command-line options.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "shell/reader.h"
#include "tools/bookc/command_line.h"
#include "tools/bookc/packing.h"

namespace bookc {

struct PreviewOptions {
  std::string bookDir;
  int paragraph = qm::kFirstStoryParagraph;
  bool hasMarkup = false;
  std::string markup;                     // Windows-1252
  std::vector<std::pair<int, int>> sets;  // --set V=X
  std::vector<int> flags;                 // --flag V
  std::vector<int> restarts;              // --enable-restart K
  bool soundOff = false;
  bool hasSeed = false;
  uint32_t seed = 0;
  bool hasChoose = false;
  int choose = 0;
  std::string answer;  // Windows-1252
  // Window and metrics (used by the layout dump; the page build uses the metrics too).
  int clientWidth = 512;
  int clientHeight = 640;
  int scrollY = 0;
  int charWidth = 7;
  int lineHeight = 16;
};

// Adds BOOKDIR and the options every preview command accepts to the command.
void AddPreviewOptions(CLI::App* command, PreviewOptions* options);

class Preview {
 public:
  explicit Preview(PreviewOptions options);
  ~Preview();

  // Compiles the book from its sources and makes the reader. False with a message when the
  // book cannot be loaded.
  bool Load(std::string* error);

  // Builds the page as a rebuild does: the old page cleared (Reader::ClearPage), then the
  // paragraph's text (or the markup) run through the page script.
  // The presets are applied first (once).
  void BuildPage();

  // Chooses the control with --choose's id (and --answer's text) as a click or a submit
  // does. Returns false when no hotword has that id. *mode is the navigation mode.
  bool Choose(int* paragraph, int* mode);

  qm::Reader& reader() { return *reader_; }
  const qm::Reader& reader() const { return *reader_; }
  qm::HeadlessPlatform& platform() { return platform_; }
  const qm::HeadlessPlatform& platform() const { return platform_; }
  const qm::Book& book() const { return compiled_.book(); }
  const PreviewOptions& options() const { return options_; }

  // The variables and restart points whose bytes differ from when the page build started.
  void PrintChanges(std::string* out) const;

 private:
  PreviewOptions options_;
  CompiledBook compiled_;
  qm::HeadlessPlatform platform_;
  std::unique_ptr<qm::Reader> reader_;
  qm::VariableBytes variablesBefore_[qm::kMaxVariables] = {};
  qm::RestartPoint restartsBefore_[qm::kMaxRestartPoints] = {};
  bool presetsApplied_ = false;
};

// One JSON line per display item, hotword, created control, message box, sound and
// Next/Prev target, in the formats of `bookc render`.
void PrintPage(const Preview& preview, std::string* out);

}  // namespace bookc
