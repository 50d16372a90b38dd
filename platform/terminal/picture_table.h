// platform/terminal: the one-line descriptions of the linked-in book's pictures, generated
// from the book sources' picture table at build time (picture_table_gen).
#pragma once

#include <cstdint>
#include <span>

namespace qm::terminal {

struct PictureDescription {
  uint16_t resourceId;
  const char* description;  // UTF-8
};

std::span<const PictureDescription> BookPictureDescriptions();

}  // namespace qm::terminal
