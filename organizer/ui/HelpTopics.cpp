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
    {"Diary", "The diary keeps one page per day. Type into the page on the right; the list on the "
              "left shows the days that have an entry."},
    {"Notes and addresses",
     "Notes and the address book keep free pages. The first line of a page is its title in "
     "the list."},
    {"Photo album",
     "The photo tab on the left page opens the album: pictures with their thumbnails and a "
     "caption for each."},
    {"Formatting text",
     "The bar above the right page changes the selected text: font, larger and smaller "
     "size, bold, italic, underline and colour."},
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
