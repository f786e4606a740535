// RTF reader: a tokenizer over the bytes with an explicit group stack (never
// recursion), so that deep nesting costs bounded memory and no stack.
#include "RtfReader.h"

#include "RtfText.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

// Groups nested deeper than this share their parent's state; destinations found
// there are skipped whole. Real documents nest a few dozen levels.
constexpr std::size_t kMaxDepth = 1024;

enum class Dest : std::uint8_t {
  Text,
  FontTable,
  ColorTable,
  Pict,
  ObjClass,
  ObjData,
  FieldInst,
  NumberText, // \pntext, \listtext: the number as text for readers without lists
  Pn,
  PnTextBefore,
  PnTextAfter,
};

struct State {
  Dest dest = Dest::Text;
  int uc = 1;
  int link = -1; // index into the reader's link targets
  std::size_t groupStart = 0;
  TRtfCharFormat chr;
  TRtfParaFormat para;
};

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Non-starred destinations whose content is never text.
bool IsSkippedDestination(std::string_view word) {
  static constexpr std::string_view kWords[] = {"stylesheet",
                                                "info",
                                                "header",
                                                "headerl",
                                                "headerr",
                                                "headerf",
                                                "footer",
                                                "footerl",
                                                "footerr",
                                                "footerf",
                                                "footnote",
                                                "annotation",
                                                "nonshppict",
                                                "listtable",
                                                "listoverridetable",
                                                "revtbl",
                                                "rsidtbl",
                                                "filetbl",
                                                "pgdsctbl",
                                                "xe",
                                                "tc",
                                                "txe",
                                                "template",
                                                "atnid",
                                                "atnauthor",
                                                "private",
                                                "comment",
                                                "doccomm",
                                                "author",
                                                "operator",
                                                "title",
                                                "subject",
                                                "keywords",
                                                "pnseclvl",
                                                "fldtype",
                                                "mmathPr",
                                                "themedata",
                                                "colorschememapping",
                                                "latentstyles",
                                                "datastore",
                                                "xmlnstbl",
                                                "bkmkstart",
                                                "bkmkend",
                                                "shpinst",
                                                "background",
                                                "objalias",
                                                "objsect",
                                                "objtime",
                                                "objname",
                                                "userprops",
                                                "docvar",
                                                "generator",
                                                "ftnsep",
                                                "ftnsepc",
                                                "ftncn",
                                                "aftnsep",
                                                "aftnsepc",
                                                "aftncn",
                                                "listpicture",
                                                "wgrffmtfilter",
                                                "blipuid",
                                                "picprop",
                                                "defchp",
                                                "defpap"};
  // Every control word of the text is looked up here: a sorted copy halves
  // the search each step instead of walking the whole list.
  static const std::vector<std::string_view> sorted = [] {
    std::vector<std::string_view> words(std::begin(kWords), std::end(kWords));
    std::sort(words.begin(), words.end());
    return words;
  }();
  return std::binary_search(sorted.begin(), sorted.end(), word);
}

// The character of a word such as \bullet, or 0.
std::uint32_t SpecialCharacter(std::string_view w) {
  static constexpr std::pair<std::string_view, std::uint32_t> kWords[] = {
      {"bullet", 0x2022},    {"emdash", 0x2014}, {"endash", 0x2013},
      {"lquote", 0x2018},    {"rquote", 0x2019}, {"ldblquote", 0x201C},
      {"rdblquote", 0x201D}, {"emspace", ' '},   {"enspace", ' '}};
  for (const auto &[word, cp] : kWords)
    if (word == w) return cp;
  return 0;
}

// The URL of a HYPERLINK field instruction, empty for other fields.
std::string HyperlinkTarget(std::string_view inst) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < inst.size()) {
    while (i < inst.size() && (inst[i] == ' ' || inst[i] == '\t'))
      ++i;
    if (i >= inst.size()) break;
    std::string token;
    if (inst[i] == '"') {
      ++i;
      while (i < inst.size() && inst[i] != '"')
        token += inst[i++];
      ++i;
    } else {
      while (i < inst.size() && inst[i] != ' ' && inst[i] != '\t')
        token += inst[i++];
    }
    tokens.push_back(token);
  }
  if (tokens.empty()) return {};
  std::string name = tokens[0];
  for (char &c : name)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name != "HYPERLINK") return {};
  std::string url, anchor;
  for (std::size_t t = 1; t < tokens.size(); ++t) {
    const std::string &token = tokens[t];
    if (token.size() == 2 && token[0] == '\\') {
      const char sw = static_cast<char>(std::tolower(static_cast<unsigned char>(token[1])));
      if (sw == 'l' && t + 1 < tokens.size())
        anchor = tokens[++t];
      else if ((sw == 'o' || sw == 't') && t + 1 < tokens.size())
        ++t;
      continue;
    }
    if (url.empty()) url = token;
  }
  if (!anchor.empty()) url += "#" + anchor;
  // Line breaks and tabs are not part of an address.
  std::erase_if(url, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  return url;
}

