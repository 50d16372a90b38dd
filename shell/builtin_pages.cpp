// The pages whose content is the reader's own: the opening pages, help, about, the sound
// option, and the information and instructions pages a book may leave without text.
#include <cstdio>
#include <cstring>

#include "quenmoor_version.h"
#include "shell/reader.h"

namespace qm {

namespace {

// SetAlignment is given the enum's values as int16_t, so the cast is made once here.
constexpr auto kLeft = static_cast<int16_t>(Alignment::Left);
constexpr auto kCentre = static_cast<int16_t>(Alignment::Centre);
constexpr uint8_t kOwnLine = 0;  // AddPicture: the picture ends its line
constexpr uint8_t kInLine = 1;   // the picture stays in the line

// QM_VERSION has to be a string literal, since the compiler joins it to the "v" beside it: "1.2"
// would give "v1.2".
constexpr const char* kVersionText = "v" QM_VERSION;  // the opening and about pages
constexpr const char* kSupportCodeA = "2.9.4";
constexpr int kSupportCodeB = 1769;
constexpr const char* kSupportCodeC = "3.55";
constexpr const char* kSupportCodeP = "1.10";
// Room for the longest "%d.%d": with 32-bit ints each number takes at most 11 characters, so 11 +
// 1 + 11 and the closing zero make 24.
constexpr int kNumberTextSize = 32;

// Toolbar pictures explained on the help page.

constexpr const char* kSoundBoxText = "Sound";
constexpr int kSoundBoxWidthInChars = 14;
constexpr int kSoundBoxExtraHeight = 4;
constexpr const char* kOkCaption = "Ok";

// BuildInformationPage compares variable names with this exactly, case included, to find who the
// reader is.
constexpr const char* kCharacterName = "Character";

// Text fields of the book may be null and then print as nothing. Otherwise the caller's own
// pointer comes back, with no copy made.
const char* OrEmpty(const char* text) { return text ? text : ""; }

void LineBreaks(PageDisplay& page, int count) {
  for (int i = 0; i < count; ++i) page.AddLineBreak();
}

// The product family's word, its third letter in bold.
void FamilyWord(PageDisplay& page, bool plural) {
  // Both endings carry a trailing space, so text such as "by using your stylus" can follow without
  // one of its own.
  page.AddText("Vo");
  page.BeginBold();
  page.AddText("r");
  page.EndBold();
  page.AddText(plural ? "lanes " : "lane ");
}

}  // namespace

// An opening page that passes by itself: BuildSpecialPage then names the title page as the next
// one and starts the timer whose tick brings it up.
void Reader::BuildPresentsPage() {
  page_.SetAlignment(kCentre);
  page_.AddParagraphBreak();
  page_.AddPicture(book_.info.logoPicture, kOwnLine);
  page_.AddParagraphBreak();
  page_.SetAlignment(kCentre);
  page_.AddText("Presents");
  page_.AddLineBreak();
  page_.SetAlignment(kLeft);
}

// Reached by the timer from the presents page, or by Prev from the book details. Either way
// BuildSpecialPage starts the timer again, and its tick leads on to the details.
void Reader::BuildTitlePage() {
  page_.SetAlignment(kCentre);
  page_.AddPicture(book_.info.titlePicture, kOwnLine);
  page_.AddLineBreak();
  page_.BeginBold();
  page_.AddText(OrEmpty(book_.info.title));
  page_.EndBold();
  page_.AddLineBreak();
  page_.SetAlignment(kLeft);
}

// The opening sequence rests here: BuildSpecialPage starts no timer after it, but adds a Next
// target to the first story paragraph, a Prev target to the title page and a button that opens the
// help page.
void Reader::BuildBookDetailsPage() {
  page_.SetAlignment(kCentre);
  page_.BeginBold();
  page_.AddText(OrEmpty(book_.info.title));
  page_.AddLineBreak();
  page_.AddText(kVersionText);
  page_.EndBold();
  page_.AddLineBreak();
  page_.SetAlignment(kLeft);
  // A null value is accepted in this table; its label is then printed with nothing after it.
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
    page_.AddText(line.label);
    page_.AddText(OrEmpty(line.value));
    page_.AddLineBreak();
  }
  page_.AddText(OrEmpty(book_.info.closingLine));
  // Ends the text line before BuildSpecialPage adds the instructions button.
  page_.AddLineBreak();
}

