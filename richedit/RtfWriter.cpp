// RTF writer: tables first, then each paragraph with its format and the character
// format changes between runs.
#include "richedit/RtfWriter.h"

#include "richedit/RtfCodepage.h"
#include "richedit/RtfText.h"

#include <algorithm>
#include <cstdio>

namespace {

// Builds the RTF in out_ in one pass: Run writes the tables, then each paragraph; cur_ tracks the
// character format already in force so Format emits only the changes, and needSpace_ records
// whether a delimiting space must come before the next literal character.
class Writer {
public:
  explicit Writer(const TRtfDocument &doc) : doc_(doc) {}
  std::string Run();

private:
  void Tables();
  void Paragraph(const TRtfParagraph &para, int number);
  void Numbering(const TRtfParagraph &para, int number);
  void Runs(const std::vector<TRtfRun> &runs, std::size_t from, std::size_t to);
  void Format(const TRtfCharFormat &f);
  void Text(const std::string &utf8, int font);
  void Character(std::uint32_t cp, bool windows1252);
  bool Windows1252(int font) const;
  void Picture(const TRtfPicture &p);
  void Object(const TRtfObject &o);
  void Word(const char *word, int param);
  void Word(const char *word);
  int ColorIndex(TColor color) const;
  bool ValidFont(int font) const { return font >= 0 && font < static_cast<int>(doc_.Fonts.size()); }

  const TRtfDocument &doc_;
  std::string out_;
  std::vector<TColor> colors_; // index 0 is "auto" and not listed here
  // The character format in force in the output so far; its Link is never taken from a run,
  // because links are written as fields by Runs.
  TRtfCharFormat cur_;
  bool needSpace_ = false; // the last thing written was a control word
};

// Leaves the delimiting space to Character; code that next writes a brace clears needSpace_
// instead, since a brace ends a control word by itself.
void Writer::Word(const char *word, int param) {
  out_ += '\\';
  out_ += word;
  out_ += std::to_string(param);
  needSpace_ = true;
}

void Writer::Word(const char *word) {
  out_ += '\\';
  out_ += word;
  needSpace_ = true;
}

// Position in the \colortbl written by Tables: 0 for auto, else the place in colors_ plus one, so
// the second colour collected gives \cf2; colours are matched on their low 24 bits, as Tables
// collected them.
int Writer::ColorIndex(TColor color) const {
  if (color == RtfAutoColor) return 0;
  const auto it = std::find(colors_.begin(), colors_.end(), color & 0xFFFFFF);
  return static_cast<int>(it - colors_.begin()) + 1;
}

void Writer::Tables() {
  // \deff falls back to font 0 when DefaultFont is not an index into Fonts.
  out_ += "{\\rtf1\\ansi\\ansicpg1252\\deff" +
          std::to_string(ValidFont(doc_.DefaultFont) ? doc_.DefaultFont : 0) + "\\deflang" +
          std::to_string(doc_.Language) + "{\\fonttbl";
  for (std::size_t i = 0; i < doc_.Fonts.size(); ++i) {
    const TRtfFont &f = doc_.Fonts[i];
    // Font i is written as \f i, so run fonts are indexes into Fonts; an empty Family gives \fnil.
    out_ += "{\\f" + std::to_string(i) + "\\" + (f.Family.empty() ? "fnil" : f.Family);
    out_ += "\\fcharset" + std::to_string(f.CharSet);
    if (f.Pitch) out_ += "\\fprq" + std::to_string(f.Pitch);
    // The space ends the last control word before the name, so needSpace_ is cleared and Character
    // adds no second one.
    out_ += ' ';
    needSpace_ = false;
    const bool windows1252 = Windows1252(static_cast<int>(i));
    for (std::size_t k = 0; k < f.Name.size();) {
      // ";" ends the name, so a name never holds one.
      const std::uint32_t cp = RtfNextUtf8(f.Name, k);
      // Characters below 0x20 are dropped too, since Character would write them as literal bytes.
      if (cp != ';' && cp >= 0x20) Character(cp, windows1252);
    }
    out_ += ";}";
  }
  out_ += "}\r\n";
  // Auto is left out: it is index 0, the empty entry before the table's first ';'.
  const auto use = [this](TColor c) {
    if (c == RtfAutoColor) return;
    c &= 0xFFFFFF;
    if (std::find(colors_.begin(), colors_.end(), c) == colors_.end()) colors_.push_back(c);
  };
  for (const TRtfParagraph &para : doc_.Paragraphs)
    for (const TRtfRun &run : para.Runs)
      use(run.Format.Color), use(run.Format.Highlight);
  if (!colors_.empty()) {
    out_ += "{\\colortbl ;";
    // Red is the low byte, then green, then blue: 0x0000FF writes \red255\green0\blue0.
    for (TColor c : colors_)
      out_ += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) +
              "\\blue" + std::to_string((c >> 16) & 0xFF) + ";";
    out_ += "}\r\n";
  }
  out_ += "\\viewkind4\\uc1";
  needSpace_ = true;
}

