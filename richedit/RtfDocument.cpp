// Building and dumping rich-text documents.
#include "richedit/RtfDocument.h"

#include <cstdio>

namespace {

// Opens an empty, default-formatted paragraph when the document has none, so text, pictures or
// objects added before any AddParagraph still land somewhere. The reference stays valid only until
// Paragraphs grows again.
TRtfParagraph &LastParagraph(TRtfDocument &doc) {
  if (doc.Paragraphs.empty()) doc.Paragraphs.emplace_back();
  return doc.Paragraphs.back();
}

// The low byte of the colour is printed first. For example, 0x336699 gives low 0x99, then 0x66,
// then 0x33, printed as "996633".
std::string Hex6(TColor color) {
  char buffer[16];
  // Shown as RRGGBB, the way people write colours.
  std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF,
                (color >> 16) & 0xFF);
  return buffer;
}

// Half-points become points, with ".5" for an odd count. 21 gives "10.5" and 24 gives "12".
std::string Points(int halfPoints) {
  std::string s = std::to_string(halfPoints / 2);
  if (halfPoints % 2) s += ".5";
  return s;
}

// An index outside the table, including -1 when the table is empty, is printed as "#N" rather than
// read past the end of Fonts.
std::string FontName(const TRtfDocument &doc, int font) {
  if (font < 0 || font >= static_cast<int>(doc.Fonts.size())) return "#" + std::to_string(font);
  return doc.Fonts[font].Name;
}

const char *PictureKindName(TRtfPictureKind kind) {
  switch (kind) {
  case TRtfPictureKind::Png:
    return "png";
  case TRtfPictureKind::Jpeg:
    return "jpeg";
  case TRtfPictureKind::Dib:
    return "dib";
  case TRtfPictureKind::Bitmap:
    return "bitmap";
  case TRtfPictureKind::Wmf:
    return "wmf";
  case TRtfPictureKind::Emf:
    return "emf";
  case TRtfPictureKind::Other:
    return "other";
  }
  return "?";
}

// Goal size is shown only when either side is non-zero, and scale only when either axis differs
// from 100. The data is given as a byte count, as in "pict(png 2x2 40b)".
std::string DumpPicture(const TRtfPicture &p) {
  std::string s = std::string("pict(") + PictureKindName(p.Kind) + " " + std::to_string(p.Width) +
                  "x" + std::to_string(p.Height);
  if (p.GoalWidth || p.GoalHeight)
    s += " goal=" + std::to_string(p.GoalWidth) + "x" + std::to_string(p.GoalHeight);
  if (p.ScaleX != 100 || p.ScaleY != 100)
    s += " scale=" + std::to_string(p.ScaleX) + "x" + std::to_string(p.ScaleY);
  return s + " " + std::to_string(p.Data.size()) + "b)";
}

// Braces and backslashes get a backslash so run text cannot be mistaken for the {} that wraps it
// in the dump. Newline and tab become \n and \t, so each paragraph stays on one line.
std::string Escape(const std::string &text) {
  std::string s;
  for (char c : text) {
    if (c == '\n')
      s += "\\n";
    else if (c == '\t')
      s += "\\t";
    else if (c == '{' || c == '}' || c == '\\')
      s += std::string("\\") + c;
    else
      s += c;
  }
  return s;
}

// Flags and non-auto colours are always listed. Font and size appear only where they differ from
// base. A plain run in the base font and size gives an empty string, so its text follows with no
// prefix.
std::string DumpAttributes(const TRtfDocument &doc, const TRtfCharFormat &f,
                           const TRtfCharFormat &base) {
  std::string s;
  const auto add = [&s](const std::string &a) { s += (s.empty() ? "" : ",") + a; };
  if (f.Bold) add("b");
  if (f.Italic) add("i");
  if (f.Underline) add("u");
  if (f.StrikeOut) add("s");
  if (f.Vertical == TRtfVertical::Sub) add("sub");
  if (f.Vertical == TRtfVertical::Super) add("super");
  if (f.Protected) add("protect");
  if (f.Font != base.Font) add("f=" + FontName(doc, f.Font));
  if (f.Size != base.Size) add("fs=" + Points(f.Size));
  if (f.Color != RtfAutoColor) add("cf=" + Hex6(f.Color));
  if (f.Highlight != RtfAutoColor) add("hl=" + Hex6(f.Highlight));
  if (!f.Link.empty()) add("link=" + f.Link);
  return s;
}

