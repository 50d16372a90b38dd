// platform/qt: the style the reader's controls are drawn in.
#pragma once

#include <QStyle>

namespace qm::qt {

// The Windows style, one look on every desktop: the page is drawn by the reader, the controls
// by this style. The menu bar's overflow button gets its picture only when it is first drawn
// (the menu fits the window, so it normally never is): making it at once would read image
// files through the image-format plugins, loading every one of them at start-up.
QStyle* CreateReaderStyle();

}  // namespace qm::qt