// A font outside Fonts emits no \f, so the font already in force stays in cur_.
void Writer::Format(const TRtfCharFormat &f) {
  if (f.Font != cur_.Font && ValidFont(f.Font)) Word("f", f.Font);
  if (f.Size != cur_.Size) Word("fs", f.Size);
  if (f.Color != cur_.Color) Word("cf", ColorIndex(f.Color));
  if (f.Highlight != cur_.Highlight) Word("highlight", ColorIndex(f.Highlight));
  if (f.Bold != cur_.Bold) f.Bold ? Word("b") : Word("b", 0);
  if (f.Italic != cur_.Italic) f.Italic ? Word("i") : Word("i", 0);
  if (f.Underline != cur_.Underline) f.Underline ? Word("ul") : Word("ulnone");
  if (f.StrikeOut != cur_.StrikeOut) f.StrikeOut ? Word("strike") : Word("strike", 0);
  if (f.Protected != cur_.Protected) f.Protected ? Word("protect") : Word("protect", 0);
  if (f.Vertical != cur_.Vertical)
    Word(f.Vertical == TRtfVertical::Sub     ? "sub"
         : f.Vertical == TRtfVertical::Super ? "super"
                                             : "nosupersub");
  // Link is kept from cur_ since links are written as fields, not as character properties; the
  // font is saved first so that an invalid f.Font leaves the real font in force.
  const std::string link = cur_.Link;
  const int font = cur_.Font;
  cur_ = f;
  cur_.Link = link;
  if (!ValidFont(f.Font)) cur_.Font = font;
}

// Whether text in font (an index, or none) may be written as Windows-1252 bytes:
// readers decode \'hh by the font's code page, so in a font of another code page
// every character beyond ASCII is written as \uN.
bool Writer::Windows1252(int font) const {
  if (!ValidFont(font)) return true; // the document's code page, 1252
  const int codepage = RtfCharsetCodepage(doc_.Fonts[font].CharSet);
  // A code page of 0 counts as Windows-1252 here too, as does the symbol code page.
  return codepage == 0 || codepage == kRtfWindows1252 || codepage == kRtfSymbolCodepage;
}

// One character of text or of a font name, tabs and line breaks aside.
void Writer::Character(std::uint32_t cp, bool windows1252) {
  // Without this space, text such as "b" right after \b would be read as part of the control word.
  if (needSpace_) {
    out_ += ' ';
    needSpace_ = false;
  }
  if (cp == '\\' || cp == '{' || cp == '}') {
    out_ += '\\';
    out_ += static_cast<char>(cp);
    return;
  }
  if (cp < 0x80) {
    out_ += static_cast<char>(cp);
    return;
  }
  const int b = windows1252 ? RtfUnicodeToCp1252(cp) : -1;
  char hex[16];
  if (b >= 0) {
    std::snprintf(hex, sizeof hex, "\\'%02x", b);
    out_ += hex;
    return;
  }
  // \u takes a signed 16-bit number; planes above the first go as a surrogate pair.
  const auto unit = [this](std::uint32_t u) {
    out_ +=
        "\\u" + std::to_string(u > 32767 ? static_cast<int>(u) - 65536 : static_cast<int>(u)) + "?";
  };
  if (cp >= 0x10000) {
    // For U+1F600, 0xF600 >> 10 = 0x3D gives 0xD83D and 0xF600 & 0x3FF = 0x200 gives 0xDE00.
    unit(0xD800 + ((cp - 0x10000) >> 10));
    unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
  } else {
    unit(cp);
  }
}

// Text in font, the font in force where it is read.
void Writer::Text(const std::string &utf8, int font) {
  const bool windows1252 = Windows1252(font);
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::uint32_t cp = RtfNextUtf8(utf8, i);
    // Tab and line feed become \tab and \line; any other character below 0x20 is dropped.
    if (cp == '\t') {
      Word("tab");
      continue;
    }
    if (cp == '\n') {
      Word("line");
      continue;
    }
    if (cp < 0x20) continue;
    Character(cp, windows1252);
  }
}