// Completes a group cut off by the end of the input so that it reads back the same:
// a cut \binN or a lone backslash at the end is dropped, missing braces are added.
std::string CloseCutOffGroup(std::string raw) {
  int open = 0;
  std::size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    if (c == '{')
      ++open;
    else if (c == '}')
      --open;
    if (c != '\\') {
      ++i;
      continue;
    }
    if (i + 1 >= raw.size()) {
      raw.pop_back();
      break;
    }
    if (raw.compare(i + 1, 3, "bin") == 0 && i + 4 < raw.size() && IsDigit(raw[i + 4])) {
      std::size_t j = i + 4;
      unsigned long long count = 0;
      while (j < raw.size() && IsDigit(raw[j])) {
        count = std::min<unsigned long long>(count * 10 + (raw[j] - '0'), 1ULL << 40);
        ++j;
      }
      if (j < raw.size() && raw[j] == ' ') ++j;
      if (count > raw.size() - j) {
        raw.resize(i);
        break;
      }
      i = j + count;
      continue;
    }
    i += 2;
  }
  if (open > 0) raw.append(static_cast<std::size_t>(open), '}');
  return raw;
}

class Parser {
public:
  explicit Parser(std::string_view in) : in_(in) {}
  TRtfDocument Run();

private:
  // Groups and destinations.
  void OpenGroup();
  void CloseGroup();
  void SkipGroup();
  void EndOfGroupActions();
  std::size_t Depth() const { return stack_.size(); }

  // Tokens.
  void ControlWord();
  void ControlSymbol(char c);
  void Word(std::string_view word, bool hasParam, int param, bool starred);
  void HexByte();
  void Binary(int count);
  void Char(std::uint32_t cp);
  void RawByte(unsigned char byte);
  void PlainText();

  // Content.
  TRtfCharFormat CurrentFormat() const;
  void FlushText();
  void EndParagraph();
  void CommitFont();
  void CommitColor();
  void FinishPicture();
  void FinishObject();
  void FinishPn();
  TColor ColorAt(int index) const;
  int FontAt(int number) const;
  void FixNumbering(TRtfParaFormat &para, std::vector<TRtfRun> &runs);
  void AddRun(TRtfRun run);
  void Unicode(int param);

  std::string_view in_;
  std::size_t pos_ = 0;
  bool done_ = false;
  std::vector<State> stack_;
  State st_;
  std::size_t overflow_ = 0;
  int ucSkip_ = 0;
  std::uint32_t highSurrogate_ = 0;
  TRtfDocument doc_;

  // Text of the current paragraph.
  std::vector<TRtfRun> runs_;
  std::string text_;
  TRtfCharFormat textFormat_;
  std::vector<std::string> links_;

  // Font and colour tables.
  std::unordered_map<int, int> fontNumbers_;
  int defaultFontNumber_ = 0;
  bool fontOpen_ = false;
  std::size_t fontTableDepth_ = 0;
  int fontNumber_ = 0;
  TRtfFont font_;
  std::vector<std::optional<TColor>> colors_;
  int red_ = 0, green_ = 0, blue_ = 0;
  bool colorGiven_ = false;

  // Pictures, objects, fields, list numbers.
  std::size_t pictDepth_ = 0; // 0: none open
  TRtfPicture pict_;
  int nibble_ = -1;
  std::size_t objectDepth_ = 0, resultDepth_ = 0;
  TRtfObject object_;
  int objectNibble_ = -1;
  struct Field {
    std::size_t depth;
    std::string inst;
  };
  std::vector<Field> fields_;
  std::size_t pnDepth_ = 0;
  TRtfNumbering pn_;
  std::string numberText_;
  bool starPending_ = false;
  bool closingAtEnd_ = false;
  std::size_t wordStart_ = 0; // the backslash of the word being handled
  TRtfTabKind pendingTab_ = TRtfTabKind::Left;
};

TRtfDocument Parser::Run() {
  std::size_t start = 0;
  if (!IsRtf(in_)) throw ERtfError("Not an RTF document");
  while (in_[start] != '{')
    ++start;
  pos_ = start;
  st_.chr.Font = -1; // until the font table is read
  // Every group's state is saved on "{"; the outermost one is the document.
  while (pos_ < in_.size() && !done_) {
    const char c = in_[pos_];
    if (c == '{') {
      ++pos_;
      OpenGroup();
    } else if (c == '}') {
      ++pos_;
      CloseGroup();
    } else if (c == '\\') {
      ++pos_;
      if (pos_ >= in_.size()) break;
      if (IsLetter(in_[pos_]))
        ControlWord();
      else
        ControlSymbol(in_[pos_++]);
    } else if (ucSkip_ > 0) {
      ++pos_;
      if (c != '\r' && c != '\n') --ucSkip_;
    } else if (st_.dest == Dest::Text && static_cast<unsigned char>(c) >= 0x20 &&
               static_cast<unsigned char>(c) < 0x80) {
      PlainText();
    } else {
      ++pos_;
      RawByte(static_cast<unsigned char>(c));
    }
  }
  // A cut-off document: close what is open so that pending content is kept.
  closingAtEnd_ = true;
  while (!done_ && (overflow_ > 0 || !stack_.empty()))
    CloseGroup();
  FlushText();
  if (!runs_.empty()) EndParagraph();
  return std::move(doc_);
}

