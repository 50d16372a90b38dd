// platform/qt: what assistive technology (Orca or any AT-SPI client) is told about a page:
// its text in reading order, the names of its controls and the page turn itself.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "shell/reader_events.h"

class QWidget;

namespace qm::qt {

// The description of a picture by its bitmap resource id ("" when the book has none).
using PictureDescriber = std::function<QString(uint16_t resourceId)>;

// The page as one text: headings and paragraphs in order, pictures as their descriptions on
// lines of their own, buttons as their captions in brackets, answer boxes as "[answer]".
QString PageReadingText(const ReaderEvents& reader, const PictureDescriber& describe);
// The page's heading, or "" when it has none.
QString PageHeading(const ReaderEvents& reader);
// A page button's name: its caption, or its picture's description.
QString ButtonName(const ReaderEvents& reader, int buttonIndex, const PictureDescriber& describe);
// What the page asks for in an answer box: the last line or paragraph of text before it.
QString EditBoxPrompt(const ReaderEvents& reader, int editIndex);

// Gives the page area its name (the window title and the heading) and its text, and tells
// assistive technology that a new page is shown.
void AnnouncePage(QWidget* page, const QString& title, const QString& heading, const QString& text);

}  // namespace qm::qt