void Writer::Picture(const TRtfPicture &p) {
  out_ += "{\\pict";
  switch (p.Kind) {
  case TRtfPictureKind::Png:
    out_ += "\\pngblip";
    break;
  case TRtfPictureKind::Jpeg:
    out_ += "\\jpegblip";
    break;
  case TRtfPictureKind::Dib:
    // Kinds with a parameter append KindParam directly after their control word; Other writes the
    // stored word, or macpict when none is stored.
    out_ += "\\dibitmap" + std::to_string(p.KindParam);
    break;
  case TRtfPictureKind::Bitmap:
    out_ += "\\wbitmap" + std::to_string(p.KindParam);
    break;
  case TRtfPictureKind::Wmf:
    out_ += "\\wmetafile" + std::to_string(p.KindParam);
    break;
  case TRtfPictureKind::Emf:
    out_ += "\\emfblip";
    break;
  case TRtfPictureKind::Other:
    out_ += "\\" + (p.KindWord.empty() ? std::string("macpict") : p.KindWord);
    if (p.KindParam) out_ += std::to_string(p.KindParam);
    break;
  }
  out_ += "\\picw" + std::to_string(p.Width) + "\\pich" + std::to_string(p.Height);
  // Goal sizes are written only when nonzero, scales only when not 100.
  if (p.GoalWidth) out_ += "\\picwgoal" + std::to_string(p.GoalWidth);
  if (p.GoalHeight) out_ += "\\pichgoal" + std::to_string(p.GoalHeight);
  if (p.ScaleX != 100) out_ += "\\picscalex" + std::to_string(p.ScaleX);
  if (p.ScaleY != 100) out_ += "\\picscaley" + std::to_string(p.ScaleY);
  static const char kHex[] = "0123456789abcdef";
  // Two hex digits per byte plus a CR LF every 64 bytes, that is two more bytes per 64, which is
  // size / 32.
  out_.reserve(out_.size() + p.Data.size() * 2 + p.Data.size() / 32 + 8);
  for (std::size_t i = 0; i < p.Data.size(); ++i) {
    if (i % 64 == 0) out_ += "\r\n";
    const unsigned char b = static_cast<unsigned char>(p.Data[i]);
    out_ += kHex[b >> 4];
    out_ += kHex[b & 15];
  }
  out_ += "\r\n}";
  // The closing brace ends any control word, so no space is owed.
  needSpace_ = false;
}

void Writer::Object(const TRtfObject &o) {
  // Raw bytes are written unchanged in place of a generated object group.
  if (!o.Raw.empty()) {
    out_ += o.Raw;
    needSpace_ = false;
    return;
  }
  out_ += "{\\object\\objemb\\objw" + std::to_string(o.Width) + "\\objh" + std::to_string(o.Height);
  out_ += "{\\*\\objclass ";
  // Braces, backslashes and control characters are dropped from the class name, since it is
  // written as plain text inside the group.
  for (char c : o.ClassName)
    if (c != '{' && c != '}' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) out_ += c;
  out_ += "}{\\*\\objdata";
  static const char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < o.Data.size(); ++i) {
    if (i % 64 == 0) out_ += "\r\n";
    const unsigned char b = static_cast<unsigned char>(o.Data[i]);
    out_ += kHex[b >> 4];
    out_ += kHex[b & 15];
  }
  out_ += "\r\n}";
  if (o.HasResult) {
    out_ += "{\\result ";
    Picture(o.Result);
    out_ += "}";
  }
  out_ += "}";
  needSpace_ = false;
}