void Parser::OpenGroup() {
  ucSkip_ = 0;
  starPending_ = false;
  if (stack_.size() >= kMaxDepth) {
    ++overflow_;
    return;
  }
  stack_.push_back(st_);
  st_.groupStart = pos_ - 1;
}

void Parser::CloseGroup() {
  ucSkip_ = 0;
  starPending_ = false;
  if (overflow_ > 0) {
    --overflow_;
    return;
  }
  if (stack_.empty()) {
    done_ = true;
    return;
  }
  EndOfGroupActions();
  if (stack_.size() == 1) {
    // The document ends: its last paragraph has the format in effect here.
    FlushText();
    if (!runs_.empty() || !numberText_.empty()) EndParagraph();
  }
  const bool wasFontTable = st_.dest == Dest::FontTable;
  const Dest childDest = st_.dest;
  st_ = std::move(stack_.back());
  stack_.pop_back();
  if (wasFontTable && st_.dest != Dest::FontTable) {
    CommitFont();
    if (st_.chr.Font < 0 && !doc_.Fonts.empty()) st_.chr.Font = doc_.DefaultFont;
  }
  if (childDest == Dest::Pn && st_.dest != Dest::Pn) FinishPn();
  if (stack_.empty()) done_ = true;
}

// What ends with the group at the current depth: pictures, objects, fields, fonts.
void Parser::EndOfGroupActions() {
  const std::size_t depth = Depth();
  if (st_.dest == Dest::FontTable && fontOpen_ && depth == fontTableDepth_ + 1)
    CommitFont(); // {\f1 Name} without ";"
  if (pictDepth_ == depth) FinishPicture();
  if (resultDepth_ == depth) resultDepth_ = 0;
  if (objectDepth_ == depth) FinishObject();
  while (!fields_.empty() && fields_.back().depth >= depth)
    fields_.pop_back();
}

// Skips the rest of the group that is open now, braces counted, \bin data jumped.
void Parser::SkipGroup() {
  int depth = 1;
  bool closed = false;
  while (pos_ < in_.size()) {
    const char c = in_[pos_++];
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth == 0) {
        closed = true;
        break;
      }
    } else if (c == '\\' && pos_ < in_.size()) {
      // \binN data may hold braces; everything else after a backslash is one symbol
      // or the letters of a word, which are harmless here.
      if (in_.compare(pos_, 3, "bin") == 0 && pos_ + 3 < in_.size() && IsDigit(in_[pos_ + 3])) {
        pos_ += 3;
        long long count = 0;
        int digits = 0;
        while (pos_ < in_.size() && IsDigit(in_[pos_])) {
          if (digits++ < 12) count = count * 10 + (in_[pos_] - '0');
          ++pos_;
        }
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        pos_ += static_cast<std::size_t>(std::min<long long>(count, in_.size() - pos_));
        continue;
      }
      ++pos_;
    }
  }
  // The group ends as with any "}": what started in it before the skipped part (an
  // object, a picture, a field) ends with it. A cut-off group is closed at the end.
  if (closed) CloseGroup();
}

void Parser::ControlWord() {
  wordStart_ = pos_ - 1;
  const std::size_t start = pos_;
  while (pos_ < in_.size() && IsLetter(in_[pos_]) && pos_ - start < 32)
    ++pos_;
  const std::string_view word = in_.substr(start, pos_ - start);
  while (pos_ < in_.size() && IsLetter(in_[pos_]))
    ++pos_; // an over-long word is cut
  bool hasParam = false, negative = false;
  long long value = 0;
  if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && IsDigit(in_[pos_ + 1])) {
    negative = true;
    ++pos_;
  }
  int digits = 0;
  while (pos_ < in_.size() && IsDigit(in_[pos_])) {
    hasParam = true;
    if (digits++ < 10) value = value * 10 + (in_[pos_] - '0');
    ++pos_;
  }
  if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
  value = std::clamp<long long>(negative ? -value : value, -2147483647LL, 2147483647LL);
  const bool starred = starPending_;
  starPending_ = false;
  if (ucSkip_ > 0 && word != "bin") {
    --ucSkip_;
    return;
  }
  Word(word, hasParam, static_cast<int>(value), starred);
}

void Parser::ControlSymbol(char c) {
  if (c == '\'') {
    HexByte();
    return;
  }
  if (c == '*') {
    starPending_ = true;
    return;
  }
  if (ucSkip_ > 0) {
    --ucSkip_;
    return;
  }
  switch (c) {
  case '\\':
  case '{':
  case '}':
    Char(static_cast<unsigned char>(c));
    break;
  case '~':
    Char(0xA0);
    break;
  case '_':
    Char(0x2011);
    break;
  case '\r':
  case '\n':
    Word("par", false, 0, false);
    break;
  case '\t':
    Char('\t');
    break;
  default:
    break; // \- optional hyphen, \| \: index marks
  }
}

