// Our RTF opened by LibreOffice: the text and the styles survive. Skipped when
// LibreOffice is not installed, a failure in CI (scripts/bootstrap installs it).
#include "richedit/RtfReader.h"
#include "richedit/RtfWriter.h"

#include "testsupport/LibreOffice.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sys/wait.h>

namespace {

// Skips, or fails under CI, when the converter is missing. The document is converted twice: to
// UTF-8 text, to check the characters, and to HTML, to check the styles.
TEST(RtfInterop, LibreOfficeReadsOurTextAndStyles) {
  if (!HaveLibreOffice()) QV_SKIP_OR_FAIL_IN_CI("soffice is not installed");
  TRtfDocument doc;
  doc.FontIndex("Arial");
  TRtfCharFormat plain, bold, italic, red;
  // Every format has the same size, so only the attribute under test differs between runs;
  // 0x0000FF is red in the model's 0x00BBGGRR order.
  plain.Size = bold.Size = italic.Size = red.Size = 20;
  bold.Bold = true;
  italic.Italic = true;
  italic.Underline = true;
  red.Color = 0x0000FF;
  doc.AddText("Plain ", plain);
  doc.AddText("bold", bold);
  doc.AddText(" and ", plain);
  doc.AddText("italic", italic);
  doc.AddText(" caf\xC3\xA9 \xD0\xAF", plain);
  TRtfParaFormat centred;
  centred.Align = TRtfAlign::Center;
  doc.AddParagraph(centred);
  doc.AddText("red centre", red);
  TRtfParaFormat bullet;
  bullet.Numbering.Style = TRtfNumberStyle::Bullet;
  bullet.Numbering.Bullet = "\xE2\x80\xA2";
  bullet.LeftIndent = 720;
  bullet.FirstIndent = -360;
  doc.AddParagraph(bullet);
  doc.AddText("listed", plain);

  TempDir dir;
  dir.Write("doc.rtf", WriteRtf(doc));
  const TLibreOfficeConversion asText =
      LibreOfficeConvert(dir, "doc.rtf", "txt:Text (encoded):UTF8");
  // failure is empty on success; the converted file's content is in bytes.
  ASSERT_EQ(asText.failure, "") << "LibreOffice did not convert the file";
  const std::string &text = asText.bytes;
  EXPECT_NE(text.find("Plain bold and italic caf\xC3\xA9 \xD0\xAF"), std::string::npos) << text;
  EXPECT_NE(text.find("red centre"), std::string::npos) << text;
  EXPECT_NE(text.find("listed"), std::string::npos) << text;

  // LibreOffice wraps its HTML lines anywhere; one space stands for any white space.
  const TLibreOfficeConversion asHtml = LibreOfficeConvert(dir, "doc.rtf", "html");
  ASSERT_EQ(asHtml.failure, "") << "LibreOffice did not convert the file";
  const std::string html = std::regex_replace(asHtml.bytes, std::regex("\\s+"), " ");
  // Patterns ignore case, and (<[^>]*>)* lets any tags sit between the opening tag and the text.
  const auto has = [&html](const char *pattern) {
    return std::regex_search(html, std::regex(pattern, std::regex::icase));
  };
  EXPECT_TRUE(has("<b>bold</b>")) << html;
  EXPECT_TRUE(has("<i><u>(<[^>]*>)*italic<")) << html;
  EXPECT_TRUE(has("<p align=\"center\"[^>]*>(<[^>]*>)*red centre<")) << html;
  EXPECT_TRUE(has("color=\"#ff0000\">(<[^>]*>)*red centre<")) << html;
  EXPECT_TRUE(has("<ul> ?<li>(<[^>]*>)*listed<")) << html;
  // Bold must not spread to neighbouring runs: no <b> may open before Plain or listed without
  // another tag in between.
  EXPECT_FALSE(has("<b>[^<]*(Plain|listed)")) << html;
}

// The same document read back from what LibreOffice writes when it saves ours as RTF.
TEST(RtfInterop, LibreOfficeRewritesOurRtf) {
  // The converter rewrites our RTF, and our reader reads it back. Only text, bold and right
  // alignment are compared; empty runs and empty paragraphs are dropped from the dump.
  if (!HaveLibreOffice()) QV_SKIP_OR_FAIL_IN_CI("soffice is not installed");
  TRtfDocument doc;
  doc.FontIndex("Arial");
  TRtfCharFormat plain, bold;
  bold.Bold = true;
  doc.AddText("one ", plain);
  doc.AddText("two", bold);
  TRtfParaFormat right;
  right.Align = TRtfAlign::Right;
  doc.AddParagraph(right);
  doc.AddText("three", plain);
  TempDir dir;
  dir.Write("in.rtf", WriteRtf(doc));
  const TLibreOfficeConversion rewritten = LibreOfficeConvert(dir, "in.rtf", "rtf");
  ASSERT_EQ(rewritten.failure, "") << "LibreOffice did not convert the file";
  const TRtfDocument back = ReadRtf(rewritten.bytes);
  std::string dump;
  for (const TRtfParagraph &para : back.Paragraphs) {
    std::string line = para.Format.Align == TRtfAlign::Right ? "right:" : "";
    for (const TRtfRun &run : para.Runs)
      if (!run.Text.empty()) line += run.Format.Bold ? "<b>" + run.Text + "</b>" : run.Text;
    if (!line.empty()) dump += line + "\n";
  }
  EXPECT_EQ(dump, "one <b>two</b>\nright:three\n");
}

} // namespace