const char *NumberStyleName(TRtfNumberStyle style) {
  switch (style) {
  case TRtfNumberStyle::None:
    return "";
  case TRtfNumberStyle::Bullet:
    return "bullet";
  case TRtfNumberStyle::Arabic:
    return "dec";
  case TRtfNumberStyle::LowerLetter:
    return "lcltr";
  case TRtfNumberStyle::UpperLetter:
    return "ucltr";
  case TRtfNumberStyle::LowerRoman:
    return "lcrm";
  case TRtfNumberStyle::UpperRoman:
    return "ucrm";
  }
  return "?";
}

// Space-separated; zero indents, spacings and left alignment are left out, so a default paragraph
// gives an empty string and "para" prints without parentheses.
std::string DumpParaFormat(const TRtfParaFormat &p) {
  std::string s;
  const auto add = [&s](const std::string &a) { s += (s.empty() ? "" : " ") + a; };
  if (p.Align == TRtfAlign::Center) add("qc");
  if (p.Align == TRtfAlign::Right) add("qr");
  if (p.Align == TRtfAlign::Justify) add("qj");
  if (p.LeftIndent) add("li=" + std::to_string(p.LeftIndent));
  if (p.RightIndent) add("ri=" + std::to_string(p.RightIndent));
  if (p.FirstIndent) add("fi=" + std::to_string(p.FirstIndent));
  if (p.SpaceBefore) add("sb=" + std::to_string(p.SpaceBefore));
  if (p.SpaceAfter) add("sa=" + std::to_string(p.SpaceAfter));
  if (p.LineSpacing) add("sl=" + std::to_string(p.LineSpacing) + (p.LineMultiple ? "mult" : ""));
  for (const TRtfTab &t : p.Tabs) {
    // Indexed by the TRtfTabKind order Left, Center, Right, Decimal, so a left tab at 720 prints
    // "tx=720" and a decimal one prints "txdec=720".
    static const char *kinds[] = {"", "c", "r", "dec"};
    add("tx" + std::string(kinds[static_cast<int>(t.Kind)]) + "=" + std::to_string(t.Position));
  }
  const TRtfNumbering &n = p.Numbering;
  if (n.Style != TRtfNumberStyle::None) {
    std::string num = NumberStyleName(n.Style);
    // A bullet shows its character. Other styles show the text around the start number, e.g.
    // TextBefore "(", Start 1, TextAfter ")" gives "dec((1))", with "+360" added for an Indent of
    // 360.
    if (n.Style == TRtfNumberStyle::Bullet)
      num += "(" + n.Bullet + ")";
    else
      num += "(" + n.TextBefore + std::to_string(n.Start) + n.TextAfter + ")";
    if (n.Indent) num += "+" + std::to_string(n.Indent);
    add(num);
  }
  return s;
}

} // namespace

// Empty text returns before LastParagraph, so it never opens a paragraph. Text is merged only into
// a trailing Text run whose whole format, Link included, is equal. A picture or object run in
// between starts a new run.
void TRtfDocument::AddText(const std::string &utf8, const TRtfCharFormat &format) {
  if (utf8.empty()) return;
  TRtfParagraph &para = LastParagraph(*this);
  if (!para.Runs.empty() && para.Runs.back().Kind == TRtfRunKind::Text &&
      para.Runs.back().Format == format) {
    para.Runs.back().Text += utf8;
    return;
  }
  TRtfRun run;
  run.Text = utf8;
  run.Format = format;
  para.Runs.push_back(std::move(run));
}

// Index is taken before push_back, so it is the position the picture gets in Pictures. Each
// picture is a run of its own and is never merged.
void TRtfDocument::AddPicture(TRtfPicture picture, const TRtfCharFormat &format) {
  TRtfRun run;
  run.Kind = TRtfRunKind::Picture;
  run.Format = format;
  run.Index = static_cast<int>(Pictures.size());
  Pictures.push_back(std::move(picture));
  LastParagraph(*this).Runs.push_back(std::move(run));
}