void Parser::HexByte() {
  int value = 0, digits = 0;
  while (digits < 2 && pos_ < in_.size() && HexValue(in_[pos_]) >= 0) {
    value = value * 16 + HexValue(in_[pos_++]);
    ++digits;
  }
  if (digits == 0) return; // "\'" with no hex digits says nothing
  if (ucSkip_ > 0) {
    --ucSkip_;
    return;
  }
  RawByte(static_cast<unsigned char>(value));
}

void Parser::Binary(int count) {
  const std::size_t n = count > 0 ? std::min<std::size_t>(count, in_.size() - pos_) : 0;
  if (st_.dest == Dest::Pict && overflow_ == 0)
    pict_.Data.append(in_.substr(pos_, n));
  else if (st_.dest == Dest::ObjData && overflow_ == 0)
    object_.Data.append(in_.substr(pos_, n));
  pos_ += n;
}

// A byte of text outside control words: decoded per destination.
void Parser::RawByte(unsigned char byte) {
  switch (st_.dest) {
  case Dest::Pict:
  case Dest::ObjData: {
    const int v = HexValue(static_cast<char>(byte));
    if (v < 0) return; // line breaks and bad hex are ignored
    int &nibble = st_.dest == Dest::Pict ? nibble_ : objectNibble_;
    std::string &data = st_.dest == Dest::Pict ? pict_.Data : object_.Data;
    if (nibble < 0) {
      nibble = v;
    } else {
      data += static_cast<char>(nibble * 16 + v);
      nibble = -1;
    }
    return;
  }
  case Dest::FontTable:
    if (byte == ';')
      CommitFont();
    else if (byte >= 0x20)
      font_.Name += static_cast<char>(byte);
    return;
  case Dest::ColorTable:
    if (byte == ';') CommitColor();
    return;
  case Dest::ObjClass:
    if (byte >= 0x20) object_.ClassName += static_cast<char>(byte);
    return;
  default:
    if (byte == '\r' || byte == '\n' || byte == 0) return;
    if (byte == '\t')
      Char('\t');
    else if (byte >= 0x20)
      Char(RtfCp1252ToUnicode(byte));
  }
}

// A run of printable ASCII in the text destination, taken in one piece.
void Parser::PlainText() {
  const std::size_t start = pos_;
  while (pos_ < in_.size()) {
    const unsigned char c = static_cast<unsigned char>(in_[pos_]);
    if (c < 0x20 || c >= 0x80 || c == '\\' || c == '{' || c == '}') break;
    ++pos_;
  }
  if (objectDepth_ != 0) return; // an object's own text stays in its raw group
  const TRtfCharFormat format = CurrentFormat();
  if (!text_.empty() && !(format == textFormat_)) FlushText();
  if (text_.empty()) textFormat_ = format;
  text_.append(in_.substr(start, pos_ - start));
}

void Parser::Char(std::uint32_t cp) {
  switch (st_.dest) {
  case Dest::Text: {
    // Control characters other than tab and line break are not text (\u1, \'01).
    if (objectDepth_ != 0 || (cp < 0x20 && cp != '\t' && cp != '\n')) return;
    const TRtfCharFormat format = CurrentFormat();
    if (!text_.empty() && !(format == textFormat_)) FlushText();
    if (text_.empty()) textFormat_ = format;
    RtfAppendUtf8(text_, cp);
    return;
  }
  case Dest::FieldInst:
  case Dest::NumberText:
  case Dest::PnTextBefore:
  case Dest::PnTextAfter:
    if (cp < 0x20 && cp != '\t') return; // a list number or field code is one line
    break;
  default:
    break;
  }
  switch (st_.dest) {
  case Dest::FieldInst:
    if (!fields_.empty()) RtfAppendUtf8(fields_.back().inst, cp);
    return;
  case Dest::NumberText:
    RtfAppendUtf8(numberText_, cp);
    return;
  case Dest::PnTextBefore:
    RtfAppendUtf8(pn_.TextBefore, cp);
    return;
  case Dest::PnTextAfter:
    RtfAppendUtf8(pn_.TextAfter, cp);
    return;
  case Dest::FontTable:
  case Dest::ObjClass:
  case Dest::ColorTable:
  case Dest::Pict:
  case Dest::ObjData: {
    const int b = RtfUnicodeToCp1252(cp);
    RawByte(static_cast<unsigned char>(b < 0 ? '?' : b));
    return;
  }
  case Dest::Text:
  case Dest::Pn:
    return;
  }
}

TRtfCharFormat Parser::CurrentFormat() const {
  TRtfCharFormat f = st_.chr;
  if (st_.link >= 0) f.Link = links_[st_.link];
  return f;
}

void Parser::AddRun(TRtfRun run) {
  if (run.Kind == TRtfRunKind::Text && !runs_.empty() && runs_.back().Kind == TRtfRunKind::Text &&
      runs_.back().Format == run.Format) {
    runs_.back().Text += run.Text;
    return;
  }
  runs_.push_back(std::move(run));
}

