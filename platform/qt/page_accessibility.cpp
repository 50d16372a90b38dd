/*
 * Turns the items of a page into plain strings for assistive technology and hands them to a Qt
 * widget. ReadPage walks the items and calls back a SpokenReading, which builds up the spoken
 * text; the heading and the prompt of an answer box come from loops of their own over the same
 * items. Book text is converted from cp1252 on the way. Nothing is kept between calls, so the
 * strings describe the page as the reader has it at that moment.
 */
#include "platform/qt/page_accessibility.h"

#include <QAccessible>
#include <QWidget>

#include "display/page_reading.h"
#include "platform/qt/cp1252.h"

namespace qm::qt {

namespace {

constexpr const char* kAnswerBox = "[answer]";

QString TextOf(const DisplayItem& item) { return FromCp1252(item.text ? item.text : ""); }

QString TextOf(std::string_view cp1252) {
  QString text;
  FromCp1252(cp1252.data(), static_cast<int>(cp1252.size()), &text);
  return text;
}

// Repeated calls add no blank lines: "Yes [answer] " becomes "Yes [answer]" with one newline, and
// a second call, or a call on empty text, changes nothing.
void EndLine(QString* text) {
  while (text->endsWith(QLatin1Char(' '))) text->chop(1);
  if (!text->isEmpty() && !text->endsWith(QLatin1Char('\n'))) text->append(QLatin1Char('\n'));
}

}  // namespace

QString PageHeading(const ReaderEvents& reader) {
  for (const DisplayItem& item : reader.PageItems()) {
    if (item.kind == ItemHeading) return TextOf(item).trimmed();
  }
  return {};
}

QString ButtonName(const ReaderEvents& reader, int buttonIndex, const PictureDescriber& describe) {
  // An index past the page's controls gives an empty name and does not reach Control().
  if (buttonIndex < 0 || buttonIndex >= reader.ControlCount()) return {};
  const PageControl control = reader.Control(buttonIndex);
  // A bitmap decides over the caption: without a describer the name stays empty.
  if (control.bitmap != 0) return describe ? describe(control.bitmap) : QString();
  return FromCp1252(control.caption).trimmed();
}

QString PageReadingText(const ReaderEvents& reader, const PictureDescriber& describe) {
  // Lines as a screen reader speaks them: headings and pictures on lines of their own,
  // controls in brackets.
  class SpokenReading : public PageReading {
   public:
    SpokenReading(const ReaderEvents& reader, const PictureDescriber& describe)
        : reader_(reader), describe_(describe) {}
    void Text(std::string_view cp1252, bool) override { text += TextOf(cp1252); }
    void Heading(std::string_view cp1252) override {
      EndLine(&text);
      text += TextOf(cp1252).trimmed();
      EndLine(&text);
    }
    void LineBreak() override { EndLine(&text); }
    void ParagraphBreak() override { EndLine(&text); }
    void Tab() override { text += QLatin1Char(' '); }
    void Picture(uint16_t resourceId, bool) override {
      // A picture is a line of its own, never in the middle of a sentence.
      const QString description = describe_ ? describe_(resourceId) : QString();
      // Returns before the line is ended, or an undescribed picture would break the sentence
      // around it.
      if (description.isEmpty()) return;
      EndLine(&text);
      text += QLatin1Char('[') + description + QLatin1Char(']');
      EndLine(&text);
    }
    void Button(int index) override {
      const QString name = ButtonName(reader_, index, describe_);
      if (!name.isEmpty()) text += QLatin1Char('[') + name + QStringLiteral("] ");
    }
    void EditBox(int) override { text += QString::fromLatin1(kAnswerBox) + QLatin1Char(' '); }
    QString text;

   private:
    const ReaderEvents& reader_;
    const PictureDescriber& describe_;
  };
  SpokenReading reading(reader, describe);
  ReadPage(reader.PageItems(), reading);
  EndLine(&reading.text);
  return reading.text.trimmed();
}

QString EditBoxPrompt(const ReaderEvents& reader, int editIndex) {
  // The text of the last line or paragraph that has text: a break just before the box (the
  // question above it) keeps it.
  QString before;
  bool broken = false;
  for (const DisplayItem& item : reader.PageItems()) {
    if (item.kind == ItemEditBox && item.value == editIndex) break;
    if (item.kind == ItemText) {
      // The clearing waits for the next text: "Intro", break, "Name?", break, box gives "Name?",
      // since no text follows the last break.
      if (broken) before.clear();
      broken = false;
      before += TextOf(item);
    } else if (item.kind == ItemLineBreak || item.kind == ItemParagraphBreak) {
      broken = true;
    } else if (item.kind == ItemHeading) {
      before.clear();
    }
  }
  return before.simplified();
}

void AnnouncePage(QWidget* page, const QString& title, const QString& heading,
                  const QString& text) {
  const QString name = heading.isEmpty() ? title : title + QStringLiteral(": ") + heading;
  page->setAccessibleName(name);
  page->setAccessibleDescription(text);
  // The events go out after both properties are set, because a client reads the new values when it
  // hears of the change.
  QAccessibleEvent named(page, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&named);
  QAccessibleEvent described(page, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&described);
  // The page takes the focus event, so a screen reader speaks the new name at once.
  if (page->hasFocus()) {
    QAccessibleEvent focused(page, QAccessible::Focus);
    QAccessible::updateAccessibility(&focused);
  }
}

}  // namespace qm::qt
