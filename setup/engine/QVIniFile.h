// Profile (INI) files with the rules of Windows profile files: sections and
// keys found without regard to letter case and written in the case first
// given, spaces around keys and values dropped, new sections at the end and
// new keys after the last entry of their section.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// A profile file that exists but cannot be read whole (no permission, a
// folder, larger than kQVMaxProfileFileSize). Raised before anything is
// changed, so that a later UpdateFile can never replace the file by a part.
class EQVIniFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TQVIniFile {
public:
  // Reads the file when it exists; a missing file starts empty. Raises
  // EQVIniFileError for one that exists and cannot be read whole.
  explicit TQVIniFile(std::string path);
  const std::string &FileName() const { return path_; }

  bool SectionExists(const std::string &section) const;
  std::string ReadString(const std::string &section, const std::string &key,
                         const std::string &def) const;
  // Key=value lines of the section, as they stand.
  std::vector<std::string> ReadSection(const std::string &section) const;

  void WriteString(const std::string &section, const std::string &key, const std::string &value);
  // Replaces the section's whole content by these lines (created at the end
  // when missing).
  void WriteSection(const std::string &section, const std::vector<std::string> &lines);
  void DeleteKey(const std::string &section, const std::string &key);
  void EraseSection(const std::string &section);

  // Writes the file through a temporary file and a rename; raises on failure.
  void UpdateFile() const;
  std::string Text() const;

private:
  // Index of the section's header line, or -1.
  int FindSection(const std::string &section) const;
  // Index of the line after the section's last line.
  std::size_t SectionEnd(int header) const;
  int FindKey(int header, const std::string &key) const;

  std::string path_;
  std::vector<std::string> lines_;
  std::string eol_ = "\r\n";
};