void Parser::FlushText() {
  if (text_.empty()) return;
  TRtfRun run;
  run.Text = std::move(text_);
  run.Format = textFormat_;
  AddRun(std::move(run));
  text_.clear();
}

// A paragraph without list formatting whose \pntext or \listtext shows a bullet or a
// number gets that numbering; any other such text is kept as the paragraph's text.
void Parser::FixNumbering(TRtfParaFormat &para, std::vector<TRtfRun> &runs) {
  const std::string original = numberText_;
  std::string text = numberText_;
  numberText_.clear();
  if (para.Numbering.Style != TRtfNumberStyle::None || text.empty()) return;
  while (!text.empty() && (text.back() == '\t' || text.back() == ' '))
    text.pop_back();
  while (!text.empty() && (text.front() == '\t' || text.front() == ' '))
    text.erase(0, 1);
  if (text.empty()) return;
  static const char *kBullets[] = {
      "\xE2\x80\xA2", "\xC2\xB7", "\xEF\x82\xB7", "-", "*", "\xE2\x97\x8F",
      "\xE2\x96\xAA", "o",        "\xC2\xA7"};
  for (const char *b : kBullets) {
    if (text == b) {
      para.Numbering.Style = TRtfNumberStyle::Bullet;
      para.Numbering.Bullet = text == "\xC2\xB7" || text == "\xEF\x82\xB7" ? "\xE2\x80\xA2" : text;
      return;
    }
  }
  std::size_t digits = 0;
  while (digits < text.size() && digits < 9 && IsDigit(text[digits]))
    ++digits;
  if (digits > 0 && digits + 1 == text.size() && (text.back() == '.' || text.back() == ')')) {
    para.Numbering.Style = TRtfNumberStyle::Arabic;
    para.Numbering.Start = std::stoi(text.substr(0, digits));
    para.Numbering.TextAfter = text.substr(digits);
    // Consecutive items belong to one list that starts at its first number.
    if (!doc_.Paragraphs.empty()) {
      const TRtfNumbering &prev = doc_.Paragraphs.back().Format.Numbering;
      if (prev.Style == TRtfNumberStyle::Arabic && prev.TextAfter == para.Numbering.TextAfter)
        para.Numbering.Start = prev.Start;
    }
    return;
  }
  if (!runs.empty() && runs.front().Kind == TRtfRunKind::Text) {
    runs.front().Text.insert(0, original);
    return;
  }
  TRtfRun run;
  run.Text = original;
  run.Format = CurrentFormat();
  runs.insert(runs.begin(), std::move(run));
}

void Parser::EndParagraph() {
  FlushText();
  TRtfParagraph para;
  para.Format = st_.para;
  para.Runs = std::move(runs_);
  runs_.clear();
  FixNumbering(para.Format, para.Runs);
  doc_.Paragraphs.push_back(std::move(para));
}

void Parser::CommitFont() {
  if (!fontOpen_) return;
  fontOpen_ = false;
  std::string name = font_.Name;
  while (!name.empty() && name.back() == ' ')
    name.pop_back();
  while (!name.empty() && name.front() == ' ')
    name.erase(0, 1);
  font_.Name = name;
  if (!fontNumbers_.count(fontNumber_)) {
    fontNumbers_[fontNumber_] = static_cast<int>(doc_.Fonts.size());
    if (fontNumber_ == defaultFontNumber_) doc_.DefaultFont = static_cast<int>(doc_.Fonts.size());
    doc_.Fonts.push_back(font_);
  }
  font_ = TRtfFont();
}

void Parser::CommitColor() {
  if (colorGiven_)
    colors_.push_back(static_cast<TColor>(red_ | (green_ << 8) | (blue_ << 16)));
  else
    colors_.push_back(std::nullopt);
  red_ = green_ = blue_ = 0;
  colorGiven_ = false;
}

TColor Parser::ColorAt(int index) const {
  if (index < 0 || index >= static_cast<int>(colors_.size()) || !colors_[index])
    return RtfAutoColor;
  return *colors_[index];
}

int Parser::FontAt(int number) const {
  const auto it = fontNumbers_.find(number);
  if (it != fontNumbers_.end()) return it->second;
  return doc_.Fonts.empty() ? -1 : doc_.DefaultFont;
}

void Parser::FinishPicture() {
  pictDepth_ = 0;
  nibble_ = -1;
  if (objectDepth_ != 0) {
    if (resultDepth_ != 0 && !object_.HasResult) {
      object_.Result = std::move(pict_);
      object_.HasResult = true;
    }
  } else {
    FlushText();
    TRtfRun run;
    run.Kind = TRtfRunKind::Picture;
    run.Format = CurrentFormat();
    run.Index = static_cast<int>(doc_.Pictures.size());
    doc_.Pictures.push_back(std::move(pict_));
    AddRun(std::move(run));
  }
  pict_ = TRtfPicture();
}

