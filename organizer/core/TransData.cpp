// The organizer's stored texts.
#include "organizer/core/TransData.h"

#include "organizer/core/HelpStringsData.h"

TTransData::TTransData() {
  // Set before the stream is read, so the stored data is taken as compressed.
  HelpStrings.Compressed = true;
  HelpStrings.ReadStoredProperty("CData", HelpStringsCData());
}

std::vector<std::string> TTransData::HelpLines() const {
  std::vector<std::string> lines;
  const std::string text = HelpStrings.Text();
  std::size_t start = 0;
  // Splits on '\n' and drops one trailing '\r' from each line, so "a\r\nb\n" gives "a" and "b"; a
  // final line end adds no empty line, and empty text gives no lines.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

const TTransData &TransData() {
  // A function-local static, so it is built on the first call only, and that first build is safe
  // across threads.
  static const TTransData data;
  return data;
}
