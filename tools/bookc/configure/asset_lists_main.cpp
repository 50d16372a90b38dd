// asset_lists BOOKDIR OUT.cmake: bookc's table loader and asset list on their own, so that the
// build's configure step can read the book's picture and sound tables before bookc is built
// (data/assets.cmake compiles it; a build that has a bookc runs `bookc assets` instead).
#include <cstdio>

#include "tools/bookc/asset_list.h"

int main(int argc, char** argv) {
  constexpr int kUsage = 2;
  if (argc != 3) {
    std::fprintf(stderr, "usage: asset_lists BOOKDIR OUT.cmake\n");
    return kUsage;
  }
  return bookc::WriteAssetList(argv[1], argv[2]) ? 0 : 1;
}
