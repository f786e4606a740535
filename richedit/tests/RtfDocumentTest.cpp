// The document model: building it run by run and its text dump.
#include "richedit/RtfDocument.h"

#include <gtest/gtest.h>

namespace {

// An empty AddText adds no run, so the bold run holds only c. After the picture, d is a run of its
// own even though its format matches the picture's.
TEST(RtfDocument, AddTextMergesRunsOfTheSameFormat) {
  TRtfDocument doc;
  doc.FontIndex("Arial");
  TRtfCharFormat plain, bold;
  bold.Bold = true;
  doc.AddText("a", plain);
  doc.AddText("b", plain);
  doc.AddText("", bold); // nothing, not even an empty run
  doc.AddText("c", bold);
  TRtfParaFormat centred;
  centred.Align = TRtfAlign::Center;
  doc.AddParagraph(centred);
  TRtfPicture picture;
  picture.Data = "xyz";
  doc.AddPicture(picture, plain);
  doc.AddText("d", plain);
  // The first dump line is the base font and size; then there is one line per paragraph, with the
  // paragraph's tags, then each run's differing tags before its braces.
  EXPECT_EQ(DumpRtfDocument(doc),
            "base(Arial 12)\npara[{ab} b{c}]\npara(qc)[pict(png 0x0 3b) {d}]\n");
  EXPECT_EQ(doc.Paragraphs[1].Runs[0].Index, 0);
}

// Fonts are matched on name and character set together, and a new font is appended when no pair
// matches; Arial without a set finds the same font both times.
TEST(RtfDocument, FontIndexFindsOrAdds) {
  TRtfDocument doc;
  EXPECT_EQ(doc.FontIndex("Arial"), 0);
  EXPECT_EQ(doc.FontIndex("Symbol", 2), 1);
  EXPECT_EQ(doc.FontIndex("Arial"), 0);
  EXPECT_EQ(doc.FontIndex("Arial", 238), 2); // another character set is another font
  EXPECT_EQ(doc.Fonts.size(), 3u);
}

TEST(RtfDocument, DumpEscapesAndShowsEveryAttribute) {
  TRtfDocument doc;
  doc.FontIndex("Arial");
  doc.FontIndex("Times");
  TRtfCharFormat f;
  f.Bold = f.Italic = f.Underline = f.StrikeOut = f.Protected = true;
  f.Vertical = TRtfVertical::Super;
  f.Font = 1;
  // The dump halves Size, so 25 shows as fs=12.5; against a default base, every differing
  // attribute is listed.
  f.Size = 25;
  f.Color = 0x0000FF;     // red in 0x00BBGGRR
  f.Highlight = 0x00FF00; // green
  f.Link = "http://a/";
  doc.AddText("{x}\\\t\n", f);
  TRtfObject object;
  object.ClassName = "Word.Document.8";
  object.Data = "1234";
  doc.AddObject(object, f);
  TRtfCharFormat base;
  EXPECT_EQ(DumpRtfDocument(doc, base),
            "para[b,i,u,s,super,protect,f=Times,fs=12.5,cf=FF0000,hl=00FF00,link=http://a/"
            "{\\{x\\}\\\\\\t\\n} object(Word.Document.8 4b)]\n");
}

TEST(RtfDocument, DumpOfEmptyDocumentIsEmpty) {
  EXPECT_EQ(DumpRtfDocument(TRtfDocument()), "");
}

} // namespace
