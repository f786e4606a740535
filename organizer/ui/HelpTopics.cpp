// The Help section's topics.
#include "organizer/ui/HelpTopics.h"

namespace {

struct TTopic {
  const char *Title;
  const char *Body; // RTF paragraphs after the title
};

constexpr TTopic kTopics[] = {
    {"Getting started",
     "Click a tab on the right edge of the book to open its section: Diary, Notes, Address "
     "book, Reminder or Help. Click the tab again to close the section; what you typed is "
     "saved when a section closes.\\par "
     "Drag the cover, the tabs or the page edges to move the window."},
    {"Diary",
     "The diary keeps one page per day. Choose a day in the calendar under the list and type "
     "into the page on the right; days that have a page are bold, and choosing a page in the "
     "list turns the calendar to its day."},
    {"Notes and addresses",
     "Notes and the address book keep free pages. The first line of a page is its title in "
     "the list. \\b New\\b0  starts a page.\\par "
     "Type a phrase into the box under the list and press Enter (or click the magnifier) to "
     "list the pages that hold it; F3 finds it again in the page shown. \\b All\\b0  lists "
     "every page again."},
    {"Photo album",
     "The photo tab on the left page opens the album: pictures with their thumbnails and a "
     "caption for each."},
    {"Formatting text",
     "The bar above the right page changes the selected text: font, larger and smaller "
     "size, bold, italic, underline and colour."},
    {"Reminders",
     "The Reminder tab lists your reminders; the check mark switches one on or off. The plus "
     "button makes a new one: the first line of its note is its title. Choose how often it "
     "rings (once, hourly, daily, weekly, monthly, yearly), its time, and its date or weekday. "
     "Delete removes the chosen reminder."},
    {"Closing the book",
     "\"Close covers\" on the left page returns to the cover. \"Minimize to tray\" closes "
     "the window and saves everything; the clock stays in the tray."},
};

std::vector<std::string> MakeTopics() {
  std::vector<std::string> lines;
  int id = 1;
  for (const TTopic &t : kTopics) {
    lines.push_back("<!--*NB*" + std::to_string(id++) + "*--><!--*NBT*" + t.Title +
                    "*--><!--*NBC*clBlack*-->");
    lines.push_back(std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 {\\b ") + t.Title +
                    "}\\par " + t.Body + "\\par}");
  }
  return lines;
}

} // namespace

const std::vector<std::string> &DefaultHelpTopics() {
  static const std::vector<std::string> topics = MakeTopics();
  return topics;
}
