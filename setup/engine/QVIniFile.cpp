// Profile files.
#include "setup/engine/QVIniFile.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVFiles.h"
#include "foundation/QVLimits.h"
#include "foundation/QVStrings.h"
#include "setup/engine/QVInstObject.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// The section name of a "[name]" line, or false for other lines.
bool SectionName(const std::string &line, std::string &name) {
  const std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  const std::size_t close = t.find(']');
  if (close == std::string::npos) return false;
  // Text after "]" is ignored, so "[ Main ] x" gives "Main"; "[Main" without a closing bracket is
  // not a header.
  name = Trim(t.substr(1, close - 1));
  return true;
}

bool KeyOf(const std::string &line, std::string &key) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  // The key is everything before the first "=", trimmed. A line without "=" is not a key line, so
  // comments without "=" are passed over.
  key = Trim(line.substr(0, eq));
  return true;
}

} // namespace

TQVIniFile::TQVIniFile(std::string path) : path_(std::move(path)) {
  std::error_code error;
  const auto status = std::filesystem::status(path_, error);
  // Tested before error, so a missing file starts an empty profile with "\r\n" line ends instead
  // of failing.
  if (status.type() == std::filesystem::file_type::not_found) return;
  const auto fail = [this](const std::string &why) {
    throw EQVIniFileError("The profile file " + path_ + " " + why + "; it was left unchanged.");
  };
  if (error) fail("cannot be examined (" + error.message() + ")");
  if (status.type() != std::filesystem::file_type::regular) fail("is not a file");
  const std::uintmax_t size = std::filesystem::file_size(path_, error);
  if (error) fail("cannot be examined (" + error.message() + ")");
  // kQVMaxProfileFileSize >> 20 gives the limit in megabytes for the message.
  if (size > kQVMaxProfileFileSize)
    fail("is larger than " + std::to_string(kQVMaxProfileFileSize >> 20) + " MB");
  std::ifstream in(path_, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in || !in.read(text.data(), static_cast<std::streamsize>(size))) fail("cannot be read");
  const std::size_t lf = text.find('\n');
  // The first line break decides the line ends: "a\nb" gives "\n", while "a\r\nb" or a file
  // without any line break keeps "\r\n".
  if (lf != std::string::npos && (lf == 0 || text[lf - 1] != '\r')) eol_ = "\n";
  lines_ = SplitLines(text);
}

int TQVIniFile::FindSection(const std::string &section) const {
  std::string name;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (SectionName(lines_[i], name) && AnsiSameText(name, Trim(section)))
      return static_cast<int>(i);
  return -1;
}

std::size_t TQVIniFile::SectionEnd(int header) const {
  std::string name;
  std::size_t i = static_cast<std::size_t>(header) + 1;
  // A section runs to the next header or to the end of the file, and includes its blank and
  // comment lines.
  while (i < lines_.size() && !SectionName(lines_[i], name))
    ++i;
  return i;
}

int TQVIniFile::FindKey(int header, const std::string &key) const {
  const std::size_t end = SectionEnd(header);
  std::string k;
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i)
    if (KeyOf(lines_[i], k) && AnsiSameText(k, Trim(key))) return static_cast<int>(i);
  return -1;
}

bool TQVIniFile::SectionExists(const std::string &section) const {
  return FindSection(section) >= 0;
}

std::string TQVIniFile::ReadString(const std::string &section, const std::string &key,
                                   const std::string &def) const {
  const int header = FindSection(section);
  if (header < 0) return def;
  const int at = FindKey(header, key);
  if (at < 0) return def;
  const std::string &line = lines_[static_cast<std::size_t>(at)];
  // The value is everything after the first "=", trimmed, so "k = a=b" gives "a=b". def is
  // returned only when the section or key is missing, not for an empty value.
  return Trim(line.substr(line.find('=') + 1));
}

std::vector<std::string> TQVIniFile::ReadSection(const std::string &section) const {
  std::vector<std::string> out;
  const int header = FindSection(section);
  if (header < 0) return out;
  const std::size_t end = SectionEnd(header);
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i)
    if (!Trim(lines_[i]).empty()) out.push_back(lines_[i]);
  return out;
}

void TQVIniFile::WriteString(const std::string &section, const std::string &key,
                             const std::string &value) {
  const std::string line = Trim(key) + "=" + Trim(value);
  int header = FindSection(section);
  if (header < 0) {
    // A new section goes at the end of the file with no blank line before it.
    lines_.push_back("[" + Trim(section) + "]");
    lines_.push_back(line);
    return;
  }
  const int at = FindKey(header, key);
  if (at >= 0) {
    // The key keeps the case it was first written with.
    std::string old;
    KeyOf(lines_[static_cast<std::size_t>(at)], old);
    lines_[static_cast<std::size_t>(at)] = old + "=" + Trim(value);
    return;
  }
  // After the section's last non-blank line, so blank separators stay between sections.
  std::size_t insert = SectionEnd(header);
  // For the lines "[A]", "x=1", "", "[B]", the new key goes after "x=1" and the blank line before
  // "[B]" stays.
  while (insert > static_cast<std::size_t>(header) + 1 && Trim(lines_[insert - 1]).empty())
    --insert;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert), line);
}

void TQVIniFile::WriteSection(const std::string &section, const std::vector<std::string> &lines) {
  int header = FindSection(section);
  if (header < 0) {
    lines_.push_back("[" + Trim(section) + "]");
    header = static_cast<int>(lines_.size()) - 1;
  }
  const auto first = lines_.begin() + header + 1;
  // Erasing also removes the section's blank separator lines, and the given lines go right after
  // the header.
  lines_.erase(first, lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
  lines_.insert(lines_.begin() + header + 1, lines.begin(), lines.end());
}

void TQVIniFile::DeleteKey(const std::string &section, const std::string &key) {
  const int header = FindSection(section);
  if (header < 0) return;
  const int at = FindKey(header, key);
  // Only the first matching key line is removed.
  if (at >= 0) lines_.erase(lines_.begin() + at);
}

void TQVIniFile::EraseSection(const std::string &section) {
  const int header = FindSection(section);
  if (header < 0) return;
  // Removes the header and every line up to the next header, blank separators included.
  lines_.erase(lines_.begin() + header,
               lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
}

std::string TQVIniFile::Text() const {
  std::string out;
  for (const std::string &line : lines_)
    out += line + eol_;
  return out;
}

void TQVIniFile::UpdateFile() const {
  WriteFileSafely(path_, Text());
}