// The pieces of text are joined end to end, so a piece ends in a space wherever its sentence runs
// on into the next.
void Reader::BuildHelpPage() {
  page_.AddText("The buttons below the Horizontal line ");
  page_.AddText("at the bottom of the screen have the ");
  page_.AddText("following actions. ");
  LineBreaks(page_, 2);
  page_.AddPictureById(toolbar::kHelpBitmap);
  page_.AddText("Displays this screen");
  page_.AddLineBreak();
  page_.AddPictureById(toolbar::kRestartBitmap);
  page_.AddText("Goes to the RESTART screen. ");
  LineBreaks(page_, 2);
  page_.AddText("The RESTART screen enables the ");
  page_.AddText("reader to go back to an earlier ");
  page_.AddText("screen. ");
  LineBreaks(page_, 2);
  page_.AddPictureById(toolbar::kInfoBitmap);
  page_.AddText("Goes to the Information Screen.");
  LineBreaks(page_, 2);
  page_.AddPictureById(toolbar::kPrevBitmap);
  page_.AddText("Goes to the previous Screen.");
  page_.AddLineBreak();
  page_.AddPictureById(toolbar::kNextBitmap);
  page_.AddText("Goes to the next Screen.");
  page_.AddLineBreak();
  page_.AddPictureById(toolbar::kReturnBitmap);
  page_.AddText("Returns to the screen in the ");
  page_.AddText("main section.");
  LineBreaks(page_, 2);
  // These are the buttons whose state RebuildPage passes to UpdateToolbar: Next and Prev depend on
  // a target being set, Return on story mode being off.
  page_.AddText("The above three buttons only appear if ");
  page_.AddText("the function is available.");
  LineBreaks(page_, 2);
  page_.AddText("Further information can be found on ");
  page_.AddText("the hints page selected from the menu.");
}

// The About command clears StoryMode only after ShowSpecialPage has already painted. This builder
// therefore clears it too, in time for the toolbar update that ends the same rebuild.
void Reader::BuildAboutPage() {
  page_.SetAlignment(kCentre);
  page_.AddPicture(book_.info.logoPicture, kOwnLine);
  page_.AddLineBreak();
  page_.BeginBold();
  page_.AddText(OrEmpty(book_.info.webAddress));
  page_.AddLineBreak();
  page_.AddText(kVersionText);
  page_.EndBold();
  page_.AddLineBreak();
  page_.SetAlignment(kLeft);
  page_.AddLineBreak();

  page_.AddText("For more information (FAQs) please visit our web site. ");
  page_.AddText("If you have a query about \"");
  page_.AddText(OrEmpty(book_.info.title));
  page_.AddText("\" email ");
  page_.AddText(OrEmpty(book_.info.supportAddress));
  page_.AddText(" giving the title and the following alphanumerical code");
  LineBreaks(page_, 3);

  char number[kNumberTextSize];
  page_.AddText("A ");
  page_.AddText(kSupportCodeA);
  page_.AddText("; B ");
  std::snprintf(number, sizeof number, "%d", kSupportCodeB);
  page_.AddText(number);
  page_.AddText("; C ");
  page_.AddText(kSupportCodeC);
  page_.AddText("; O ");
  // Zeroed first, so the line reads "0.0" should the call leave them unset.
  int major = 0;
  int minor = 0;
  platform_.OsVersion(&major, &minor);
  std::snprintf(number, sizeof number, "%d.%d", major, minor);
  page_.AddText(number);
  page_.AddText("; P ");
  page_.AddText(kSupportCodeP);
  // Built in side mode, so Return is enabled on this page.
  nav_.StoryMode = false;
}

// Builds the box from the current sound option; the option itself changes only when
// StoreSoundCheckBox reads the box as the page is left by Ok or Return.
void Reader::BuildSoundPage() {
  LineBreaks(page_, 3);
  page_.SetAlignment(kCentre);

  // A plain check box that is shown at once; the next rebuild destroys it like any page button.
  const int box =
      page_.CreateCheckBox(command::kSoundCheckBox, kSoundBoxText, kSoundBoxWidthInChars,
                           kSoundBoxExtraHeight, story_.SoundOn());
  // A negative index means there is no box. SoundPageActive, cleared by ClearPage, then stays
  // false, so StoreSoundCheckBox leaves the option alone.
  if (box < 0) return;
  shell_.SoundCheckBoxIndex = static_cast<int16_t>(box);

  LineBreaks(page_, 6);
  page_.CreateButton(kOkCaption, command::kSoundOk);
  page_.AddLineBreak();
  page_.SetAlignment(kLeft);
  // Set only once the index is stored, because StoreSoundCheckBox relies on SoundCheckBoxIndex
  // whenever this is true.
  nav_.SoundPageActive = true;
}

