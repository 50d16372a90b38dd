// bookc render: builds one page of a book with the real reader core and prints it as JSON.
#include <cstdio>
#include <memory>
#include <string>

#include "tools/bookc/commands.h"
#include "tools/bookc/json.h"
#include "tools/bookc/preview.h"

namespace bookc {

namespace {

int Render(const PreviewOptions& options) {
  std::string error;
  Preview preview(options);
  if (!preview.Load(&error)) {
    std::fprintf(stderr, "bookc render: %s\n", error.c_str());
    return kExitFailure;
  }
  preview.BuildPage();
  std::string out;
  PrintPage(preview, &out);
  if (options.hasChoose) {
    int paragraph = 0;
    int mode = 0;
    if (preview.Choose(&paragraph, &mode)) {
      // What the choice itself raised (messages, sounds) comes after the page.
      AppendJsonLine(&out, {{"type", "goto"}, {"paragraph", paragraph}, {"mode", mode}});
    } else {
      AppendJsonLine(&out, {{"type", "goto"}, {"paragraph", nullptr}});
    }
  }
  preview.PrintChanges(&out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return kExitOk;
}

}  // namespace

void AddRenderCommand(CLI::App* program, CommandRun* run) {
  CLI::App* command =
      program->add_subcommand("render", "a page built by the reader core, as JSON lines");
  const auto options = std::make_shared<PreviewOptions>();
  AddPreviewOptions(command, options.get());
  command->callback([=] { *run = [=] { return Render(*options); }; });
}

}  // namespace bookc
