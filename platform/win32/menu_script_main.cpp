// win32_menu_script NAME OUTPUT: writes the reader's menu as the resource script statement NAME
// into the file OUTPUT, which the program's resource script includes. A build machine program.
#include <cstdio>
#include <string>

#include "platform/win32/menu_script.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: win32_menu_script NAME OUTPUT\n");
    return 2;
  }
  const std::string script = qm::win32::MenuScript(argv[1], qm::menu::kTitle, qm::menu::kItems);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  const bool written = std::fwrite(script.data(), 1, script.size(), out) == script.size();
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "win32_menu_script: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