// Runs [from, to) of a paragraph; consecutive runs with the same link become one
// hyperlink field, whose formatting stays inside it.
void Writer::Runs(const std::vector<TRtfRun> &runs, std::size_t from, std::size_t to) {
  std::size_t i = from;
  while (i < to) {
    const TRtfRun &run = runs[i];
    if (!run.Format.Link.empty()) {
      std::size_t end = i;
      // The field spans the longest row of runs from i with the same link, so runs linked A, A, B,
      // A give fields of two, one and one runs.
      while (end < to && runs[end].Format.Link == run.Format.Link)
        ++end;
      out_ += "{\\field{\\*\\fldinst{HYPERLINK \"";
      needSpace_ = false;
      std::string url;
      for (char c : run.Format.Link) {
        if (static_cast<unsigned char>(c) < 0x20) continue; // the reader drops them too
        // A quote would end the field's argument, so it is written as %22.
        url += c == '"' ? std::string("%22") : std::string(1, c);
      }
      // Text escapes braces and backslashes in the URL and encodes characters beyond ASCII for the
      // font in force.
      Text(url, cur_.Font);
      out_ += "\"}}{\\fldrslt{";
      needSpace_ = false;
      // Format changes inside the field result stay inside its braces, so after the closing braces
      // the reader is back at saved, and cur_ is restored to match.
      const TRtfCharFormat saved = cur_;
      for (std::size_t k = i; k < end; ++k) {
        // Each run is written with its link cleared, so the recursive call takes the plain path
        // and never opens a nested field.
        TRtfRun plain = runs[k];
        plain.Format.Link.clear();
        std::vector<TRtfRun> one{plain};
        Runs(one, 0, 1);
      }
      out_ += "}}}";
      cur_ = saved;
      needSpace_ = false;
      i = end;
      continue;
    }
    Format(run.Format);
    switch (run.Kind) {
    case TRtfRunKind::Text:
      Text(run.Text, cur_.Font);
      break;
    case TRtfRunKind::Picture:
      // Picture and object runs whose Index is outside the document's lists write nothing.
      if (run.Index >= 0 && run.Index < static_cast<int>(doc_.Pictures.size()))
        Picture(doc_.Pictures[run.Index]);
      break;
    case TRtfRunKind::Object:
      if (run.Index >= 0 && run.Index < static_cast<int>(doc_.Objects.size()))
        Object(doc_.Objects[run.Index]);
      break;
    }
    ++i;
  }
}

