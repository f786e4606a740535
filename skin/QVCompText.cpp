// Component text parsing and block search.
#include "skin/QVCompText.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVLimits.h"
#include "foundation/QVStrings.h"

#include <cctype>
#include <cstdlib>

namespace {

// Nesting limit shared by objects (checked in ParseObject) and values (checked in ParseValue); the
// root counts as depth 0, so a check fails only once depth goes past this value.
constexpr int kMaxDepth = kQVMaxCompTextDepth;

// End is returned whenever the text is exhausted, so callers loop until End; Invalid marks
// malformed numbers, strings and unknown characters, and ParseValue turns it into a property
// error.
enum class TTok { End, Ident, Integer, Float, String, Symbol, Invalid };

// Pos is the offset of the token's first character after skipped blanks, which
// ParsePropertyGuarded uses with Line to rewind; LineStart is true when a line break, or the start
// of the text, came before the token, which is how the parser tells where a property value ends.
struct TToken {
  TTok Kind = TTok::End;
  std::string Text; // identifier, symbol, string bytes, number text
  long long Int = 0;
  double Float = 0;
  int Line = 1;
  bool LineStart = false;
  std::size_t Pos = 0;
};

class TLexer {
public:
  explicit TLexer(std::string_view text) : s_(text) {}

  TToken Next() {
    TToken t;
    // Blanks and line breaks are skipped first; a CR counts a line only when no LF follows it, so
    // CRLF, a lone LF and a lone CR each advance the line by one.
    bool newLine = pos_ == 0;
    while (pos_ < s_.size()) {
      const char c = s_[pos_];
      if (c == '\n') {
        ++line_;
        newLine = true;
      } else if (c == '\r') {
        if (pos_ + 1 >= s_.size() || s_[pos_ + 1] != '\n') ++line_;
        newLine = true;
      } else if (c != ' ' && c != '\t') {
        break;
      }
      ++pos_;
    }
    t.Line = line_;
    t.LineStart = newLine;
    t.Pos = pos_;
    if (pos_ >= s_.size()) return t;
    const unsigned char c = static_cast<unsigned char>(s_[pos_]);
    // Dots belong to identifiers, so a dotted property name such as Font.Name arrives as one Ident
    // token.
    if (std::isalpha(c) || c == '_') {
      const std::size_t b = pos_;
      while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) ||
                                  s_[pos_] == '_' || s_[pos_] == '.'))
        ++pos_;
      t.Kind = TTok::Ident;
      t.Text = std::string(s_.substr(b, pos_ - b));
      return t;
    }
    // A sign starts a number only when a digit follows it; otherwise it is a one-character Symbol,
    // which is how the "+" joining strings is seen.
    if (std::isdigit(c) || c == '-' || c == '+' || c == '$') {
      if ((c == '-' || c == '+') &&
          (pos_ + 1 >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[pos_ + 1])))) {
        ++pos_;
        t.Kind = TTok::Symbol;
        t.Text = std::string(1, char(c));
        return t;
      }
      const std::size_t b = pos_++;
      bool isFloat = false;
      // Every number accepts hexadecimal digits, so "$1F" works and an exponent letter is read as
      // a digit; a "." makes the token a float except after "$", and a sign is taken only right
      // after e or E in a float. For "1.5e-3" the loop takes all six characters and strtod
      // consumes them all, giving a Float; for "1.2.3" strtod stops early and the token is
      // Invalid.
      while (pos_ < s_.size()) {
        const char d = s_[pos_];
        if (std::isxdigit(static_cast<unsigned char>(d))) {
          ++pos_;
        } else if (d == '.' && c != '$') {
          isFloat = true;
          ++pos_;
        } else if ((d == '-' || d == '+') && isFloat &&
                   (s_[pos_ - 1] == 'e' || s_[pos_ - 1] == 'E')) {
          ++pos_;
        } else {
          break;
        }
      }
      t.Text = std::string(s_.substr(b, pos_ - b));
      if (isFloat) {
        char *end = nullptr;
        t.Float = std::strtod(t.Text.c_str(), &end);
        t.Kind = (end && *end == 0) ? TTok::Float : TTok::Invalid;
        return t;
      }
      // The text goes to StrToInt64Def with this sentinel as the default, and a result equal to it
      // marks the token Invalid.
      const long long def = -9223372036854775807LL;
      t.Int = StrToInt64Def(t.Text, def);
      t.Kind = t.Int == def ? TTok::Invalid : TTok::Integer;
      return t;
    }
    // Quotes and # codes both open a string, so a text may begin with a character code.
    if (c == '\'' || c == '#') return ReadString(t);
    // Any other character is consumed alone, and only those listed become Symbols; after "{" the
    // position stays just past it, where ParseValue calls ReadHex.
    ++pos_;
    t.Kind = std::string_view("=:[]<>(){},+").find(char(c)) != std::string_view::npos
                 ? TTok::Symbol
                 : TTok::Invalid;
    t.Text = std::string(1, char(c));
    return t;
  }

  std::size_t Pos() const { return pos_; }
  // Lets the parser return to a saved token; the next call to Next lexes again from there.
  void Seek(std::size_t pos, int line) {
    pos_ = pos;
    line_ = line;
  }
  int Line() const { return line_; }

  // The bytes of a "{ ... }" binary value: hexadecimal digits up to "}".
  bool ReadHex(std::string &out) {
    // Starts where the "{" token left the position. Whitespace between digits is allowed and LF
    // lines are counted, while any other character fails; a closing "}" and an even digit count
    // are required, and out is appended to only after those checks. "{0A FF}" yields the bytes
    // 0x0A and 0xFF and leaves the position after "}".
    std::string digits;
    while (pos_ < s_.size() && s_[pos_] != '}') {
      const char d = s_[pos_++];
      if (d == '\n') ++line_;
      if (std::isxdigit(static_cast<unsigned char>(d)))
        digits += d;
      else if (d != ' ' && d != '\r' && d != '\n' && d != '\t')
        return false;
    }
    if (pos_ >= s_.size() || digits.size() % 2) return false;
    ++pos_;
    for (std::size_t i = 0; i < digits.size(); i += 2)
      out += char(std::strtol(digits.substr(i, 2).c_str(), nullptr, 16));
    return true;
  }

