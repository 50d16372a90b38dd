// bookc render: builds one page of a book with the real reader core and prints it as JSON.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/bookc/commands.h"
#include "tools/bookc/json.h"
#include "tools/bookc/preview.h"

namespace bookc {

int RunRenderCommand(int argc, char** argv) {
  PreviewOptions options;
  std::vector<std::string> rest;
  std::string error;
  if (!ParsePreviewOptions(argc, argv, 2, &options, &rest, &error) || !rest.empty()) {
    std::fprintf(stderr, "bookc render: %s\nusage: bookc render BOOKDIR [options]\n%s",
                 rest.empty() ? error.c_str() : ("unknown option " + rest.front()).c_str(),
                 PreviewOptionsHelp());
    return 2;
  }
  Preview preview(options);
  if (!preview.Load(&error)) {
    std::fprintf(stderr, "bookc render: %s\n", error.c_str());
    return 1;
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
  return 0;
}

}  // namespace bookc
