// One installation object: an instruction of an install package or uninstall
// log, its two stored record layouts, and the errors of the setup engine.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A target file could not be created or written while installing. The run
// goes on with the next object. Reason says why when the system said so (a
// full disk, for one).
class EQVInstFileCreateError : public std::runtime_error {
public:
  explicit EQVInstFileCreateError(std::string reason = {})
      : std::runtime_error("Setup can not create file"), Reason(std::move(reason)) {}
  std::string Reason;
};

// A package or log whose bytes cannot be what they claim: a record too short,
// a count the file cannot hold, a container that does not open. The message
// says which file part and what was expected.
class EQVInstFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Container kinds of the stored records.
inline constexpr std::int32_t QVObjectKindLayout1 = 6;   // ±6: 12-byte head, then Lines
inline constexpr std::int32_t QVObjectKindLayout2 = -18; // ±18: 17-byte head, then Lines
inline constexpr std::size_t QVObjectHeadLayout1 = 12;
inline constexpr std::size_t QVObjectHeadLayout2 = 17;

class TQVInstallObject {
public:
  std::uint8_t Stage = 0;
  std::uint8_t Option = 0;
  std::uint8_t Condition = 0;
  std::uint32_t Extra = 0;
  std::int32_t FileIndex = 0;
  std::uint8_t Action = 0;
  std::uint8_t UndoAction = 0;
  std::uint32_t Value = 0;
  std::string Lines;      // parameters separated by CR LF
  std::string SourcePath; // only while a package is being built

  // Lines split at CR LF, CR or LF; a final line break adds no empty line.
  std::vector<std::string> LineList() const;
  std::string Line(std::size_t index) const; // "" beyond the last line

  // Layout 2 record: the 17-byte head and Lines.
  std::string StoreRecord() const;
  // layout2 false reads the 12-byte head; Condition and Extra become 0.
  // Raises EQVInstFormatError when the head does not fit.
  static TQVInstallObject LoadRecord(std::string_view bytes, bool layout2);
};

std::vector<std::string> SplitLines(std::string_view text);
// CR LF between lines, and after a final empty line so that it survives SplitLines.
std::string JoinLines(const std::vector<std::string> &lines);