private:
  // 'text' with '' for a quote, and #nn character codes, in any sequence.
  TToken ReadString(TToken &t) {
    // Parts must follow each other with no blanks, since a blank ends the string: 'it''s'#65'x'
    // gives it's, the byte 65, then x. A # code outside 0..255, or a quoted part that reaches a
    // line break or the end of the text, makes the token Invalid.
    t.Kind = TTok::String;
    while (pos_ < s_.size() && (s_[pos_] == '\'' || s_[pos_] == '#')) {
      if (s_[pos_] == '#') {
        const std::size_t b = ++pos_;
        while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_])))
          ++pos_;
        const int code = StrToIntDef(s_.substr(b, pos_ - b), -1);
        if (code < 0 || code > 255) {
          t.Kind = TTok::Invalid;
          return t;
        }
        t.Text += char(code);
        continue;
      }
      ++pos_;
      for (;;) {
        if (pos_ >= s_.size() || s_[pos_] == '\r' || s_[pos_] == '\n') {
          t.Kind = TTok::Invalid; // unterminated
          return t;
        }
        if (s_[pos_] == '\'') {
          if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
            t.Text += '\'';
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        t.Text += s_[pos_++];
      }
    }
    return t;
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// Thrown by Fail for errors inside a property and caught by ParsePropertyGuarded, while
// object-level problems use EQVCompTextError and are handled by the enclosing object.
struct TParseError {
  std::string Message;
};

class TParser {
public:
  TParser(std::string_view text, std::vector<std::string> *errors) : lex_(text), errors_(errors) {
    // Reads the first token at once, so tok_ always holds the current, not yet consumed token.
    Advance();
  }

  TCompObject ParseRoot() {
    // Keywords compare case-insensitively. The root's own errors are not caught, so a root without
    // a name, or one nested too deeply, throws to the caller, unlike a child; anything after the
    // root's "end" is never read.
    if (!IsIdent("object") && !IsIdent("inherited") && !IsIdent("inline"))
      throw EQVCompTextError("Component text does not start with \"object\" (line " +
                             std::to_string(tok_.Line) + ")");
    return ParseObject(0);
  }

private:
  void Advance() { tok_ = lex_.Next(); }
  bool IsIdent(std::string_view word) const {
    return tok_.Kind == TTok::Ident && AnsiSameText(tok_.Text, word);
  }
  bool IsSymbol(char c) const { return tok_.Kind == TTok::Symbol && tok_.Text[0] == c; }
  [[noreturn]] void Fail(const std::string &what) const {
    // Prefixes the line of the current token, which for a late error may lie past the property's
    // first line.
    throw TParseError{"line " + std::to_string(tok_.Line) + ": " + what};
  }
  void Expect(char c) {
    if (!IsSymbol(c)) Fail(std::string("expected \"") + c + "\"");
    Advance();
  }
  void Report(const std::string &message) {
    if (errors_) errors_->push_back(message);
  }

