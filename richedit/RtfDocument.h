// The rich-text document model that RTF is read into and written from: paragraphs
// of formatted runs, pictures and embedded objects, close to what a text editor holds.
#pragma once

#include "foundation/QVTypes.h"

#include <string>
#include <vector>

// A colour that follows the reader's default (RTF colour index 0, "auto").
inline constexpr TColor RtfAutoColor = 0x1FFFFFFF;

enum class TRtfVertical { Normal, Sub, Super };

struct TRtfFont {
  std::string Name;            // UTF-8, without the closing ";"
  std::string Family = "fnil"; // the family word without the backslash: fswiss, froman, ...
  int CharSet = 0;             // \fcharset: 0 ANSI, 2 Symbol, ...
  int Pitch = 0;               // \fprq: 0 default, 1 fixed, 2 variable
  friend bool operator==(const TRtfFont &, const TRtfFont &) = default;
};

struct TRtfCharFormat {
  int Font = 0;  // index into TRtfDocument::Fonts, -1 when the table has none
  int Size = 24; // half-points (\fs)
  TColor Color = RtfAutoColor;
  TColor Highlight = RtfAutoColor; // RtfAutoColor: no highlight
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  bool Protected = false;
  TRtfVertical Vertical = TRtfVertical::Normal;
  std::string Link; // target of a hyperlink field, empty outside links
  friend bool operator==(const TRtfCharFormat &, const TRtfCharFormat &) = default;
};

enum class TRtfAlign { Left, Center, Right, Justify };
enum class TRtfTabKind { Left, Center, Right, Decimal };

struct TRtfTab {
  int Position = 0; // twips from the left margin
  TRtfTabKind Kind = TRtfTabKind::Left;
  friend bool operator==(const TRtfTab &, const TRtfTab &) = default;
};

enum class TRtfNumberStyle {
  None,
  Bullet,
  Arabic,
  LowerLetter,
  UpperLetter,
  LowerRoman,
  UpperRoman
};

struct TRtfNumbering {
  TRtfNumberStyle Style = TRtfNumberStyle::None;
  int Start = 1;                     // first number of the list (\pnstart)
  int Font = -1;                     // font of the number or bullet, -1: the paragraph's first run
  std::string Bullet;                // UTF-8 bullet character for TRtfNumberStyle::Bullet
  std::string TextBefore, TextAfter; // UTF-8, around the number: "(" 1 ")"
  int Indent = 0;                    // \pnindent, twips between number and text
  friend bool operator==(const TRtfNumbering &, const TRtfNumbering &) = default;
};

struct TRtfParaFormat {
  TRtfAlign Align = TRtfAlign::Left;
  int LeftIndent = 0, RightIndent = 0, FirstIndent = 0; // twips; FirstIndent may be negative
  int SpaceBefore = 0, SpaceAfter = 0;                  // twips
  int LineSpacing = 0;       // \sl: 0 single, > 0 at least, < 0 exactly (twips)
  bool LineMultiple = false; // \slmult1: LineSpacing is in 240ths of a line
  std::vector<TRtfTab> Tabs;
  TRtfNumbering Numbering;
  friend bool operator==(const TRtfParaFormat &, const TRtfParaFormat &) = default;
};

enum class TRtfPictureKind { Png, Jpeg, Dib, Bitmap, Wmf, Emf, Other };

struct TRtfPicture {
  TRtfPictureKind Kind = TRtfPictureKind::Png;
  int KindParam = 0;                 // \wmetafileN mapping mode, \dibitmapN / \wbitmapN parameter
  std::string KindWord;              // for TRtfPictureKind::Other: the control word, e.g. "macpict"
  int Width = 0, Height = 0;         // \picw, \pich (pixels, or 0.01 mm for metafiles)
  int GoalWidth = 0, GoalHeight = 0; // \picwgoal, \pichgoal, twips; 0: not given
  int ScaleX = 100, ScaleY = 100;    // percent
  std::string Data; // the picture file's bytes (PNG, JPEG, DIB without file header, ...)
  friend bool operator==(const TRtfPicture &, const TRtfPicture &) = default;
};

// An embedded object. Raw holds the whole "{\object ...}" group as it was read and is
// written back unchanged; the other fields are what the reader understood of it. An
// object made by the program has no Raw and is written from its fields.
struct TRtfObject {
  std::string Raw;
  std::string ClassName;     // \objclass
  std::string Data;          // bytes of \objdata (an OLE 1 object stream)
  int Width = 0, Height = 0; // \objw, \objh, twips
  bool HasResult = false;
  TRtfPicture Result; // the picture shown for the object
  friend bool operator==(const TRtfObject &, const TRtfObject &) = default;
};

enum class TRtfRunKind { Text, Picture, Object };

struct TRtfRun {
  TRtfRunKind Kind = TRtfRunKind::Text;
  std::string Text; // UTF-8; "\t" a tab, "\n" a line break inside the paragraph
  TRtfCharFormat Format;
  int Index = -1; // into Pictures or Objects for those kinds
  friend bool operator==(const TRtfRun &, const TRtfRun &) = default;
};

struct TRtfParagraph {
  TRtfParaFormat Format;
  std::vector<TRtfRun> Runs;
  friend bool operator==(const TRtfParagraph &, const TRtfParagraph &) = default;
};

struct TRtfDocument {
  std::vector<TRtfFont> Fonts;
  std::vector<TRtfParagraph> Paragraphs;
  std::vector<TRtfPicture> Pictures;
  std::vector<TRtfObject> Objects;
  int DefaultFont = 0; // index into Fonts
  int Language = 1033; // \deflang

  // Appends text to the last paragraph (opening one when there is none), merged into
  // its last run when the format is the same.
  void AddText(const std::string &utf8, const TRtfCharFormat &format);
  void AddPicture(TRtfPicture picture, const TRtfCharFormat &format);
  void AddObject(TRtfObject object, const TRtfCharFormat &format);
  // Starts a new, empty paragraph.
  void AddParagraph(const TRtfParaFormat &format);
  // Index of a font of that name and character set, added when missing.
  int FontIndex(const std::string &name, int charSet = 0);

  friend bool operator==(const TRtfDocument &, const TRtfDocument &) = default;
};

// A short text form of a document for tests and debugging, one paragraph a line:
//   para(qc li=360)[b{bold} {plain} pict(png 2x2 40b)]
// Run attributes are printed where they differ from base. Without a base the font and
// size of the first text run are the base, shown on a first line "base(Arial 10)".
std::string DumpRtfDocument(const TRtfDocument &document);
std::string DumpRtfDocument(const TRtfDocument &document, const TRtfCharFormat &base);

// The text of a document in UTF-8 as plain text shows it: paragraphs joined by CR LF,
// line breaks inside them CR LF too; pictures and objects leave no text. The
// plain-text extractor gives this text of the same RTF, with one more CR LF when the
// RTF ends its last paragraph with \par (the model does not keep that \par).
std::string RtfDocumentText(const TRtfDocument &document);