// Non-Arabic styles show at least 1; Arabic writes 0 or negative numbers as they are.
std::string NumberText(TRtfNumberStyle style, int n) {
  if (n < 1 && style != TRtfNumberStyle::Arabic) n = 1;
  switch (style) {
  case TRtfNumberStyle::LowerLetter:
  case TRtfNumberStyle::UpperLetter: {
    std::string s;
    // Bijective base 26: v=27 gives 'a' from 26 % 26, then v = 26 / 26 = 1 gives another 'a', so
    // "aa"; 26 gives "z".
    for (int v = n; v > 0; v = (v - 1) / 26)
      s.insert(s.begin(), static_cast<char>('a' + (v - 1) % 26));
    if (style == TRtfNumberStyle::UpperLetter)
      for (char &c : s)
        c = static_cast<char>(c - 'a' + 'A');
    return s;
  }
  case TRtfNumberStyle::LowerRoman:
  case TRtfNumberStyle::UpperRoman: {
    static const std::pair<int, const char *> kRoman[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    std::string s;
    // Numbers above 3999 are capped there, which gives mmmcmxcix.
    int v = std::min(n, 3999);
    for (const auto &[value, text] : kRoman)
      while (v >= value)
        s += text, v -= value;
    if (style == TRtfNumberStyle::UpperRoman)
      for (char &c : s)
        c = static_cast<char>(c - 'a' + 'A');
    return s;
  }
  default:
    return std::to_string(n);
  }
}

// The list number as \pn properties, preceded by \pntext for readers without them.
void Writer::Numbering(const TRtfParagraph &para, int number) {
  const TRtfNumbering &n = para.Format.Numbering;
  const bool symbolFont = ValidFont(n.Font) && doc_.Fonts[n.Font].CharSet == 2;
  const bool bullet = n.Style == TRtfNumberStyle::Bullet;
  // The number's text is read in its font, else in the font in force.
  const int numberFont = ValidFont(n.Font) ? n.Font : cur_.Font;
  out_ += "{\\pntext";
  if (ValidFont(n.Font)) out_ += "\\f" + std::to_string(n.Font);
  // \pntext or \fN has just ended a control word and the number text follows.
  needSpace_ = true;
  // In a font with charset 2, this bullet is written as the single byte \'b7 instead of going
  // through Text.
  if (bullet && symbolFont && n.Bullet == "\xE2\x80\xA2") {
    out_ += "\\'b7";
    needSpace_ = false;
  } else if (bullet) {
    Text(n.Bullet, numberFont);
  } else {
    Text(n.TextBefore + NumberText(n.Style, number) + n.TextAfter, numberFont);
  }
  // \tab separates the number from the paragraph text; the \* marks the \pn group so readers that
  // don't know it skip it.
  out_ += "\\tab}{\\*\\pn";
  if (bullet) {
    out_ += "\\pnlvlblt";
  } else {
    // Indexed by the TRtfNumberStyle value, so the order must follow that enum; the first two
    // entries write no style word.
    static const char *kStyles[] = {"",          "",         "\\pndec", "\\pnlcltr",
                                    "\\pnucltr", "\\pnlcrm", "\\pnucrm"};
    out_ += "\\pnlvlbody";
    out_ += kStyles[static_cast<int>(n.Style)];
    out_ += "\\pnstart" + std::to_string(n.Start);
  }
  if (ValidFont(n.Font)) out_ += "\\pnf" + std::to_string(n.Font);
  out_ += "\\pnindent" + std::to_string(n.Indent);
  needSpace_ = true;
  // Writes {\word text} in the number's font, and nothing at all for empty text.
  const auto part = [this, numberFont](const char *word, const std::string &text) {
    if (text.empty()) return;
    out_ += std::string("{\\") + word;
    needSpace_ = true;
    Text(text, numberFont);
    out_ += "}";
  };
  if (bullet) {
    if (symbolFont && n.Bullet == "\xE2\x80\xA2")
      out_ += "{\\pntxtb\\'b7}";
    else
      part("pntxtb", n.Bullet);
  } else {
    part("pntxtb", n.TextBefore);
    part("pntxta", n.TextAfter);
  }
  out_ += "}";
  needSpace_ = false;
}

void Writer::Paragraph(const TRtfParagraph &para, int number) {
  const TRtfParaFormat &f = para.Format;
  // \pard resets the paragraph format, so after it only nonzero properties and non-left alignment
  // need writing.
  Word("pard");
  // Numbering comes right after \pard, so its \pntext comes before the paragraph's runs.
  if (f.Numbering.Style != TRtfNumberStyle::None) Numbering(para, number);
  if (f.Align == TRtfAlign::Center) Word("qc");
  if (f.Align == TRtfAlign::Right) Word("qr");
  if (f.Align == TRtfAlign::Justify) Word("qj");
  if (f.FirstIndent) Word("fi", f.FirstIndent);
  if (f.LeftIndent) Word("li", f.LeftIndent);
  if (f.RightIndent) Word("ri", f.RightIndent);
  if (f.SpaceBefore) Word("sb", f.SpaceBefore);
  if (f.SpaceAfter) Word("sa", f.SpaceAfter);
  if (f.LineSpacing) {
    Word("sl", f.LineSpacing);
    Word("slmult", f.LineMultiple ? 1 : 0);
  }
  for (const TRtfTab &t : f.Tabs) {
    static const char *kKinds[] = {nullptr, "tqc", "tqr", "tqdec"};
    // Each kind word goes before its \tx; kind 0 has a null entry and writes none.
    if (kKinds[static_cast<int>(t.Kind)]) Word(kKinds[static_cast<int>(t.Kind)]);
    Word("tx", t.Position);
  }
  Runs(para.Runs, 0, para.Runs.size());
  // Every paragraph, the last one included, ends with \par.
  Word("par");
  out_ += "\r\n";
  needSpace_ = false;
}

std::string Writer::Run() {
  Tables();
  // cur_ starts at the default font, matching \deff, so the first run writes \f only when its font
  // differs; it is -1 when the default is invalid.
  cur_.Font = ValidFont(doc_.DefaultFont) ? doc_.DefaultFont : -1;
  int number = 0;
  const TRtfNumbering *previous = nullptr;
  for (const TRtfParagraph &para : doc_.Paragraphs) {
    const TRtfNumbering &n = para.Format.Numbering;
    // Items in a row with the same numbering count up from its start.
    if (previous && n.Style == previous->Style && n.Start == previous->Start)
      ++number;
    else
      number = n.Start;
    // A paragraph without numbering breaks the row: three decimal items starting at 1 get 1, 2, 3,
    // and after an unnumbered paragraph the next item starts at 1 again.
    previous = n.Style == TRtfNumberStyle::None ? nullptr : &n;
    Paragraph(para, number);
  }
  out_ += "}\r\n";
  // out_ is moved out, so Run must be called only once per Writer.
  return std::move(out_);
}

} // namespace

std::string WriteRtf(const TRtfDocument &document) {
  return Writer(document).Run();
}