// Each button's id is kept in the slot of its variable, which is how a press finds its way back to
// the variable. With Character in state "Knight", Lamp at flag 1 and Rope at flag 0, the page
// shows "You are : Knight" and then Lamp; slots 0 and 1 hold ids and slot 2 stays -1.
void Reader::BuildInformationPage() {
  // Variables beyond kMaxVariables are left off the page. The sizes are compared as size_t, before
  // the cast to int, so a large size cannot be narrowed first.
  const int count = book_.variables.size() < static_cast<size_t>(kMaxVariables)
                        ? static_cast<int>(book_.variables.size())
                        : kMaxVariables;
  // Drops the ids of the previous build, which could otherwise match a button of this page and
  // open the wrong detail.
  for (int16_t& id : shell_.InfoButtonIds) id = -1;

  // Stays -1 when no variable has the name, and the item loop then leaves out nothing on its
  // account.
  int character = -1;
  for (int i = 0; i < count; ++i) {
    const char* name = book_.variables[static_cast<size_t>(i)].name;
    if (name == nullptr || std::strcmp(name, kCharacterName) != 0) continue;
    page_.AddText("You are : ");
    shell_.InfoButtonIds[i] = page_.CreateTextButton(OrEmpty(story_.StateName(i)));
    page_.AddLineBreak();
    character = i;
  }

  // Printed even when nothing is carried. Each item starts with its own line break, so none is
  // needed here.
  page_.AddText("You have the following items");
  for (int i = 0; i < count; ++i) {
    // Only a flag of exactly 1 counts as carried; other values, not just 0, keep the item off the
    // list.
    if (story_.Flag(i) != 1 || i == character) continue;
    const VariableDefinition& def = book_.variables[static_cast<size_t>(i)];
    page_.AddLineBreak();
    shell_.InfoButtonIds[i] = page_.CreateTextButton(OrEmpty(def.name));
    // A state outside the variable's list shows nothing after the item.
    if (def.kind == NamedStates) {
      if (const char* state = story_.StateName(i)) {
        page_.AddText(" : ");
        page_.AddText(state);
      }
    } else if (def.kind == PictureStates) {
      const int picture = story_.StatePicture(i);
      // A negative number means the state has no picture, and the separator is left out with it.
      if (picture >= 0) {
        page_.AddText(" : ");
        page_.AddPicture(static_cast<int16_t>(picture), kInLine);
      }
    }
  }
}

// PressPageButton calls this instead of the script while InfoPageActive is set. The limit is the
// same as in BuildInformationPage, so both use the same slots. An id found in no slot does
// nothing.
void Reader::OpenInformationDetail(int controlId) {
  const int count = book_.variables.size() < static_cast<size_t>(kMaxVariables)
                        ? static_cast<int>(book_.variables.size())
                        : kMaxVariables;
  for (int i = 0; i < count; ++i) {
    if (shell_.InfoButtonIds[i] != controlId) continue;
    const int16_t detail = book_.variables[static_cast<size_t>(i)].detailParagraph;
    // Detail references count from one below the paragraph number, as in FollowTarget: 41 opens
    // paragraph 42. A side move leaves ReturnParagraph alone, so Return still leads to the story.
    // The new page is built before the call returns, so the search must end here.
    GoToParagraph(static_cast<int16_t>(detail + 1), PageMove::Side);
    return;
  }
}

// Stands in for the hints paragraph when the book gives it no text; RebuildPage runs the book's
// own text otherwise.
void Reader::BuildInstructionsPage() {
  page_.SetAlignment(kLeft);
  page_.AddText("The idea of an ");
  FamilyWord(page_, false);
  page_.AddText(
      " is that you decide how the story ends by the choices you make along the way.  You can "
      "run the story as many times as you like to try out different scenarios.");
  page_.AddParagraphBreak();

  page_.AddText("You interact with the ");
  FamilyWord(page_, false);
  page_.AddText(
      "by using your stylus to select boxes on the screen containing a word (or words) or by "
      "pressing arrows in the icon bar at the bottom of the screen.  ");
  page_.AddText(
      "To understand what these arrows mean, tap the help icon '?' in the bottom left hand "
      "corner of your screen.");
  page_.AddParagraphBreak();

  page_.AddText(
      "You may also collect items during the story which you can check any time by selecting "
      "inventory from the menu or the 'i' on the icon bar.  The inventory page lists all your "
      "items and tells you their status where they have one.  If you select an item from the "
      "list you will see further details about the item and you may be able to make changes.  "
      "This can be an important way of finding  clues to help you along, so remember to keep "
      "checking the inventory.");
  page_.AddParagraphBreak();

  page_.AddText("Some ");
  FamilyWord(page_, true);
  page_.AddText(
      "may contain a random element at some points.  This means that even when you make "
      "identical choices the story may not go exactly the same way each time - just to make it "
      "more exciting for you!");
  page_.AddParagraphBreak();

  page_.AddText("If you get totally stuck, you can always e-mail us at  ");
  page_.AddText(OrEmpty(book_.info.supportAddress));
  page_.AddParagraphBreak();
}

}  // namespace qm
