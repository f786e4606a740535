// The component text format of skin form texts ("object Name: Class", property
// lines, collections in angle brackets, "end") read into a neutral tree, and
// the block search of the application skin. The screen side writes the tree
// onto live objects by property name (QVSkin.h).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A text without an opening "object" line.
class EQVCompTextError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TCompProp;

struct TCompItem {
  std::vector<TCompProp> Props;
};

struct TCompValue {
  enum class TKind { Integer, Float, String, Ident, Set, Collection, List, Binary };
  TKind Kind = TKind::Integer;
  long long Int = 0;
  double Float = 0;
  std::string Text;             // String: the bytes; Ident: the name; Binary: the bytes
  std::vector<std::string> Set; // Set: the element names
  std::vector<TCompItem> Items; // Collection
  std::vector<TCompValue> List; // List: "(" values ")"
};

struct TCompProp {
  std::string Name; // may be dotted: "Skin.idxOver"
  TCompValue Value;
  int Line = 0; // 1-based, within the parsed text
};

struct TCompObject {
  std::string Name;
  std::string ClassName;
  std::vector<TCompProp> Props;
  std::vector<TCompObject> Children;
};

// Parses one object block. A property whose value cannot be read is left out
// and described in errors (when given), and reading goes on with the next
// property line. Raises EQVCompTextError when the text opens no object.
TCompObject ParseComponentText(std::string_view text, std::vector<std::string> *errors = nullptr);

// The block of the control called name of class className: from the first
// line that starts with "object " + name + ": " + className (any letter case,
// first character "o") up to and including the first line starting with
// "end"; every line followed by CR LF. Empty when no line opens it.
std::string FindComponentBlock(const std::vector<std::string> &lines, std::string_view name,
                               std::string_view className);

// A copy of the lines with every "object Default: " + className turned into
// "object " + name + ": " + className, matching without regard to case.
std::vector<std::string> ReplaceDefaultBlocks(const std::vector<std::string> &lines,
                                              std::string_view name, std::string_view className);