void TRtfDocument::AddObject(TRtfObject object, const TRtfCharFormat &format) {
  TRtfRun run;
  run.Kind = TRtfRunKind::Object;
  run.Format = format;
  run.Index = static_cast<int>(Objects.size());
  Objects.push_back(std::move(object));
  LastParagraph(*this).Runs.push_back(std::move(run));
}

// The new paragraph has no runs; later Add calls append to it through LastParagraph.
void TRtfDocument::AddParagraph(const TRtfParaFormat &format) {
  Paragraphs.emplace_back();
  Paragraphs.back().Format = format;
}

// A linear search on both name and character set: the same name under another \fcharset becomes a
// separate entry. A new font keeps the default Family "fnil" and Pitch 0.
int TRtfDocument::FontIndex(const std::string &name, int charSet) {
  for (std::size_t i = 0; i < Fonts.size(); ++i)
    if (Fonts[i].Name == name && Fonts[i].CharSet == charSet) return static_cast<int>(i);
  TRtfFont font;
  font.Name = name;
  font.CharSet = charSet;
  Fonts.push_back(font);
  return static_cast<int>(Fonts.size()) - 1;
}

// Runs are separated by single spaces inside the brackets, and each paragraph ends with "\n". A
// run whose Index falls outside Pictures or Objects prints "pict(?)" or "object(?)" instead of
// reading out of range.
std::string DumpRtfDocument(const TRtfDocument &doc, const TRtfCharFormat &base) {
  std::string out;
  for (const TRtfParagraph &para : doc.Paragraphs) {
    out += "para";
    const std::string props = DumpParaFormat(para.Format);
    if (!props.empty()) out += "(" + props + ")";
    out += "[";
    bool first = true;
    for (const TRtfRun &run : para.Runs) {
      if (!first) out += " ";
      first = false;
      const std::string attributes = DumpAttributes(doc, run.Format, base);
      switch (run.Kind) {
      case TRtfRunKind::Text:
        out += attributes + "{" + Escape(run.Text) + "}";
        break;
      case TRtfRunKind::Picture:
        if (run.Index >= 0 && run.Index < static_cast<int>(doc.Pictures.size()))
          out += DumpPicture(doc.Pictures[run.Index]);
        else
          out += "pict(?)";
        break;
      case TRtfRunKind::Object:
        if (run.Index >= 0 && run.Index < static_cast<int>(doc.Objects.size())) {
          const TRtfObject &o = doc.Objects[run.Index];
          out += "object(" + o.ClassName + " " + std::to_string(o.Data.size()) + "b";
          if (o.HasResult) out += " " + DumpPicture(o.Result);
          out += ")";
        } else {
          out += "object(?)";
        }
        break;
      }
    }
    out += "]\n";
  }
  return out;
}

// The base comes from the first text run in any paragraph, and the loop returns there. Without a
// text run, the default format (font 0, size 24) is the base and no "base(...)" line is printed.
std::string DumpRtfDocument(const TRtfDocument &doc) {
  TRtfCharFormat base;
  for (const TRtfParagraph &para : doc.Paragraphs)
    for (const TRtfRun &run : para.Runs)
      if (run.Kind == TRtfRunKind::Text) {
        base.Font = run.Format.Font;
        base.Size = run.Format.Size;
        return "base(" + FontName(doc, base.Font) + " " + Points(base.Size) + ")\n" +
               DumpRtfDocument(doc, base);
      }
  return DumpRtfDocument(doc, base);
}

// CR LF goes between paragraphs, not after the last one. A "\n" inside a run also becomes CR LF,
// and tabs pass through unchanged.
std::string RtfDocumentText(const TRtfDocument &doc) {
  std::string out;
  for (std::size_t p = 0; p < doc.Paragraphs.size(); ++p) {
    if (p > 0) out += "\r\n";
    for (const TRtfRun &run : doc.Paragraphs[p].Runs) {
      if (run.Kind != TRtfRunKind::Text) continue;
      for (const char c : run.Text) {
        if (c == '\n')
          out += "\r\n";
        else
          out += c;
      }
    }
  }
  return out;
}