void Parser::FinishObject() {
  const std::size_t end = std::min(pos_, in_.size());
  object_.Raw.assign(in_.substr(st_.groupStart, end - st_.groupStart));
  if (closingAtEnd_) object_.Raw = CloseCutOffGroup(std::move(object_.Raw));
  objectDepth_ = 0;
  resultDepth_ = 0;
  objectNibble_ = -1;
  FlushText();
  TRtfRun run;
  run.Kind = TRtfRunKind::Object;
  run.Format = stack_.empty() ? st_.chr : stack_.back().chr;
  run.Index = static_cast<int>(doc_.Objects.size());
  doc_.Objects.push_back(std::move(object_));
  AddRun(std::move(run));
  object_ = TRtfObject();
}

// Applies the list properties read in a \pn group to the paragraph around it.
void Parser::FinishPn() {
  pnDepth_ = 0;
  TRtfNumbering n = std::move(pn_);
  pn_ = TRtfNumbering();
  if (n.Style == TRtfNumberStyle::Bullet) {
    const bool symbol = n.Font >= 0 && n.Font < static_cast<int>(doc_.Fonts.size()) &&
                        (doc_.Fonts[n.Font].CharSet == 2 || doc_.Fonts[n.Font].Name == "Symbol");
    n.Bullet = n.TextBefore;
    n.TextBefore.clear();
    n.TextAfter.clear();
    // The Symbol font has its bullet at B7, which Windows-1252 reads as a middle dot.
    if (n.Bullet.empty() || (symbol && n.Bullet == "\xC2\xB7")) n.Bullet = "\xE2\x80\xA2";
  }
  st_.para.Numbering = std::move(n);
}

// \uN: N is a signed 16-bit number; surrogate pairs come as two words. The next
// \ucN characters are the fallback for readers without Unicode and are skipped.
void Parser::Unicode(int param) {
  ucSkip_ = st_.uc;
  if (param < -32768 || param > 65535) return; // not a UTF-16 unit
  std::uint32_t cp = static_cast<std::uint32_t>(param < 0 ? param + 65536 : param) & 0xFFFF;
  ucSkip_ = st_.uc;
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    highSurrogate_ = cp;
    return;
  }
  if (cp >= 0xDC00 && cp <= 0xDFFF) {
    if (highSurrogate_ == 0) return;
    cp = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (cp - 0xDC00);
  }
  highSurrogate_ = 0;
  Char(cp);
}

