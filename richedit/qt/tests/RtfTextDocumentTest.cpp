// The RTF model through QTextDocument and back: formats, lists, pictures and
// objects survive; detected links are not stored as links.
#include "richedit/qt/RtfTextDocument.h"

#include "richedit/RtfReader.h"
#include "richedit/RtfWriter.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

std::string Png(int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

TRtfDocument RoundTrip(const TRtfDocument &rtf) {
  QTextDocument doc;
  RtfToTextDocument(rtf, doc);
  return TextDocumentToRtf(doc);
}

TEST(RtfTextDocument, CharacterAndParagraphFormats) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
      "{\\f1\\froman\\fcharset0 Times New Roman;}}{\\colortbl ;\\red255\\green0\\blue0;}"
      "\\viewkind4\\uc1\\pard\\qc\\f0\\fs20 plain \\b bold\\b0  \\i\\f1\\fs28 big italic\\i0\\par"
      "\\pard\\li720\\ri360\\fi-360\\cf1\\ul red under\\ulnone\\cf0\\par}";
  const TRtfDocument back = RoundTrip(ReadRtf(rtf));
  EXPECT_EQ(DumpRtfDocument(back), DumpRtfDocument(ReadRtf(rtf)));
}

TEST(RtfTextDocument, ListsTabsAndLineBreaks) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec"
      "\\pnstart1\\pnindent360{\\pntxta .}}\\fi-360\\li360 first\\par{\\pntext 2.\\tab}second\\par"
      "\\pard\\tx1440\\tqr\\tx2880 a\\tab b\\line c\\par}";
  const TRtfDocument read = ReadRtf(rtf);
  const TRtfDocument back = RoundTrip(read);
  ASSERT_EQ(back.Paragraphs.size(), read.Paragraphs.size());
  EXPECT_EQ(back.Paragraphs[0].Format.Numbering.Style, TRtfNumberStyle::Arabic);
  EXPECT_EQ(back.Paragraphs[1].Format.Numbering, read.Paragraphs[1].Format.Numbering);
  EXPECT_EQ(back.Paragraphs[2].Format.Numbering.Style, TRtfNumberStyle::None);
  EXPECT_EQ(back.Paragraphs[2].Format.Tabs, read.Paragraphs[2].Format.Tabs);
  EXPECT_EQ(back.Paragraphs[2].Runs[0].Text, "a\tb\nc");
}

TEST(RtfTextDocument, EachRunDecodesOnItsOwn) {
  // Run texts are UTF-8 from the reader; odd bytes at a run's edges stay in
  // that run, as QString::fromUtf8 of the run alone reads them.
  const std::vector<std::string> runs = {
      "\xEF\xBB\xBF"
      "bom first",             // a byte order mark opening a run is dropped
      "cut \xC3",              // a sequence cut at the run's end ...
      "\xA9 next",             // ... does not join the next run's bytes
      "bad \xFF\xFE bytes",    // not UTF-8 at all
      "clef \xF0\x9D\x84\x9E", // outside the basic plane: two UTF-16 units
      "line\nbreak",           // a break inside the paragraph
  };
  TRtfDocument rtf;
  rtf.FontIndex("Arial");
  rtf.AddParagraph({});
  QString expected;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    TRtfCharFormat f;
    f.Bold = i % 2 == 1; // alternate formats keep the runs apart
    rtf.AddText(runs[i], f);
    expected += QString::fromUtf8(runs[i].data(), static_cast<qsizetype>(runs[i].size()));
  }
  expected.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
  QTextDocument doc;
  RtfToTextDocument(rtf, doc);
  EXPECT_EQ(doc.toRawText(), expected);
  EXPECT_EQ(doc.blockCount(), 1);
}