  // At "object": header, properties, child objects, "end".
  TCompObject ParseObject(int depth) {
    // Entered with tok_ on the keyword, which the first Advance skips; the class name after ":" is
    // optional. A broken child is reported and tokens are skipped up to one that starts a line,
    // then this object goes on; reaching the end of the text without "end" is reported and the
    // object read so far is still returned.
    if (depth > kMaxDepth) throw EQVCompTextError("Component text nests too deeply");
    TCompObject obj;
    Advance();
    if (tok_.Kind != TTok::Ident) throw EQVCompTextError("Object has no name");
    obj.Name = tok_.Text;
    Advance();
    if (IsSymbol(':')) {
      Advance();
      if (tok_.Kind != TTok::Ident) throw EQVCompTextError("Object has no class name");
      obj.ClassName = tok_.Text;
      Advance();
    }
    while (tok_.Kind != TTok::End && !IsIdent("end")) {
      if (IsIdent("object") || IsIdent("inherited") || IsIdent("inline")) {
        try {
          obj.Children.push_back(ParseObject(depth + 1));
        } catch (const EQVCompTextError &e) {
          Report(e.what());
          SkipLine();
        }
        continue;
      }
      ParsePropertyGuarded(obj.Props, depth);
    }
    if (tok_.Kind == TTok::End)
      Report("line " + std::to_string(tok_.Line) + ": missing \"end\"");
    else
      Advance();
    return obj;
  }

  // Reads one property line; an error skips the property and what it opened.
  void ParsePropertyGuarded(std::vector<TCompProp> &props, int depth) {
    // The first token is kept so that, after an error anywhere inside the property, the lexer
    // rewinds to it and SkipProperty counts every bracket the property opened, not only those
    // after the failure. For "Items = <" with a bad item three lines down, the rewind lets
    // SkipProperty see the "<" and skip to the line after the matching ">".
    const TToken start = tok_;
    try {
      props.push_back(ParseProperty(depth));
    } catch (const TParseError &e) {
      Report(e.Message);
      lex_.Seek(start.Pos, start.Line);
      Advance();
      SkipProperty();
    }
  }

  TCompProp ParseProperty(int depth) {
    // The value must be followed by a token that starts a new line, or by the end of the text, so
    // "Left = 8 9" fails on the 9.
    TCompProp p;
    p.Line = tok_.Line;
    if (tok_.Kind != TTok::Ident) Fail("expected a property name, found \"" + tok_.Text + "\"");
    p.Name = tok_.Text;
    Advance();
    Expect('=');
    p.Value = ParseValue(depth);
    if (!tok_.LineStart && tok_.Kind != TTok::End)
      Fail("unexpected \"" + tok_.Text + "\" after the value");
    return p;
  }

  TCompValue ParseValue(int depth) {
    // Nested lists and collection items pass depth + 1, so the same limit bounds values as well as
    // objects.
    if (depth > kMaxDepth) Fail("values nest too deeply");
    TCompValue v;
    switch (tok_.Kind) {
    case TTok::Integer:
      v.Kind = TCompValue::TKind::Integer;
      v.Int = tok_.Int;
      Advance();
      return v;
    case TTok::Float:
      v.Kind = TCompValue::TKind::Float;
      v.Float = tok_.Float;
      Advance();
      return v;
    case TTok::String:
      v.Kind = TCompValue::TKind::String;
      v.Text = tok_.Text;
      Advance();
      // Long texts continue on the next line after a "+".
      while (IsSymbol('+')) {
        Advance();
        if (tok_.Kind != TTok::String) Fail("expected a text after \"+\"");
        v.Text += tok_.Text;
        Advance();
      }
      return v;
    case TTok::Ident:
      v.Kind = TCompValue::TKind::Ident;
      v.Text = tok_.Text;
      Advance();
      return v;
    case TTok::Symbol:
      break;
    default:
      Fail("bad value \"" + tok_.Text + "\"");
    }
    if (IsSymbol('[')) {
      // Elements must be identifiers separated by commas; "[]" gives an empty set, and the end of
      // the text fails as a missing element.
      v.Kind = TCompValue::TKind::Set;
      Advance();
      while (!IsSymbol(']')) {
        if (tok_.Kind != TTok::Ident) Fail("expected a set element");
        v.Set.push_back(tok_.Text);
        Advance();
        if (IsSymbol(','))
          Advance();
        else if (!IsSymbol(']'))
          Fail("expected \",\" or \"]\" in a set");
      }
      Advance();
      return v;
    }
    if (IsSymbol('<')) {
      // Items use ParseProperty directly rather than the guarded form, so one bad property in any
      // item fails the whole collection property; "<>" is an empty collection.
      v.Kind = TCompValue::TKind::Collection;
      Advance();
      while (!IsSymbol('>')) {
        if (!IsIdent("item")) Fail("expected \"item\" or \">\"");
        Advance();
        TCompItem item;
        // An item may carry an order value: "item [3]"? Not written by our tools.
        while (!IsIdent("end")) {
          if (tok_.Kind == TTok::End) Fail("collection item without \"end\"");
          item.Props.push_back(ParseProperty(depth + 1));
        }
        Advance();
        v.Items.push_back(std::move(item));
      }
      Advance();
      return v;
    }
    if (IsSymbol('(')) {
      // List values have no separators and may span lines.
      v.Kind = TCompValue::TKind::List;
      Advance();
      while (!IsSymbol(')')) {
        if (tok_.Kind == TTok::End) Fail("list without \")\"");
        v.List.push_back(ParseValue(depth + 1));
      }
      Advance();
      return v;
    }
    if (IsSymbol('{')) {
      // tok_ is the "{" and the lexer stands just after it, so ReadHex reads the raw digits; the
      // Advance then loads the token after "}".
      v.Kind = TCompValue::TKind::Binary;
      if (!lex_.ReadHex(v.Text)) Fail("bad binary value");
      Advance();
      return v;
    }
    // Reached for any other symbol, such as a stray "]" or "=".
    Fail("bad value \"" + tok_.Text + "\"");
  }

