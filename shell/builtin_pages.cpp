// The pages whose content is the reader's own: the opening pages, help, about, the sound
// option, and the information and instructions pages a book may leave without text.
#include <cstdio>
#include <cstring>

#include "quenmoor_version.h"
#include "shell/reader.h"

namespace qm {

namespace {

// Builds pages by appending text, pictures, breaks and buttons to the current page in reading
// order, so the order of the calls is the layout. Alignment and bold are switched on and off
// around the pieces they affect, and pages that centre something return to left alignment at their
// normal end. Most builders only add content, but the about and sound pages also set navigation
// state. The information page records its button ids in shell.InfoButtonIds, which
// OpenInformationDetail later searches to find the variable behind a press.
constexpr int16_t kLeft = 0;
constexpr int16_t kCentre = 1;
constexpr uint8_t kOwnLine = 0;  // AddPicture: the picture ends its line
constexpr uint8_t kInLine = 1;   // the picture stays in the line

constexpr const char* kVersionText = "v" QM_VERSION;  // the opening and about pages
constexpr const char* kSupportCodeA = "2.9.4";
constexpr int kSupportCodeB = 1769;
constexpr const char* kSupportCodeC = "3.55";
constexpr const char* kSupportCodeP = "1.10";
// Enough for two ints with a dot between them, which need at most 24 bytes with the terminator.
constexpr int kNumberTextSize = 32;

// Toolbar pictures explained on the help page.

constexpr const char* kSoundBoxText = "Sound";
constexpr int kSoundBoxWidthInChars = 14;
constexpr int kSoundBoxExtraHeight = 4;
constexpr const char* kNoButton = "Could not create button";
constexpr const char* kNoMemory = "No Memory";
constexpr const char* kOkCaption = "Ok";

constexpr const char* kCharacterName = "Character";
constexpr int kSideMove = 2;  // GoToParagraph: a side page, the story paragraph kept

// Lets a book leave out a detail: the label or sentence around it is still shown, with nothing in
// its place.
const char* OrEmpty(const char* text) { return text ? text : ""; }

void LineBreaks(Reader& reader, int count) {
  for (int i = 0; i < count; ++i) reader.AddLineBreak();
}

// The product family's word, its third letter in bold.
void FamilyWord(Reader& reader, bool plural) {
  reader.AddText("Vo");
  reader.BeginBold();
  reader.AddText("r");
  reader.EndBold();
  // Both forms end in a space, and texts that follow, such as "may contain", rely on it.
  reader.AddText(plural ? "lanes " : "lane ");
}

}  // namespace

// Centres the logo and the word below it. The last line is ended before the alignment goes back to
// left.
void Reader::BuildPresentsPage() {
  SetAlignment(kCentre);
  AddParagraphBreak();
  AddPicture(book_.info.logoPicture, kOwnLine);
  AddParagraphBreak();
  SetAlignment(kCentre);
  AddText("Presents");
  AddLineBreak();
  SetAlignment(kLeft);
}

void Reader::BuildTitlePage() {
  SetAlignment(kCentre);
  AddPicture(book_.info.titlePicture, kOwnLine);
  AddLineBreak();
  BeginBold();
  AddText(OrEmpty(book_.info.title));
  EndBold();
  AddLineBreak();
  SetAlignment(kLeft);
}

void Reader::BuildBookDetailsPage() {
  SetAlignment(kCentre);
  BeginBold();
  AddText(OrEmpty(book_.info.title));
  AddLineBreak();
  AddText(kVersionText);
  EndBold();
  AddLineBreak();
  SetAlignment(kLeft);
  // The values come from the loaded book, so the table is filled on each call. A further detail
  // needs only another row, and the rows appear in this order.
  const struct {
    const char* label;
    const char* value;
  } lines[] = {
      {" author: ", book_.info.author},
      {" contact: ", book_.info.contactAddress},
      {" support: ", book_.info.supportAddress},
      {"copyright: ", book_.info.rightsNotice},
  };
  for (const auto& line : lines) {
    AddText(line.label);
    AddText(OrEmpty(line.value));
    AddLineBreak();
  }
  AddText(OrEmpty(book_.info.closingLine));
  AddLineBreak();
}

// Sentences are cut into pieces that carry their own separating spaces, so an edit must keep the
// space at a cut or two words run together. The pictures are the toolbar's bitmaps, fetched by id
// and not from the book.
void Reader::BuildHelpPage() {
  AddText("The buttons below the Horizontal line ");
  AddText("at the bottom of the screen have the ");
  AddText("following actions. ");
  LineBreaks(*this, 2);
  AddPictureById(toolbar::kHelpBitmap);
  AddText("Displays this screen");
  AddLineBreak();
  AddPictureById(toolbar::kRestartBitmap);
  AddText("Goes to the RESTART screen. ");
  LineBreaks(*this, 2);
  AddText("The RESTART screen enables the ");
  AddText("reader to go back to an earlier ");
  AddText("screen. ");
  LineBreaks(*this, 2);
  AddPictureById(toolbar::kInfoBitmap);
  AddText("Goes to the Information Screen.");
  LineBreaks(*this, 2);
  AddPictureById(toolbar::kPrevBitmap);
  AddText("Goes to the previous Screen.");
  AddLineBreak();
  AddPictureById(toolbar::kNextBitmap);
  AddText("Goes to the next Screen.");
  AddLineBreak();
  AddPictureById(toolbar::kReturnBitmap);
  AddText("Returns to the screen in the ");
  AddText("main section.");
  LineBreaks(*this, 2);
  // "Above three" means the previous, next and return entries, so these have to stay together
  // directly before this text.
  AddText("The above three buttons only appear if ");
  AddText("the function is available.");
  LineBreaks(*this, 2);
  AddText("Further information can be found on ");
  AddText("the hints page selected from the menu.");
}

void Reader::BuildAboutPage() {
  SetAlignment(kCentre);
  AddPicture(book_.info.logoPicture, kOwnLine);
  AddLineBreak();
  BeginBold();
  AddText(OrEmpty(book_.info.webAddress));
  AddLineBreak();
  AddText(kVersionText);
  EndBold();
  AddLineBreak();
  SetAlignment(kLeft);
  AddLineBreak();

  AddText("For more information (FAQs) please visit our web site. ");
  AddText("If you have a query about \"");
  AddText(OrEmpty(book_.info.title));
  AddText("\" email ");
  AddText(OrEmpty(book_.info.supportAddress));
  AddText(" giving the title and the following alphanumerical code");
  LineBreaks(*this, 3);

  char number[kNumberTextSize];
  AddText("A ");
  AddText(kSupportCodeA);
  AddText("; B ");
  std::snprintf(number, sizeof number, "%d", kSupportCodeB);
  AddText(number);
  AddText("; C ");
  AddText(kSupportCodeC);
  AddText("; O ");
  // Starting at 0 gives the page defined numbers to print whatever OsVersion fills in.
  int major = 0;
  int minor = 0;
  platform_.OsVersion(&major, &minor);
  std::snprintf(number, sizeof number, "%d.%d", major, minor);
  AddText(number);
  AddText("; P ");
  AddText(kSupportCodeP);
  // Built in side mode, so Return is enabled on this page.
  nav.StoryMode = false;
}

void Reader::BuildSoundPage() {
  LineBreaks(*this, 3);
  SetAlignment(kCentre);

  // The box is made here, not by the page-control builders: it is a plain check box that is
  // shown at once. Its height follows the line height, which grows with it.
  const int n = controls.buttonCount;
  // The box needs a free slot in the button table. Without one the page ends here, before anything
  // is created and without SoundPageActive being set.
  if (n < 0 || n >= kMaxButtons) return;
  // Must come before height is read. With a line height of 16 the box is 20 high, and later lines
  // on the page use 20 as well.
  layout.lineHeight += kSoundBoxExtraHeight;
  const int width = kSoundBoxWidthInChars * layout.averageCharWidth;
  const int height = layout.lineHeight;
  const int x = shell.InitialClientRect.left;
  // cursorY counts from the top of the client area, while the control is placed in client
  // coordinates, so the top is added.
  const int y = shell.InitialClientRect.top + layout.cursorY;
  const ControlHandle box =
      platform_.CreateControl(ControlKind::CheckBox, command::kSoundCheckBox, kSoundBoxText,
                              Rect{x, y, x + width, y + height}, 0);
  layout.cursorY += height + 1;
  // Leaves before any table is written, so no record or display item ever refers to a control that
  // was not created.
  if (box == kNoControl) {
    platform_.ShowMessage(kNoButton, kNoMemory);
    platform_.PostClose();
    return;
  }
  platform_.ShowControl(box, true);

  // In the button table with a display item, the layout places it and the next rebuild
  // destroys it like any page button.
  ButtonRecord& record = controls.buttons[n];
  record.width = static_cast<int16_t>(width);
  record.height = static_cast<int16_t>(height);
  record.x = x;
  record.y = static_cast<int16_t>(y);
  // The caption was given to the control itself, so the record carries no text. Picture is -1
  // because 0 is a valid picture number.
  record.textLength = 0;
  record.text[0] = '\0';
  record.bold = 0;
  record.picture = -1;
  record.bitmap = 0;
  record.command = true;
  controls.buttonHandles[n] = box;
  // A full display list drops only the item. The box keeps its place in the button table.
  if (display.itemCount < kMaxDisplayItems) {
    DisplayItem& item = display.items[display.itemCount++];
    item = DisplayItem{};
    item.kind = ItemButton;
    item.value = static_cast<int16_t>(n);
  }
  // Shows the setting as currently stored, where any value but 0 counts as on.
  platform_.SetCheck(box, bookState.ProgressRecord[progress::kSoundOn] != 0);
  shell.SoundCheckBoxIndex = static_cast<int16_t>(n);
  // Raised before the Ok button is created below, so slot n already counts as taken.
  controls.buttonCount = static_cast<int16_t>(n + 1);

  LineBreaks(*this, 6);
  CreateButton(kOkCaption, command::kSoundOk);
  AddLineBreak();
  SetAlignment(kLeft);
  nav.SoundPageActive = true;
}

// Makes two passes over the variables: the first shows who the reader is, whatever that variable's
// flag, and the second lists the items held. Each button's id is stored under its variable's
// index.
void Reader::BuildInformationPage() {
  // Limited to kMaxVariables because the loops also index InfoButtonIds and bookState.variables.
  // Definitions beyond that are not shown.
  const int count = book_.variables.size() < static_cast<size_t>(kMaxVariables)
                        ? static_cast<int>(book_.variables.size())
                        : kMaxVariables;
  // Clears the whole array, including entries past count, so ids from an earlier build cannot
  // match a later press.
  for (int16_t& id : shell.InfoButtonIds) id = -1;

  int character = -1;
  for (int i = 0; i < count; ++i) {
    const char* name = book_.variables[static_cast<size_t>(i)].name;
    // The null test has to come first, as strcmp needs a string.
    if (name == nullptr || std::strcmp(name, kCharacterName) != 0) continue;
    AddText("You are : ");
    shell.InfoButtonIds[i] = CreateTextButton(OrEmpty(StateName(i)));
    AddLineBreak();
    character = i;
  }

  AddText("You have the following items");
  for (int i = 0; i < count; ++i) {
    // The character is left out even when its flag is 1. A second button for it would overwrite
    // the id stored in the first pass.
    if (bookState.variables[i].flag != 1 || i == character) continue;
    const VariableDefinition& def = book_.variables[static_cast<size_t>(i)];
    // The break comes before each item, which ends the heading line and leaves no empty line after
    // the last item.
    AddLineBreak();
    shell.InfoButtonIds[i] = CreateTextButton(OrEmpty(def.name));
    // A state outside the variable's list shows nothing after the item.
    if (def.kind == NamedStates) {
      if (const char* state = StateName(i)) {
        AddText(" : ");
        AddText(state);
      }
    } else if (def.kind == PictureStates) {
      const int picture = StatePicture(i);
      // A negative number means there is no picture for the state, and the separator is then left
      // out too. Otherwise the picture stays in the line, next to the item's name.
      if (picture >= 0) {
        AddText(" : ");
        AddPicture(static_cast<int16_t>(picture), kInLine);
      }
    }
  }
}

// Works back from a pressed button to its variable: the position of the id in InfoButtonIds is the
// variable's index. The ids are those of the latest BuildInformationPage, so that page must have
// been built first.
void Reader::OpenInformationDetail(int controlId) {
  const int count = book_.variables.size() < static_cast<size_t>(kMaxVariables)
                        ? static_cast<int>(book_.variables.size())
                        : kMaxVariables;
  for (int i = 0; i < count; ++i) {
    if (shell.InfoButtonIds[i] != controlId) continue;
    const int16_t detail = book_.variables[static_cast<size_t>(i)].detailParagraph;
    // detailParagraph counts from 0, so 4 opens paragraph 5. The side move lets the reader return
    // to the story paragraph afterwards.
    GoToParagraph(static_cast<int16_t>(detail + 1), kSideMove);
    return;
  }
}

// The wording is fixed apart from the support address, which comes from the book. FamilyWord is
// called between pieces of text because its bold letter needs separate AddText calls.
void Reader::BuildInstructionsPage() {
  SetAlignment(kLeft);
  AddText("The idea of an ");
  FamilyWord(*this, false);
  AddText(
      " is that you decide how the story ends by the choices you make along the way.  You can "
      "run the story as many times as you like to try out different scenarios.");
  AddParagraphBreak();

  AddText("You interact with the ");
  FamilyWord(*this, false);
  AddText(
      "by using your stylus to select boxes on the screen containing a word (or words) or by "
      "pressing arrows in the icon bar at the bottom of the screen.  ");
  AddText(
      "To understand what these arrows mean, tap the help icon '?' in the bottom left hand "
      "corner of your screen.");
  AddParagraphBreak();

  AddText(
      "You may also collect items during the story which you can check any time by selecting "
      "inventory from the menu or the 'i' on the icon bar.  The inventory page lists all your "
      "items and tells you their status where they have one.  If you select an item from the "
      "list you will see further details about the item and you may be able to make changes.  "
      "This can be an important way of finding  clues to help you along, so remember to keep "
      "checking the inventory.");
  AddParagraphBreak();

  AddText("Some ");
  FamilyWord(*this, true);
  AddText(
      "may contain a random element at some points.  This means that even when you make "
      "identical choices the story may not go exactly the same way each time - just to make it "
      "more exciting for you!");
  AddParagraphBreak();

  AddText("If you get totally stuck, you can always e-mail us at  ");
  AddText(OrEmpty(book_.info.supportAddress));
  AddParagraphBreak();
}

}  // namespace qm
