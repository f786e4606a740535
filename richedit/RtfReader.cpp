// RTF reader: a tokenizer over the bytes with an explicit group stack (never
// recursion), so that deep nesting costs bounded memory and no stack.
#include "richedit/RtfReader.h"

#include "foundation/QVLimits.h"
#include "richedit/RtfCodepage.h"
#include "richedit/RtfFontTable.h"
#include "richedit/RtfKeywords.h"
#include "richedit/RtfText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t kMaxDepth = kQVMaxRtfDepth;

enum class Dest : std::uint8_t {
  Text,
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

// The reader's names of the control words, shared with the plain-text extractor.
// Each word of the input is looked up once and handled by its keyword, so the
// handlers do not compare the word's text again and again.
using Kw = TRtfWord;

// Bytes that end a piece of plain text: control characters, the three RTF
// specials and everything above ASCII, which is decoded by the code page.
constexpr auto kEndsPlainText = [] {
  std::array<bool, 256> ends{};
  for (int c = 0; c < 256; ++c)
    ends[c] = c < 0x20 || c >= 0x80 || c == '\\' || c == '{' || c == '}';
  return ends;
}();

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
    if (raw.compare(i + 1, 3, "bin") == 0 && i + 4 < raw.size() && RtfIsDigit(raw[i + 4])) {
      std::size_t j = i + 4;
      unsigned long long count = 0;
      while (j < raw.size() && RtfIsDigit(raw[j])) {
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
  void Word(std::string_view word, const TRtfKeyword &keyword, bool hasParam, int param,
            bool starred);
  void HexByte();
  void Binary(int count);
  void Char(std::uint32_t cp);
  void RawByte(unsigned char byte);
  void TextByte(unsigned char byte);
  void Flush();
  int Codepage() const;
  void PlainText();

  // Content.
  TRtfCharFormat CurrentFormat() const;
  std::string &TextRun();
  void EndParagraph();
  void CommitColor();
  void FinishPicture();
  void FinishObject();
  void FinishPn();
  TColor ColorAt(int index) const;
  void FixNumbering(TRtfParaFormat &para, std::vector<TRtfRun> &runs);
  void Unicode(int param);

  std::string_view in_;
  std::size_t pos_ = 0;
  bool done_ = false;
  std::vector<State> stack_;
  State st_;
  std::size_t overflow_ = 0;
  int ucSkip_ = 0;
  TRtfTextDecoder decoder_;
  int documentCodepage_ = kRtfWindows1252;
  TRtfDocument doc_;

  // Runs of the current paragraph. Text goes straight into the last run while the
  // format stays the same, so a paragraph never holds two text runs in a row with
  // one format.
  std::vector<TRtfRun> runs_;
  std::vector<std::string> links_;

  // Font and colour tables.
  TRtfFontTable fonts_;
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
  if (!IsRtf(in_)) throw ERtfError("Not an RTF document");
  pos_ = RtfDocumentStart(in_);
  st_.chr.Font = -1; // until the font table is read
  // Every group's state is saved on "{"; the outermost one is the document.
  OpenGroup();
  pos_ = RtfSkipBlanks(in_, pos_);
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
      if (RtfIsLetter(in_[pos_]))
        ControlWord();
      else
        ControlSymbol(in_[pos_++]);
    } else if (ucSkip_ > 0) {
      ++pos_;
      if (c != '\r' && c != '\n') --ucSkip_;
    } else if (st_.dest == Dest::Text && static_cast<unsigned char>(c) >= 0x20 &&
               static_cast<unsigned char>(c) < 0x80 && !decoder_.Pending()) {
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
  if (!runs_.empty()) EndParagraph();
  doc_.DefaultFont = fonts_.DocumentDefault();
  doc_.Fonts = fonts_.TakeFonts();
  return std::move(doc_);
}

void Parser::OpenGroup() {
  Flush(); // a character never spans a brace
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
  Flush();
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
    if (!runs_.empty() || !numberText_.empty()) EndParagraph();
  }
  const Dest childDest = st_.dest;
  st_ = std::move(stack_.back());
  stack_.pop_back();
  if (childDest == Dest::Pn && st_.dest != Dest::Pn) FinishPn();
  if (stack_.empty()) done_ = true;
}

// What ends with the group at the current depth: pictures, objects, fields.
void Parser::EndOfGroupActions() {
  const std::size_t depth = Depth();
  if (pictDepth_ == depth) FinishPicture();
  if (resultDepth_ == depth) resultDepth_ = 0;
  if (objectDepth_ == depth) FinishObject();
  while (!fields_.empty() && fields_.back().depth >= depth)
    fields_.pop_back();
}

// Skips the rest of the group that is open now, braces counted, \bin data jumped.
// The group ends as with any "}": what started in it before the skipped part (an
// object, a picture, a field) ends with it. A cut-off group is closed at the end.
void Parser::SkipGroup() {
  const std::size_t end = RtfGroupEnd(in_, pos_);
  if (end == std::string_view::npos) {
    pos_ = in_.size();
    return;
  }
  pos_ = end;
  CloseGroup();
}

void Parser::ControlWord() {
  wordStart_ = pos_ - 1;
  const TRtfWordToken token = RtfReadWord(in_, pos_);
  const bool starred = starPending_;
  starPending_ = false;
  const TRtfKeyword &keyword = RtfLookUpKeyword(token.Word, token.Hash);
  const int param = static_cast<int>(token.Value);
  if (keyword.Id == Kw::bin) { // data, never a fallback character
    Flush();
    Binary(param);
    return;
  }
  if (ucSkip_ > 0) {
    --ucSkip_;
    return;
  }
  if (keyword.Id != Kw::u || param < -32768 || param > 65535) Flush();
  Word(token.Word, keyword, token.HasParam, param, starred);
}

void Parser::ControlSymbol(char c) {
  if (c == '\'') {
    HexByte();
    return;
  }
  if (c == '*') {
    starPending_ = RtfStarOpensGroup(in_, pos_ - 2);
    return;
  }
  if (ucSkip_ > 0) {
    --ucSkip_;
    return;
  }
  Flush();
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
    Word("par", RtfLookUpKeyword("par"), false, 0, false);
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
  while (digits < 2 && pos_ < in_.size() && RtfHexValue(in_[pos_]) >= 0) {
    value = value * 16 + RtfHexValue(in_[pos_++]);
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
    const int v = RtfHexValue(static_cast<char>(byte));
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
  case Dest::ColorTable:
    if (byte == ';') CommitColor();
    return;
  case Dest::ObjClass:
    if (byte >= 0x20) object_.ClassName += static_cast<char>(byte);
    return;
  default:
    TextByte(byte);
  }
}

// A byte of text, decoded by the code page in force.
void Parser::TextByte(unsigned char byte) {
  decoder_.Use(Codepage());
  decoder_.Text(byte, [this](std::uint32_t cp) { Char(cp); });
}

// Ends a character of several bytes or a surrogate pair that is still open.
void Parser::Flush() {
  decoder_.Flush([this](std::uint32_t cp) { Char(cp); });
}

// The code page of text here: that of the font in force (the number's font in a
// list's number texts), else the document's.
int Parser::Codepage() const {
  int font = st_.chr.Font;
  if ((st_.dest == Dest::PnTextBefore || st_.dest == Dest::PnTextAfter) && pn_.Font >= 0)
    font = pn_.Font;
  const int codepage = fonts_.Codepage(font);
  return codepage > 0 ? codepage : documentCodepage_;
}

// A run of printable ASCII in the text destination, taken in one piece.
void Parser::PlainText() {
  const std::size_t start = pos_;
  const char *const data = in_.data();
  const std::size_t size = in_.size();
  std::size_t pos = pos_;
  while (pos < size && !kEndsPlainText[static_cast<unsigned char>(data[pos])])
    ++pos;
  pos_ = pos;
  if (objectDepth_ != 0) return; // an object's own text stays in its raw group
  TextRun().append(data + start, pos - start);
}

void Parser::Char(std::uint32_t cp) {
  switch (st_.dest) {
  case Dest::Text: {
    // Control characters other than tab and line break are not text (\u1, \'01).
    if (objectDepth_ != 0 || (cp < 0x20 && cp != '\t' && cp != '\n')) return;
    RtfAppendUtf8(TextRun(), cp);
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

// Where text in the current format goes: the last run when it is text of the same
// format, else a new run. Callers append at least one byte, so no run stays empty.
std::string &Parser::TextRun() {
  if (!runs_.empty()) {
    TRtfRun &last = runs_.back();
    // Outside links the current format is st_.chr itself; comparing it in place
    // spares a copy per piece of text.
    if (last.Kind == TRtfRunKind::Text &&
        (st_.link < 0 ? last.Format == st_.chr : last.Format == CurrentFormat()))
      return last.Text;
  }
  TRtfRun &run = runs_.emplace_back();
  if (st_.link < 0)
    run.Format = st_.chr;
  else
    run.Format = CurrentFormat();
  return run.Text;
}

// A paragraph without list formatting whose \pntext or \listtext shows a bullet or a
// number gets that numbering; any other such text is kept as the paragraph's text.
void Parser::FixNumbering(TRtfParaFormat &para, std::vector<TRtfRun> &runs) {
  if (numberText_.empty()) return;
  const std::string original = std::move(numberText_);
  numberText_.clear();
  if (para.Numbering.Style != TRtfNumberStyle::None) return;
  std::string_view text;
  switch (RtfClassifyNumberText(original, &text)) {
  case TRtfNumberText::Blank:
    return;
  case TRtfNumberText::Bullet:
    para.Numbering.Style = TRtfNumberStyle::Bullet;
    para.Numbering.Bullet = text == "\xC2\xB7" || text == "\xEF\x82\xB7"
                                ? std::string("\xE2\x80\xA2")
                                : std::string(text);
    return;
  case TRtfNumberText::Number: {
    const std::size_t digits = text.size() - 1;
    para.Numbering.Style = TRtfNumberStyle::Arabic;
    para.Numbering.Start = std::stoi(std::string(text.substr(0, digits)));
    para.Numbering.TextAfter = text.substr(digits);
    // Consecutive items belong to one list that starts at its first number.
    if (!doc_.Paragraphs.empty()) {
      const TRtfNumbering &prev = doc_.Paragraphs.back().Format.Numbering;
      if (prev.Style == TRtfNumberStyle::Arabic && prev.TextAfter == para.Numbering.TextAfter)
        para.Numbering.Start = prev.Start;
    }
    return;
  }
  case TRtfNumberText::Other:
    break;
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
  // FixNumbering looks at the paragraph before, so this one is added after it.
  TRtfParaFormat format = st_.para;
  FixNumbering(format, runs_);
  TRtfParagraph &para = doc_.Paragraphs.emplace_back();
  para.Format = std::move(format);
  // Paragraphs in a row tend to have as many runs as the one before; room for them
  // up front saves growing the vector run by run.
  const std::size_t runCount = runs_.size();
  para.Runs = std::move(runs_);
  runs_ = std::vector<TRtfRun>();
  runs_.reserve(std::min<std::size_t>(runCount, 32));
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

void Parser::FinishPicture() {
  pictDepth_ = 0;
  nibble_ = -1;
  if (objectDepth_ != 0) {
    if (resultDepth_ != 0 && !object_.HasResult) {
      object_.Result = std::move(pict_);
      object_.HasResult = true;
    }
  } else {
    TRtfRun run;
    run.Kind = TRtfRunKind::Picture;
    run.Format = CurrentFormat();
    run.Index = static_cast<int>(doc_.Pictures.size());
    doc_.Pictures.push_back(std::move(pict_));
    runs_.push_back(std::move(run));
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
  TRtfRun run;
  run.Kind = TRtfRunKind::Object;
  run.Format = stack_.empty() ? st_.chr : stack_.back().chr;
  run.Index = static_cast<int>(doc_.Objects.size());
  doc_.Objects.push_back(std::move(object_));
  runs_.push_back(std::move(run));
  object_ = TRtfObject();
}

// Applies the list properties read in a \pn group to the paragraph around it.
void Parser::FinishPn() {
  pnDepth_ = 0;
  TRtfNumbering n = std::move(pn_);
  pn_ = TRtfNumbering();
  if (n.Style == TRtfNumberStyle::Bullet) {
    const std::vector<TRtfFont> &fonts = fonts_.Fonts();
    const bool symbol = n.Font >= 0 && n.Font < static_cast<int>(fonts.size()) &&
                        (fonts[n.Font].CharSet == 2 || fonts[n.Font].Name == "Symbol");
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
  decoder_.Unit(static_cast<std::uint16_t>(param < 0 ? param + 65536 : param),
                [this](std::uint32_t cp) {
                  if (cp >= 0x20 || cp == '\t') Char(cp); // \u10 is no line break, \u0 no character
                });
}

void Parser::Word(std::string_view w, const TRtfKeyword &keyword, bool hasParam, int param,
                  bool starred) {
  const bool on = !hasParam || param != 0;
  const std::size_t depth = Depth();
  const Kw k = keyword.Id;
  const bool skipped = k == Kw::Skipped;
  const std::uint32_t special = keyword.Char; // 0 unless k is Kw::Special
  const TRtfTextRole role = keyword.Role;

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

  if (k == Kw::bin) { // binary data is skipped the same way in every destination
    Binary(param);
    return;
  }
  if (k == Kw::uc && !starred) { // the fallback count holds in every destination
    st_.uc = std::clamp(param, 0, 16);
    return;
  }
  // The document's own group never becomes a destination nor is skipped: a word
  // that would do so there is ignored, as the plain-text extractor ignores it.
  if (depth <= 1 && (starred || role == TRtfTextRole::Destination ||
                     role == TRtfTextRole::NumberText || role == TRtfTextRole::ListFormat))
    return;

  switch (st_.dest) {
  case Dest::ColorTable:
    if (k == Kw::red)
      red_ = param & 0xFF, colorGiven_ = true;
    else if (k == Kw::green)
      green_ = param & 0xFF, colorGiven_ = true;
    else if (k == Kw::blue)
      blue_ = param & 0xFF, colorGiven_ = true;
    else if (starred)
      SkipGroup();
    return;
  case Dest::Pict:
    switch (k) {
    case Kw::pngblip:
      pict_.Kind = TRtfPictureKind::Png;
      return;
    case Kw::jpegblip:
      pict_.Kind = TRtfPictureKind::Jpeg;
      return;
    case Kw::dibitmap:
      pict_.Kind = TRtfPictureKind::Dib, pict_.KindParam = param;
      return;
    case Kw::wbitmap:
      pict_.Kind = TRtfPictureKind::Bitmap, pict_.KindParam = param;
      return;
    case Kw::wmetafile:
      pict_.Kind = TRtfPictureKind::Wmf, pict_.KindParam = param;
      return;
    case Kw::emfblip:
      pict_.Kind = TRtfPictureKind::Emf;
      return;
    case Kw::macpict:
    case Kw::pmmetafile:
      pict_.Kind = TRtfPictureKind::Other, pict_.KindWord = std::string(w), pict_.KindParam = param;
      return;
    case Kw::picw:
      pict_.Width = param;
      return;
    case Kw::pich:
      pict_.Height = param;
      return;
    case Kw::picwgoal:
      pict_.GoalWidth = param;
      return;
    case Kw::pichgoal:
      pict_.GoalHeight = param;
      return;
    case Kw::picscalex:
      pict_.ScaleX = param;
      return;
    case Kw::picscaley:
      pict_.ScaleY = param;
      return;
    default:
      if (starred || skipped) SkipGroup();
      return;
    }
  case Dest::Pn:
    switch (k) {
    case Kw::pnlvlblt:
      pn_.Style = TRtfNumberStyle::Bullet;
      return;
    case Kw::pnlvlbody:
    case Kw::pnlvl:
      if (pn_.Style == TRtfNumberStyle::None) pn_.Style = TRtfNumberStyle::Arabic;
      return;
    case Kw::pndec:
      pn_.Style = TRtfNumberStyle::Arabic;
      return;
    case Kw::pnlcltr:
      pn_.Style = TRtfNumberStyle::LowerLetter;
      return;
    case Kw::pnucltr:
      pn_.Style = TRtfNumberStyle::UpperLetter;
      return;
    case Kw::pnlcrm:
      pn_.Style = TRtfNumberStyle::LowerRoman;
      return;
    case Kw::pnucrm:
      pn_.Style = TRtfNumberStyle::UpperRoman;
      return;
    case Kw::pnstart:
      pn_.Start = param;
      return;
    case Kw::pnindent:
      pn_.Indent = param;
      return;
    case Kw::pnf:
      pn_.Font = fonts_.IndexOf(param);
      return;
    case Kw::pntxtb:
      destination(Dest::PnTextBefore);
      return;
    case Kw::pntxta:
      destination(Dest::PnTextAfter);
      return;
    default:
      if (starred || role == TRtfTextRole::Destination)
        SkipGroup();
      else if (k == Kw::u)
        Unicode(param); // no text here, but its fallback is skipped as anywhere
      return;
    }
  case Dest::ObjData:
  case Dest::ObjClass:
    if (starred) SkipGroup();
    return;
  case Dest::PnTextBefore:
  case Dest::PnTextAfter:
  case Dest::FieldInst:
  case Dest::NumberText:
    // Text that is not the document's: only characters count, and groups that
    // could hold text of their own are skipped, as in the document's text.
    if (starred || role == TRtfTextRole::Destination || role == TRtfTextRole::ListFormat)
      SkipGroup();
    else if (role == TRtfTextRole::NumberText) {
      if (st_.dest == Dest::NumberText && destination(Dest::NumberText)) numberText_.clear();
    } else if (role == TRtfTextRole::Tab)
      Char('\t');
    else if (role == TRtfTextRole::Unicode)
      Unicode(param);
    else if (role == TRtfTextRole::Character)
      Char(special);
    else if (k == Kw::f)
      st_.chr.Font = fonts_.IndexOf(param); // the code page of what follows
    else if (k == Kw::plain)
      st_.chr.Font = fonts_.DefaultIndex();
    return;
  default:
    break;
  }

  // Words that start a destination.
  switch (k) {
  case Kw::fonttbl:
  case Kw::colortbl:
    // An object's raw bytes may hold tables of their own, which are not the document's.
    if (objectDepth_ != 0 || overflow_ > 0) {
      SkipGroup();
    } else if (k == Kw::fonttbl) {
      bool closed = false;
      pos_ = fonts_.Read(in_, pos_, documentCodepage_, closed);
      if (closed) {
        CloseGroup();
        if (st_.chr.Font < 0) st_.chr.Font = fonts_.DefaultIndex();
      }
    } else {
      if (destination(Dest::ColorTable)) colors_.clear(), colorGiven_ = false;
    }
    return;
  case Kw::pict:
    if (pictDepth_ == 0 && destination(Dest::Pict)) {
      pict_ = TRtfPicture();
      pictDepth_ = depth;
      nibble_ = -1;
    }
    return;
  case Kw::shppict:
    return; // holds the \pict that Word-like writers show
  case Kw::object: {
    // Only a group that starts with \object is one: its raw bytes must not repeat
    // text that was read before the word.
    const std::string_view before = in_.substr(st_.groupStart + 1, wordStart_ - st_.groupStart - 1);
    const bool first = before.find_first_not_of("\r\n") == std::string_view::npos;
    if (first && objectDepth_ == 0 && pictDepth_ == 0 && overflow_ == 0 && depth > 1) {
      object_ = TRtfObject();
      objectDepth_ = depth;
    }
    return;
  }
  default:
    break;
  }
  if (objectDepth_ != 0) {
    if (k == Kw::objclass)
      destination(Dest::ObjClass);
    else if (k == Kw::objdata) {
      if (destination(Dest::ObjData)) objectNibble_ = -1;
    } else if (k == Kw::result)
      resultDepth_ = resultDepth_ ? resultDepth_ : depth;
    else if (k == Kw::objw)
      object_.Width = param;
    else if (k == Kw::objh)
      object_.Height = param;
    else if (starred || skipped || k == Kw::fldinst)
      SkipGroup();
    return; // formatting inside an object belongs to its raw bytes
  }
  switch (k) {
  case Kw::field:
    if (overflow_ == 0) fields_.push_back({depth, {}});
    return;
  case Kw::fldinst:
    if (fields_.empty())
      SkipGroup();
    else
      destination(Dest::FieldInst);
    return;
  case Kw::fldrslt:
    if (!fields_.empty()) {
      const std::string url = HyperlinkTarget(fields_.back().inst);
      if (!url.empty()) {
        links_.push_back(url);
        st_.link = static_cast<int>(links_.size()) - 1;
      }
    }
    return;
  case Kw::pn:
    if (destination(Dest::Pn)) {
      pn_ = TRtfNumbering();
      pnDepth_ = depth;
    }
    return;
  case Kw::pntext:
  case Kw::listtext:
    if (destination(Dest::NumberText)) numberText_.clear();
    return;
  case Kw::ud:
  case Kw::nesttableprops:
    return; // the Unicode text of an \upr, a nested table's row: read even when starred
  case Kw::upr:
    pos_ = RtfAlternativeEnd(in_, pos_);
    return;
  default:
    break;
  }
  // Destinations the reader does not read (\stylesheet, \objdata outside an object).
  if (starred || role == TRtfTextRole::Destination) {
    SkipGroup();
    return;
  }
  if (special != 0) {
    Char(special);
    return;
  }

  // Document, character and paragraph properties.
  if (const int codepage = RtfDocumentCodepage(keyword, param)) {
    documentCodepage_ = codepage;
    return;
  }
  switch (k) {
  case Kw::b:
    st_.chr.Bold = on;
    return;
  case Kw::cf:
    st_.chr.Color = ColorAt(param);
    return;
  case Kw::cb:
  case Kw::highlight:
    st_.chr.Highlight = param ? ColorAt(param) : RtfAutoColor;
    return;
  case Kw::cell:
  case Kw::nestcell:
  case Kw::tab:
    Char('\t');
    return;
  case Kw::deff:
    fonts_.SetDefault(param);
    return;
  case Kw::deflang:
    doc_.Language = param;
    return;
  case Kw::dn:
  case Kw::sub:
    st_.chr.Vertical = on ? TRtfVertical::Sub : TRtfVertical::Normal;
    return;
  case Kw::up:
  case Kw::super:
    st_.chr.Vertical = on ? TRtfVertical::Super : TRtfVertical::Normal;
    return;
  case Kw::nosupersub:
    st_.chr.Vertical = TRtfVertical::Normal;
    return;
  case Kw::f:
    st_.chr.Font = fonts_.IndexOf(param);
    return;
  case Kw::fs:
    st_.chr.Size = param > 0 ? std::min(param, 3276) : 24;
    return;
  case Kw::fi:
    st_.para.FirstIndent = param;
    return;
  case Kw::i:
    st_.chr.Italic = on;
    return;
  case Kw::line:
    Char('\n');
    return;
  case Kw::li:
    st_.para.LeftIndent = param;
    return;
  case Kw::ri:
    st_.para.RightIndent = param;
    return;
  case Kw::par:
  case Kw::page:
  case Kw::sect:
  case Kw::row:
  case Kw::nestrow:
    EndParagraph();
    return;
  case Kw::pard:
    st_.para = TRtfParaFormat();
    return;
  case Kw::plain:
    st_.chr = TRtfCharFormat();
    st_.chr.Font = fonts_.DefaultIndex();
    return;
  case Kw::protect:
    st_.chr.Protected = on;
    return;
  case Kw::ql:
    st_.para.Align = TRtfAlign::Left;
    return;
  case Kw::qc:
    st_.para.Align = TRtfAlign::Center;
    return;
  case Kw::qr:
    st_.para.Align = TRtfAlign::Right;
    return;
  case Kw::qj:
    st_.para.Align = TRtfAlign::Justify;
    return;
  case Kw::strike:
  case Kw::striked:
    st_.chr.StrikeOut = on;
    return;
  case Kw::sb:
    st_.para.SpaceBefore = param;
    return;
  case Kw::sa:
    st_.para.SpaceAfter = param;
    return;
  case Kw::sl:
    st_.para.LineSpacing = param;
    return;
  case Kw::slmult:
    st_.para.LineMultiple = on;
    return;
  case Kw::tx:
  case Kw::tb: {
    TRtfTab tab;
    tab.Position = param;
    tab.Kind = pendingTab_;
    pendingTab_ = TRtfTabKind::Left;
    st_.para.Tabs.push_back(tab);
    return;
  }
  case Kw::tqc:
    pendingTab_ = TRtfTabKind::Center;
    return;
  case Kw::tqr:
    pendingTab_ = TRtfTabKind::Right;
    return;
  case Kw::tqdec:
    pendingTab_ = TRtfTabKind::Decimal;
    return;
  case Kw::u:
    Unicode(param);
    return;
  case Kw::ul:
    st_.chr.Underline = on;
    return;
  case Kw::ulnone:
    st_.chr.Underline = false;
    return;
  case Kw::Unknown:
    // The underline styles (\uldb, \ulwave, ...) underline like \ul; \ulc is a colour.
    if (w.size() > 2 && w[0] == 'u' && w[1] == 'l') st_.chr.Underline = on;
    return;
  default:
    return;
  }
}

} // namespace

bool IsRtf(std::string_view bytes) {
  const std::size_t open = RtfSkipBlanks(bytes, 0);
  if (open >= bytes.size() || bytes[open] != '{') return false;
  return bytes.substr(RtfSkipBlanks(bytes, open + 1), 4) == "\\rtf";
}

TRtfDocument ReadRtf(std::string_view rtf) {
  return Parser(rtf).Run();
}
