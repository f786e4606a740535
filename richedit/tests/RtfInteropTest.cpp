// Our RTF opened by LibreOffice: the text and the styles survive. Skipped when
// LibreOffice is not installed, a failure in CI (scripts/bootstrap installs it).
#include "richedit/RtfReader.h"
#include "richedit/RtfWriter.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sys/wait.h>

namespace {

bool HaveSoffice() {
  return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

// One LibreOffice conversion of dir/input into dir/out/ with a private
// profile in dir: the converted file's bytes, or "" with what LibreOffice said
// in failure. A first start on a new profile sets the profile up and may end
// without converting (exit status 81 asks for a restart, and its launcher
// does not always give one); that is retried once, saying so, and a second
// failure keeps both attempts' output.
struct TConversion {
  std::string bytes;
  std::string failure;
};

TConversion Convert(const TempDir &dir, const std::string &input, const std::string &format) {
  const std::string extension = format.substr(0, format.find(':'));
  const std::string output = "out/" + input.substr(0, input.rfind('.')) + "." + extension;
  const std::string command = "cd '" + dir.Path() + "' && mkdir -p out && timeout 120 soffice " +
                              "-env:UserInstallation=file://" + dir.Path() +
                              "profile --headless --convert-to '" + format + "' --outdir out '" +
                              input + "' >soffice.log 2>&1";
  std::string failure;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    const int status = std::system(command.c_str());
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::string bytes = dir.Read(output);
    if (exitCode == 0 && !bytes.empty()) return {std::move(bytes), ""};
    failure += "attempt " + std::to_string(attempt) + ": soffice exited with " +
               std::to_string(exitCode) + (bytes.empty() ? ", no " + output : "") +
               "; it said: " + dir.Read("soffice.log") + "\n";
    if (attempt == 1)
      std::fprintf(stderr,
                   "RtfInterop: LibreOffice did not convert on its first try, retrying "
                   "once (a new profile's first start): %s",
                   failure.c_str());
  }
  return {"", failure};
}

TEST(RtfInterop, LibreOfficeReadsOurTextAndStyles) {
  if (!HaveSoffice()) QV_SKIP_OR_FAIL_IN_CI("soffice is not installed");
  TRtfDocument doc;
  doc.FontIndex("Arial");
  TRtfCharFormat plain, bold, italic, red;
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
  const TConversion asText = Convert(dir, "doc.rtf", "txt:Text (encoded):UTF8");
  ASSERT_EQ(asText.failure, "") << "LibreOffice did not convert the file";
  const std::string &text = asText.bytes;
  EXPECT_NE(text.find("Plain bold and italic caf\xC3\xA9 \xD0\xAF"), std::string::npos) << text;
  EXPECT_NE(text.find("red centre"), std::string::npos) << text;
  EXPECT_NE(text.find("listed"), std::string::npos) << text;

  // LibreOffice wraps its HTML lines anywhere; one space stands for any white space.
  const TConversion asHtml = Convert(dir, "doc.rtf", "html");
  ASSERT_EQ(asHtml.failure, "") << "LibreOffice did not convert the file";
  const std::string html = std::regex_replace(asHtml.bytes, std::regex("\\s+"), " ");
  const auto has = [&html](const char *pattern) {
    return std::regex_search(html, std::regex(pattern, std::regex::icase));
  };
  EXPECT_TRUE(has("<b>bold</b>")) << html;
  EXPECT_TRUE(has("<i><u>(<[^>]*>)*italic<")) << html;
  EXPECT_TRUE(has("<p align=\"center\"[^>]*>(<[^>]*>)*red centre<")) << html;
  EXPECT_TRUE(has("color=\"#ff0000\">(<[^>]*>)*red centre<")) << html;
  EXPECT_TRUE(has("<ul> ?<li>(<[^>]*>)*listed<")) << html;
  EXPECT_FALSE(has("<b>[^<]*(Plain|listed)")) << html;
}

// The same document read back from what LibreOffice writes when it saves ours as RTF.
TEST(RtfInterop, LibreOfficeRewritesOurRtf) {
  if (!HaveSoffice()) QV_SKIP_OR_FAIL_IN_CI("soffice is not installed");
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
  const TConversion rewritten = Convert(dir, "in.rtf", "rtf");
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
