// The Help section's topics.
#include "organizer/ui/HelpTopics.h"

namespace {

// Pairs a topic's title with its RTF body; MakeTopics uses the title twice, once in the header
// line and once bolded at the top of the text.
struct TTopic {
  const char *Title;
  const char *Body; // RTF paragraphs after the title
};

// Bodies are RTF fragments that are pasted into the document unchanged: "\\par " starts a
// paragraph and "\\b ... \\b0 " bolds a word, so a literal brace or backslash in a body has to be
// written RTF-escaped.
constexpr TTopic kTopics[] = {
    {"Getting started",
     "Click a tab on the right edge of the book to open its section: Diary, Notes, Address "
     "book, Reminder or Help; the Photo tab on the left page opens the album. Click the tab "
     "again to close the section; what you typed is saved when a section closes, when the "
     "book closes and when Penwick ends.\\par "
     "Drag the cover, the tabs or the page edges to move the window."},
    {"Diary",
     "The diary keeps one page per day. Choose a day in the calendar under the list and type "
     "into the page on the right; days that have a page are bold, and choosing a page in the "
     "list turns the calendar to its day."},
    {"Notes and addresses",
     "Notes and the address book keep free pages. The first line of a page is its title in "
     "the list. \\b +\\b0  starts a new page."},
    {"Finding",
     "Type words into the line under the list and press Enter (or click the magnifier) to "
     "list the pages that hold them; \\b All\\b0  lists every page again. F3 finds the words "
     "again in the page shown.\\par "
     "Right-click the search line to choose how it finds: the exact phrase, all keywords or "
     "any keyword (keywords are separated by commas)."},
    {"The page's menu",
     "Right-click a page for its menu: Save Note to RTF writes the page to a file; Word Wrap "
     "(Ctrl+W) wraps long lines in every page; Dial (Ctrl+D) calls the number you selected "
     "(letters count as on a telephone's keypad); Find Next (F3); and the usual editing "
     "commands. Links in a page open in your browser, mail addresses in your mail program."},
    {"Formatting text",
     "The bar above the right page changes the selected text: font (Ctrl+F), larger and "
     "smaller size, bold (Ctrl+B), italic (Ctrl+I), underline (Ctrl+U) and colour."},
    {"Reminders",
     "The Reminder tab lists your reminders; the check mark switches one on or off. The plus "
     "button makes a new one: the first line of its note is its title. Choose how often it "
     "rings (once, hourly, daily, weekly, monthly, yearly), its time, and its date or weekday. "
     "Delete removes the chosen reminder.\\par "
     "A reminder rings with the default sound or with a message of your own: choose Recorded "
     "sound, then the red button records (two minutes at most) and the square stops. A "
     "reminder can also start a program or open a file."},
    {"Photo album",
     "The Photo tab on the left page opens the album: pictures with their thumbnails and a "
     "caption for each. \\b +\\b0  adds pictures (several at once); the pictures stay where "
     "they are. F10 fits the picture into its box or shows it at its own size; F9 shows it "
     "full screen, and a click or Escape returns. Right-click the picture for both."},
    {"The tray and the clock window",
     "Penwick keeps running in the tray when the book closes: click the tray icon to open the "
     "book, right-click it for Open, Run Penwick at Startup and Exit. The clock button at the "
     "bottom of the book shows only the clock; its book button opens the book again.\\par "
     "Where the desktop has no tray, the clock window stays on the screen, and a right click "
     "on it or on the book's frame shows the same menu."},
    {"Closing the book",
     "\"Close covers\" on the left page returns to the cover. \"Minimize to tray\" closes "
     "the window and saves everything; the clock stays in the tray."},
};

// Turns each topic into two lines in table order, a header line and then an RTF document, so the
// ten topics give twenty lines.
std::vector<std::string> MakeTopics() {
  std::vector<std::string> lines;
  // Ids count up from 1 in table order; "Diary", the second topic, gets id 2.
  int id = 1;
  for (const TTopic &t : kTopics) {
    // For the first topic this header line reads <!--*NB*1*--><!--*NBT*Getting
    // started*--><!--*NBC*clBlack*-->; the title goes in as written.
    lines.push_back("<!--*NB*" + std::to_string(id++) + "*--><!--*NBT*" + t.Title +
                    "*--><!--*NBC*clBlack*-->");
    // Each document declares one font, Arial, at \fs20 (RTF sizes are half-points, so 10 pt), then
    // the bolded title, a paragraph break, the body and a closing paragraph.
    lines.push_back(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 {\\b ") + t.Title +
                    "}\\par " + t.Body + "\\par}");
  }
  return lines;
}

} // namespace

// The function-local static is built on the first call only, with C++11's thread-safe
// initialization; every later call returns the same vector by const reference.
const std::vector<std::string> &DefaultHelpTopics() {
  static const std::vector<std::string> topics = MakeTopics();
  return topics;
}