TEST(RtfTextDocument, PicturesAndObjectsKeepTheirBytes) {
  TRtfDocument rtf;
  rtf.FontIndex("Arial");
  rtf.AddParagraph({});
  rtf.AddText("before ", {});
  TRtfPicture picture;
  picture.Data = Png(4, 3, Qt::red);
  picture.Width = 4;
  picture.Height = 3;
  picture.GoalWidth = 600;
  picture.GoalHeight = 450;
  rtf.AddPicture(picture, {});
  TRtfObject object;
  object.Raw =
      "{\\object\\objemb{\\*\\objclass Word.Document.8}\\objw1000\\objh500{\\*\\objdata 0102}}";
  object.ClassName = "Word.Document.8";
  object.Data = "\x01\x02";
  object.Width = 1000;
  object.Height = 500;
  rtf.AddObject(object, {});

  const TRtfDocument back = RoundTrip(rtf);
  ASSERT_EQ(back.Pictures.size(), 1u);
  EXPECT_EQ(back.Pictures[0].Data, picture.Data);
  EXPECT_EQ(back.Pictures[0].GoalWidth, 600);
  EXPECT_EQ(back.Pictures[0].GoalHeight, 450);
  ASSERT_EQ(back.Objects.size(), 1u);
  EXPECT_EQ(back.Objects[0].Raw, object.Raw);
  EXPECT_EQ(back.Objects[0].ClassName, "Word.Document.8");
  // Written out, the object's group comes back byte for byte.
  EXPECT_NE(WriteRtf(back).find(object.Raw), std::string::npos);
}

TEST(RtfTextDocument, PastedImagesBecomePng) {
  QTextDocument doc;
  QImage image(5, 5, QImage::Format_RGB32);
  image.fill(Qt::blue);
  doc.addResource(QTextDocument::ImageResource, QUrl("mydata://x.png"), image);
  QTextCursor(&doc).insertImage("mydata://x.png");
  const TRtfDocument rtf = TextDocumentToRtf(doc);
  ASSERT_EQ(rtf.Pictures.size(), 1u);
  EXPECT_EQ(rtf.Pictures[0].Kind, TRtfPictureKind::Png);
  EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(rtf.Pictures[0].Data)).size(), QSize(5, 5));
}

TEST(RtfTextDocument, DibPicturesAreDrawn) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::green);
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  TRtfPicture dib;
  dib.Kind = TRtfPictureKind::Dib;
  dib.Data = bmp.mid(14).toStdString(); // without the file header, as RTF keeps it
  const QImage shown = RtfPictureImage(dib);
  EXPECT_EQ(shown.size(), QSize(3, 2));
  EXPECT_EQ(shown.pixelColor(1, 1), QColor(Qt::green));
  TRtfPicture wmf;
  wmf.Kind = TRtfPictureKind::Wmf;
  wmf.GoalWidth = 1500;
  wmf.GoalHeight = 750;
  EXPECT_EQ(RtfPictureImage(wmf).size(), QSize(100, 50)); // a placeholder of the goal size
}

// Documents whose text is stored in code pages other than Windows-1252 show as
// written in the editor, font names too, and are saved as \uN that reads back
// the same.
struct CodepageCase {
  const char *name;
  std::string rtf;
  const char *text;   // UTF-8
  const char *family; // UTF-8, the first character's font
};

class RtfTextDocumentCodepages : public testing::TestWithParam<CodepageCase> {};

TEST_P(RtfTextDocumentCodepages, ShownAndSavedAsWritten) {
  QTextDocument doc;
  RtfToTextDocument(ReadRtf(GetParam().rtf), doc);
  EXPECT_EQ(doc.toPlainText(), QString::fromUtf8(GetParam().text));
  QTextCursor cursor(&doc);
  cursor.movePosition(QTextCursor::NextCharacter);
  const QStringList families = cursor.charFormat().fontFamilies().toStringList();
  ASSERT_FALSE(families.isEmpty());
  EXPECT_EQ(families.first(), QString::fromUtf8(GetParam().family));

  const std::string saved = WriteRtf(TextDocumentToRtf(doc));
  for (const char c : saved)
    ASSERT_LT(static_cast<unsigned char>(c), 0x80) << saved;
  QTextDocument again;
  RtfToTextDocument(ReadRtf(saved), again);
  EXPECT_EQ(again.toPlainText(), doc.toPlainText());
}

const CodepageCase kCodepageCases[] = {
    {"RussianWordPad",
     "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}"
     "\\f0 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, caf\\u233?\\par}",
     "Привет, café", "Arial"},
    {"JapaneseWord",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 "
     "\\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}}\\f0 \\'93\\'fa\\'96\\'7b\\'8c\\'ea\\par}",
     "日本語", "ＭＳ 明朝"},
    {"CzechFontInAnEnglishDocument",
     "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset238 Arial CE;}}"
     "\\f1 \\'8e\\'e1k \\'e8te\\par}",
     "Žák čte", "Arial CE"},
};
INSTANTIATE_TEST_SUITE_P(Codepages, RtfTextDocumentCodepages, testing::ValuesIn(kCodepageCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
