// fuzz: what the targets share: a headless reader over the linked-in book, set up as a started
// reader would be, without the progress file.
#pragma once

#include <memory>

#include "platform/headless/headless_platform.h"
#include "shell/reader.h"
#include "shell/reader_internals.h"

using qm::internal::Inside;

namespace qm::fuzz {

inline constexpr int kWindowWidth = 529;  // the main window on a 768-pixel screen
inline constexpr int kWindowHeight = 706;

// Bitmap sizes of the book's pictures and the toolbar, as the real resources have them.
inline void KnowBitmaps(const Book& book, HeadlessPlatform* platform) {
  for (const PictureEntry& picture : book.pictures) {
    platform->bitmaps[picture.resourceId] = Size{picture.width, picture.height};
  }
  for (uint16_t id = toolbar::kFirstBitmap; id <= toolbar::kLastBitmap; ++id) {
    platform->bitmaps[id] = Size{toolbar::kBitmapWidth, toolbar::kBitmapHeight};
  }
}

// Forgets what the previous input left in a platform that is used again.
inline void ResetPlatform(HeadlessPlatform* platform) {
  platform->Attach(nullptr);
  platform->ClearOps();
  platform->controls.clear();
  platform->postedScrolls.clear();
  platform->closePosted = false;
  platform->timerRunning = false;
  platform->windowCreated = false;
}

// A reader whose main window exists (fonts, toolbar, sizes), as after start-up.
inline std::unique_ptr<Reader> WindowedReader(const Book& book, HeadlessPlatform* platform) {
  auto reader = std::make_unique<Reader>(book, *platform);
  platform->Attach(reader.get());
  platform->CreateMainWindow(kWindowClassName, "", 20, 0, kWindowWidth, kWindowHeight);
  Inside(*reader).window.InitialClientRect = platform->ClientRect();
  return reader;
}

}  // namespace qm::fuzz