  // Skips the rest of a broken property: everything up to the next line that
  // starts outside any bracket the property opened.
  void SkipProperty() {
    // depth counts brackets from the property's first token; a line start ends the skip only at
    // depth zero or below, so the rest of a multi-line list or collection goes too, and the first
    // token never stops it.
    int depth = 0;
    bool first = true;
    while (tok_.Kind != TTok::End) {
      if (!first && tok_.LineStart && depth <= 0) return;
      first = false;
      if (tok_.Kind == TTok::Symbol) {
        const char c = tok_.Text[0];
        if (c == '<' || c == '(' || c == '[') ++depth;
        if (c == '>' || c == ')' || c == ']') --depth;
        // Binary contents are read raw, so hex digits and line breaks inside "{ }" are not taken
        // as tokens or as new properties.
        if (c == '{') {
          std::string ignored;
          lex_.ReadHex(ignored);
        }
      }
      Advance();
    }
  }
  void SkipLine() {
    // A current token that already starts a line stops this at once.
    while (tok_.Kind != TTok::End && !tok_.LineStart)
      Advance();
  }

  TLexer lex_;
  TToken tok_;
  std::vector<std::string> *errors_;
};

bool StartsWithNoCase(std::string_view line, std::string_view prefix) {
  // A line shorter than the prefix never matches.
  return line.size() >= prefix.size() && AnsiSameText(line.substr(0, prefix.size()), prefix);
}

} // namespace

TCompObject ParseComponentText(std::string_view text, std::vector<std::string> *errors) {
  // errors may be null, and then recoverable problems are dropped; otherwise each is appended with
  // its line. Fatal problems throw EQVCompTextError, and a TParseError reaching here is rethrown
  // as one so callers see a single exception type.
  TParser parser(text, errors);
  try {
    return parser.ParseRoot();
  } catch (const TParseError &e) {
    throw EQVCompTextError(e.Message);
  }
}

std::string FindComponentBlock(const std::vector<std::string> &lines, std::string_view name,
                               std::string_view className) {
  // The header is matched as a prefix at column 0, so the class name may be followed by more
  // characters, and the check on 'o' is case-sensitive though the comparison is not; only the
  // first match is used. Lines are copied with CRLF up to and including the next line starting
  // with "end" at column 0, so indented ends of children do not stop it. For {"object A: TX", "
  // Left = 1", "end"} the result is "object A: TX\r\n  Left = 1\r\nend\r\n"; no match gives an
  // empty string.
  const std::string opening = "object " + std::string(name) + ": " + std::string(className);
  std::string block;
  bool inside = false;
  for (const std::string &line : lines) {
    if (!inside) {
      if (line.empty() || line[0] != 'o' || !StartsWithNoCase(line, opening)) continue;
      inside = true;
    }
    block += line;
    block += "\r\n";
    if (line.compare(0, 3, "end") == 0) break;
  }
  return block;
}

std::vector<std::string> ReplaceDefaultBlocks(const std::vector<std::string> &lines,
                                              std::string_view name, std::string_view className) {
  // Builds the Default header and its renamed form and passes each line with both to ReplaceAll;
  // out keeps one entry per input line, in the same order.
  const std::string from = "object Default: " + std::string(className);
  const std::string to = "object " + std::string(name) + ": " + std::string(className);
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const std::string &line : lines)
    out.push_back(ReplaceAll(from, to, line, false));
  return out;
}