void Parser::Word(std::string_view w, bool hasParam, int param, bool starred) {
  const bool on = !hasParam || param != 0;
  const std::size_t depth = Depth();

  // Destinations. Deep inside the nesting limit they are skipped whole, because
  // their group shares the state of its parent and could not be closed cleanly.
  const auto destination = [&](Dest dest) {
    if (overflow_ > 0) {
      SkipGroup();
      return false;
    }
    st_.dest = dest;
    return true;
  };

  if (w == "bin") { // binary data is skipped the same way in every destination
    Binary(param);
    return;
  }

  switch (st_.dest) {
  case Dest::FontTable:
    if (w == "f") {
      CommitFont();
      fontOpen_ = true;
      fontNumber_ = param;
      return;
    }
    if (w == "fcharset")
      font_.CharSet = param;
    else if (w == "fprq")
      font_.Pitch = param;
    else if (w.size() > 1 && w[0] == 'f' &&
             (w == "fnil" || w == "froman" || w == "fswiss" || w == "fmodern" || w == "fscript" ||
              w == "fdecor" || w == "ftech" || w == "fbidi"))
      font_.Family = std::string(w);
    else if (starred || IsSkippedDestination(w))
      SkipGroup();
    return;
  case Dest::ColorTable:
    if (w == "red")
      red_ = param & 0xFF, colorGiven_ = true;
    else if (w == "green")
      green_ = param & 0xFF, colorGiven_ = true;
    else if (w == "blue")
      blue_ = param & 0xFF, colorGiven_ = true;
    else if (starred)
      SkipGroup();
    return;
  case Dest::Pict:
    if (w == "pngblip")
      pict_.Kind = TRtfPictureKind::Png;
    else if (w == "jpegblip")
      pict_.Kind = TRtfPictureKind::Jpeg;
    else if (w == "dibitmap")
      pict_.Kind = TRtfPictureKind::Dib, pict_.KindParam = param;
    else if (w == "wbitmap")
      pict_.Kind = TRtfPictureKind::Bitmap, pict_.KindParam = param;
    else if (w == "wmetafile")
      pict_.Kind = TRtfPictureKind::Wmf, pict_.KindParam = param;
    else if (w == "emfblip")
      pict_.Kind = TRtfPictureKind::Emf;
    else if (w == "macpict" || w == "pmmetafile")
      pict_.Kind = TRtfPictureKind::Other, pict_.KindWord = std::string(w), pict_.KindParam = param;
    else if (w == "picw")
      pict_.Width = param;
    else if (w == "pich")
      pict_.Height = param;
    else if (w == "picwgoal")
      pict_.GoalWidth = param;
    else if (w == "pichgoal")
      pict_.GoalHeight = param;
    else if (w == "picscalex")
      pict_.ScaleX = param;
    else if (w == "picscaley")
      pict_.ScaleY = param;
    else if (w == "bin")
      Binary(param);
    else if (starred || IsSkippedDestination(w))
      SkipGroup();
    return;
  case Dest::Pn:
    if (w == "pnlvlblt")
      pn_.Style = TRtfNumberStyle::Bullet;
    else if ((w == "pnlvlbody" || w == "pnlvl") && pn_.Style == TRtfNumberStyle::None)
      pn_.Style = TRtfNumberStyle::Arabic;
    else if (w == "pndec")
      pn_.Style = TRtfNumberStyle::Arabic;
    else if (w == "pnlcltr")
      pn_.Style = TRtfNumberStyle::LowerLetter;
    else if (w == "pnucltr")
      pn_.Style = TRtfNumberStyle::UpperLetter;
    else if (w == "pnlcrm")
      pn_.Style = TRtfNumberStyle::LowerRoman;
    else if (w == "pnucrm")
      pn_.Style = TRtfNumberStyle::UpperRoman;
    else if (w == "pnstart")
      pn_.Start = param;
    else if (w == "pnindent")
      pn_.Indent = param;
    else if (w == "pnf")
      pn_.Font = FontAt(param);
    else if (w == "pntxtb")
      destination(Dest::PnTextBefore);
    else if (w == "pntxta")
      destination(Dest::PnTextAfter);
    else if (starred)
      SkipGroup();
    return;
  case Dest::ObjData:
    if (w == "bin")
      Binary(param);
    else if (starred)
      SkipGroup();
    return;
  case Dest::ObjClass:
    if (starred) SkipGroup();
    return;
  case Dest::PnTextBefore:
  case Dest::PnTextAfter:
    if (starred)
      SkipGroup();
    else if (w == "tab")
      Char('\t');
    else if (w == "u")
      Unicode(param);
    else if (const std::uint32_t cp = SpecialCharacter(w))
      Char(cp);
    return;
  default:
    break;
  }

  // Words that start a destination.
  // An object's raw bytes may hold tables of their own, which are not the document's.
  if ((w == "fonttbl" || w == "colortbl") && objectDepth_ != 0) {
    SkipGroup();
    return;
  }
  if (w == "fonttbl") {
    if (destination(Dest::FontTable)) {
      fontOpen_ = false;
      fontTableDepth_ = depth;
    }
    return;
  }
  if (w == "colortbl") {
    if (destination(Dest::ColorTable)) colors_.clear(), colorGiven_ = false;
    return;
  }
  if (w == "pict") {
    if (pictDepth_ == 0 && destination(Dest::Pict)) {
      pict_ = TRtfPicture();
      pictDepth_ = depth;
      nibble_ = -1;
    }
    return;
  }
  if (w == "shppict") return; // holds the \pict that Word-like writers show
  if (w == "object") {
    // Only a group that starts with \object is one: its raw bytes must not repeat
    // text that was read before the word.
    const std::string_view before = in_.substr(st_.groupStart + 1, wordStart_ - st_.groupStart - 1);
    const bool first = before.find_first_not_of("\r\n") == std::string_view::npos;
    if (first && objectDepth_ == 0 && pictDepth_ == 0 && overflow_ == 0 && depth > 1) {
      FlushText();
      object_ = TRtfObject();
      objectDepth_ = depth;
    }
    return;
  }
  if (objectDepth_ != 0) {
    if (w == "objclass")
      destination(Dest::ObjClass);
    else if (w == "objdata") {
      if (destination(Dest::ObjData)) objectNibble_ = -1;
    } else if (w == "result")
      resultDepth_ = resultDepth_ ? resultDepth_ : depth;
    else if (w == "objw")
      object_.Width = param;
    else if (w == "objh")
      object_.Height = param;
    else if (starred || IsSkippedDestination(w) || w == "fldinst")
      SkipGroup();
    return; // formatting inside an object belongs to its raw bytes
  }
  if (w == "field") {
    if (overflow_ == 0) fields_.push_back({depth, {}});
    return;
  }
  if (w == "fldinst") {
    if (fields_.empty())
      SkipGroup();
    else
      destination(Dest::FieldInst);
    return;
  }
  if (w == "fldrslt") {
    if (!fields_.empty()) {
      const std::string url = HyperlinkTarget(fields_.back().inst);
      if (!url.empty()) {
        links_.push_back(url);
        st_.link = static_cast<int>(links_.size()) - 1;
      }
    }
    return;
  }
  if (w == "pn") {
    if (destination(Dest::Pn)) {
      pn_ = TRtfNumbering();
      pnDepth_ = depth;
    }
    return;
  }
  if (w == "pntext" || w == "listtext") {
    if (destination(Dest::NumberText)) numberText_.clear();
    return;
  }
  if (st_.dest == Dest::FieldInst || st_.dest == Dest::NumberText) {
    if (starred)
      SkipGroup();
    else if (w == "tab")
      Char('\t');
    else if (w == "u")
      Unicode(param);
    else if (const std::uint32_t cp = SpecialCharacter(w))
      Char(cp);
    return;
  }
  if (starred || IsSkippedDestination(w)) {
    SkipGroup();
    return;
  }

  if (const std::uint32_t cp = SpecialCharacter(w)) {
    Char(cp);
    return;
  }
  // Document, character and paragraph properties.
  switch (w[0]) {
  case 'a':
    if (w == "ansicpg") return; // texts are Windows-1252 throughout
    break;
  case 'b':
    if (w == "b")
      st_.chr.Bold = on;
    else if (w == "bin")
      Binary(param);
    return;
  case 'c':
    if (w == "cf")
      st_.chr.Color = ColorAt(param);
    else if (w == "cb")
      st_.chr.Highlight = param ? ColorAt(param) : RtfAutoColor;
    else if (w == "cell" || w == "nestcell")
      Char('\t');
    return;
  case 'd':
    if (w == "deff") {
      defaultFontNumber_ = param;
      const auto it = fontNumbers_.find(param);
      if (it != fontNumbers_.end()) doc_.DefaultFont = it->second;
    } else if (w == "deflang")
      doc_.Language = param;
    else if (w == "dn")
      st_.chr.Vertical = on ? TRtfVertical::Sub : TRtfVertical::Normal;
    return;
  case 'f':
    if (w == "f")
      st_.chr.Font = FontAt(param);
    else if (w == "fs")
      st_.chr.Size = param > 0 ? std::min(param, 3276) : 24;
    else if (w == "fi")
      st_.para.FirstIndent = param;
    return;
  case 'h':
    if (w == "highlight") st_.chr.Highlight = param ? ColorAt(param) : RtfAutoColor;
    return;
  case 'i':
    if (w == "i") st_.chr.Italic = on;
    return;
  case 'l':
    if (w == "line")
      Char('\n');
    else if (w == "li")
      st_.para.LeftIndent = param;
    return;
  case 'n':
    if (w == "nosupersub")
      st_.chr.Vertical = TRtfVertical::Normal;
    else if (w == "nestrow")
      EndParagraph();
    return;
  case 'p':
    if (w == "par")
      EndParagraph();
    else if (w == "pard")
      st_.para = TRtfParaFormat();
    else if (w == "plain") {
      st_.chr = TRtfCharFormat();
      st_.chr.Font = doc_.Fonts.empty() ? -1 : doc_.DefaultFont;
    } else if (w == "page")
      EndParagraph();
    else if (w == "protect")
      st_.chr.Protected = on;
    return;
  case 'q':
    if (w == "ql")
      st_.para.Align = TRtfAlign::Left;
    else if (w == "qc")
      st_.para.Align = TRtfAlign::Center;
    else if (w == "qr")
      st_.para.Align = TRtfAlign::Right;
    else if (w == "qj")
      st_.para.Align = TRtfAlign::Justify;
    return;
  case 'r':
    if (w == "ri")
      st_.para.RightIndent = param;
    else if (w == "row")
      EndParagraph();
    return;
  case 's':
    if (w == "strike" || w == "striked")
      st_.chr.StrikeOut = on;
    else if (w == "sub")
      st_.chr.Vertical = on ? TRtfVertical::Sub : TRtfVertical::Normal;
    else if (w == "super")
      st_.chr.Vertical = on ? TRtfVertical::Super : TRtfVertical::Normal;
    else if (w == "sb")
      st_.para.SpaceBefore = param;
    else if (w == "sa")
      st_.para.SpaceAfter = param;
    else if (w == "sl")
      st_.para.LineSpacing = param;
    else if (w == "slmult")
      st_.para.LineMultiple = on;
    else if (w == "sect")
      EndParagraph();
    return;
  case 't':
    if (w == "tab")
      Char('\t');
    else if (w == "tx" || w == "tb") {
      TRtfTab tab;
      tab.Position = param;
      tab.Kind = pendingTab_;
      pendingTab_ = TRtfTabKind::Left;
      st_.para.Tabs.push_back(tab);
    } else if (w == "tqc")
      pendingTab_ = TRtfTabKind::Center;
    else if (w == "tqr")
      pendingTab_ = TRtfTabKind::Right;
    else if (w == "tqdec")
      pendingTab_ = TRtfTabKind::Decimal;
    return;
  case 'u':
    if (w == "u")
      Unicode(param);
    else if (w == "uc")
      st_.uc = std::clamp(param, 0, 16);
    else if (w == "ul" || (w.size() > 2 && w.substr(0, 2) == "ul" && w != "ulc" && w != "ulnone"))
      st_.chr.Underline = on;
    else if (w == "ulnone")
      st_.chr.Underline = false;
    else if (w == "up")
      st_.chr.Vertical = on ? TRtfVertical::Super : TRtfVertical::Normal;
    return;
  default:
    return;
  }
}

} // namespace

bool IsRtf(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() &&
         (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
    ++i;
  return bytes.substr(i, 5) == "{\\rtf";
}

TRtfDocument ReadRtf(std::string_view rtf) {
  return Parser(rtf).Run();
}
