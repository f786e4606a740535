// Export of entries: file names, the contents of each format, and failures that
// are reported file by file while the export goes on, and Cancel.
#include "notebook/NbExport.h"

#include "foundation/QVRes.h"
#include "notebook/NbData.h"
#include "richedit/RtfDocument.h"
#include "richedit/RtfPlainText.h"
#include "richedit/RtfReader.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// Wraps a body in a minimal RTF document with Arial as font 0, closed by a paragraph end and CR
// LF.
std::string Rtf(const std::string &body) {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 " + body + "\\par\r\n}";
}

// The names of the files in a folder, sorted, joined by "|".
std::string FilesIn(const std::string &folder) {
  // The set sorts the names so the result does not depend on directory order.
  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  std::string out;
  for (const auto &name : names)
    out += (out.empty() ? "" : "|") + name;
  return out;
}

// Collects the paths reported as failed and each (done, total) progress call. The callbacks
// capture this, so the Recorder must outlive the export.
struct Recorder {
  std::vector<std::string> failed;
  std::vector<std::pair<int, int>> progress;
  TNbExportEvents Events() {
    TNbExportEvents events;
    events.OnFileError = [this](const std::string &name) { failed.push_back(name); };
    events.OnProgress = [this](int done, int total) { progress.emplace_back(done, total); };
    return events;
  }
};

// Pointers into folder 0 in order; the list keeps ownership, so it must outlive their use.
std::vector<TNbObject *> Entries(TNbDataList &list) {
  std::vector<TNbObject *> out;
  for (int i = 0; i < list.Folders(0).Count(); ++i)
    out.push_back(list.Folders(0).Items(i));
  return out;
}

TEST(NbExport, FileNames) {
  struct Case {
    const char *name;
    std::string title, id;
    std::string expected; // in UTF-8
  } cases[] = {
      {"Plain", "Shopping list", "1", "Shopping list.rtf"},
      {"SlashBecomesSpace", "a/b", "1", "a b.rtf"},
      {"UnsafeCharactersAndTrim", " x*?:<>|\\'\"y\t ", "1", "x        \"y.rtf"},
      {"AccentsInUtf8", "Caf\xE9 \x80", "1", "Caf\xC3\xA9 \xE2\x82\xAC.rtf"},
      {"DotsStay", "v1.2", "1", "v1.2.rtf"},
      {"EmptyTitleTakesTheId", "", "17", "17.rtf"},
      {"EmptyTitleDiaryDay", "", "2004/05/06", "2004 05 06.rtf"},
      {"BlankTitleTakesTheId", "\t  ", "17", "17.rtf"},
      {"NoTitleNoId", "", "", "entry.rtf"},
      // 200 characters of e acute are 400 bytes in UTF-8: cut so that the name,
      // ten digits of numbering and the extension fit 255 bytes.
      {"CutAtACharacter", std::string(300, '\xE9'), "1",
       [] {
         std::string s;
         for (int i = 0; i < 120; ++i)
           s += "\xC3\xA9";
         return s + ".rtf";
       }()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TNbObject entry;
    entry.SetValues(c.id, c.title, false, 0, "");
    EXPECT_EQ(NbExportFileName(entry, "/out", ".rtf"), "/out/" + c.expected);
  }
}

TEST(NbExport, OneFilePerEntryTakesFreeNames) {
  TempDir dir;
  fs::create_directory(dir.File("out"));
  std::ofstream(dir.File("out/notes.rtf")) << "precious";
  fs::create_directory(dir.File("out/notes1.rtf")); // a folder takes a name too
  TNbDataList list;
  list.PutEntry("1", "a/b", nbmKeep, 0, 0, Rtf("first"));
  list.PutEntry("2", "a b", nbmKeep, 0, 0, Rtf("second"));
  list.PutEntry("3", "notes", nbmKeep, 0, 0, Rtf("third"));
  list.PutEntry("4", "", nbmKeep, 0, 0, Rtf("{\\pict\\pngblip 89}"));
  Recorder rec;
  EXPECT_EQ(NbExportEntries(Entries(list), dir.File("out"), nbxRtfEach, rec.Events()), 4);
  EXPECT_EQ(FilesIn(dir.File("out")), "4.rtf|a b.rtf|a b1.rtf|notes.rtf|notes1.rtf|notes2.rtf");
  EXPECT_EQ(dir.Read("out/notes.rtf"), "precious");
  EXPECT_EQ(dir.Read("out/a b.rtf"), Rtf("first")); // content unchanged
  EXPECT_EQ(dir.Read("out/a b1.rtf"), Rtf("second"));
  EXPECT_EQ(dir.Read("out/notes2.rtf"), Rtf("third"));
  EXPECT_TRUE(rec.failed.empty());
  EXPECT_EQ(rec.progress, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));

  // Exporting again never overwrites: every file gets the next number.
  EXPECT_EQ(NbExportEntries(Entries(list), dir.File("out/"), nbxRtfEach), 4);
  EXPECT_EQ(FilesIn(dir.File("out")), "4.rtf|41.rtf|a b.rtf|a b1.rtf|a b2.rtf|a b3.rtf|notes.rtf|"
                                      "notes1.rtf|notes2.rtf|notes3.rtf");
  EXPECT_EQ(dir.Read("out/a b.rtf"), Rtf("first"));
}

// RTF content is turned into plain text. Paragraph ends become CR LF and tabs stay tabs. Pictures
// are dropped. A character outside Windows-1252 becomes "?". Content that is not RTF is written as
// it is.
TEST(NbExport, TextFilePerEntry) {
  TempDir dir;
  TNbDataList list;
  list.PutEntry("1", "Caf\xE9", nbmKeep, 0, 0,
                Rtf("{\\b Caf}\\'e9 \\u1071?\\par second{\\pict\\pngblip 89}\\tab end"));
  list.PutEntry("2", "plain", nbmKeep, 0, 0, "not rtf\r\nat all\r\n");
  EXPECT_EQ(NbExportEntries(Entries(list), dir.Path(), nbxTxtEach), 2);
  EXPECT_EQ(FilesIn(dir.Path()), "Caf\xC3\xA9.txt|plain.txt");
  // Windows-1252, CR LF; a character the code page lacks is "?".
  EXPECT_EQ(dir.Read("Caf\xC3\xA9.txt"), "Caf\xE9 ?\r\nsecond\tend\r\n");
  EXPECT_EQ(dir.Read("plain.txt"), "not rtf\r\nat all\r\n");
}

TEST(NbExport, OneTextFile) {
  TempDir dir;
  TNbDataList list;
  list.PutEntry("1", "a", nbmKeep, 0, 0, Rtf("First\\par line two"));
  list.PutEntry("2", "b", nbmKeep, 0, 0, Rtf("Caf\\'e9\\par\\par")); // two empty lines at its end
  list.PutEntry("3", "c", nbmKeep, 0, 0, "");
  Recorder rec;
  // The one-file text format returns 1 for the single file written. Each entry is followed by the
  // separator line and an empty line, and closing empty paragraphs of an entry are kept.
  EXPECT_EQ(NbExportEntries(Entries(list), dir.File("all.txt"), nbxTxtOne, rec.Events()), 1);
  const std::string sep = "===>>> NEXT <<<===";
  EXPECT_EQ(dir.Read("all.txt"), "First\r\nline two\r\n\r\n" + sep + "\r\n\r\n" +
                                     "Caf\xE9\r\n\r\n\r\n\r\n" + sep + "\r\n\r\n" + //
                                     "\r\n\r\n" + sep + "\r\n\r\n");
  EXPECT_EQ(rec.progress.back(), std::make_pair(3, 3));
  // NbJoinedText produces exactly what the one-file export wrote.
  EXPECT_EQ(NbJoinedText(Entries(list)), dir.Read("all.txt"));

  // The separator is the language text, whatever the language.
  QVRes().SetText(RSUPNext, "N\xC4"
                            "CHSTE");
  const std::string joined = NbJoinedText({list.Folders(0).Items(0)});
  // Restored before the check, so a failed expectation cannot leave the changed text behind for
  // later tests.
  QVRes().SetText(RSUPNext, TQVLanguageResource::DefaultText(RSUPNext));
  EXPECT_EQ(joined, "First\r\nline two\r\n\r\n===>>> N\xC4"
                    "CHSTE <<<===\r\n\r\n");
}

// The runs of a document as "text{font colour}" items, for the joined document.
std::string Runs(const TRtfDocument &doc) {
  std::string out;
  for (const TRtfParagraph &para : doc.Paragraphs)
    for (const TRtfRun &run : para.Runs) {
      if (run.Kind != TRtfRunKind::Text) {
        out += run.Kind == TRtfRunKind::Picture ? "[pict]" : "[object]";
        continue;
      }
      // A run with no font index shows as "-".
      const std::string font = run.Format.Font >= 0 ? doc.Fonts[run.Format.Font].Name : "-";
      const TColor c = run.Format.Color; // 0x00BBGGRR, shown as RRGGBB
      char color[16];
      std::snprintf(color, sizeof color, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF,
                    (c >> 16) & 0xFF);
      // The automatic colour shows as "auto", and bold adds " b".
      out += run.Text + "{" + font + " " + (run.Format.Color == RtfAutoColor ? "auto" : color) +
             (run.Format.Bold ? " b" : "") + "}";
    }
  return out;
}

// Joining rewrites each entry's font and colour references against one merged table. So entry 2's
// f0 stays Courier New, and its colour 1 stays blue rather than entry 1's red. The plain-text
// entry becomes Arial paragraphs. The separators are Arial in the automatic colour. The picture's
// data survives.
TEST(NbExport, OneRtfFileKeepsEachEntrysFontsAndColours) {
  TempDir dir;
  TNbDataList list;
  // Both entries call their font f0 and their colour 1, with other meanings.
  list.PutEntry("1", "a", nbmKeep, 0, 0,
                "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                "{\\colortbl ;\\red255\\green0\\blue0;}\\f0\\fs20 A {\\cf1\\b red}\\par\r\n}");
  list.PutEntry("2", "b", nbmKeep, 0, 0,
                "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}{\\f1\\fswiss Arial;}}"
                "{\\colortbl ;\\red0\\green0\\blue255;}\\f0\\fs20 B {\\cf1 blue} "
                "\\f1 arial{\\pict\\pngblip\\picw1\\pich1 89504e47}\\par\r\n}");
  list.PutEntry("3", "c", nbmKeep, 0, 0, "plain\r\ntext\r\n");
  Recorder rec;
  EXPECT_EQ(NbExportEntries(Entries(list), dir.File("all.rtf"), nbxRtfOne, rec.Events()), 1);
  EXPECT_TRUE(rec.failed.empty());
  EXPECT_EQ(rec.progress.back(), std::make_pair(3, 3));

  const std::string rtf = dir.Read("all.rtf");
  const TRtfDocument back = ReadRtf(rtf);
  const std::string sep = "===>>> NEXT <<<===";
  const std::string gap = "\r\n\r\n\r\n\r\n";
  EXPECT_EQ(RtfDocumentText(back), "A red" + gap + sep + gap + "B blue arial" + gap + sep + gap +
                                       "plain\r\ntext" + gap + sep + "\r\n\r\n\r\n");
  EXPECT_EQ(Runs(back), "A {Arial auto}red{Arial FF0000 b}"
                        "===>>> NEXT <<<==={Arial auto}"
                        "B {Courier New auto}blue{Courier New 0000FF} {Courier New auto}"
                        "arial{Arial auto}[pict]"
                        "===>>> NEXT <<<==={Arial auto}"
                        "plain{Arial auto}text{Arial auto}"
                        "===>>> NEXT <<<==={Arial auto}");
  ASSERT_EQ(back.Pictures.size(), 1u);
  EXPECT_EQ(back.Pictures[0].Data, std::string("\x89\x50\x4e\x47"));
  // The extractor reads the same text (with the end of the last paragraph).
  EXPECT_EQ(RtfToPlainText(rtf), RtfDocumentText(back) + "\r\n");
}

// Every case targets a path that cannot be written: beneath a regular file, in a missing folder,
// or, for TxtOne, onto a folder. Formats with one file per entry report each file and go on, still
// reporting progress three times. The one-file formats report their single path. Nothing is
// created and the existing file stays unchanged.
TEST(NbExport, FileInTheWayReportsEachFileAndGoesOn) {
  TempDir dir;
  const std::string notAFolder = dir.Write("file", "x");
  TNbDataList list;
  list.PutEntry("1", "one", nbmKeep, 0, 0, Rtf("1"));
  list.PutEntry("2", "two", nbmKeep, 0, 0, Rtf("2"));
  list.PutEntry("3", "", nbmKeep, 0, 0, Rtf("3"));
  struct Case {
    const char *name;
    TNbExportFormat format;
    std::string path;
    std::vector<std::string> failed;
  } cases[] = {
      {"RtfEach",
       nbxRtfEach,
       notAFolder,
       {notAFolder + "/one.rtf", notAFolder + "/two.rtf", notAFolder + "/3.rtf"}},
      {"TxtEach",
       nbxTxtEach,
       notAFolder + "/",
       {notAFolder + "/one.txt", notAFolder + "/two.txt", notAFolder + "/3.txt"}},
      {"MissingFolder",
       nbxTxtEach,
       dir.File("missing"),
       {dir.File("missing/one.txt"), dir.File("missing/two.txt"), dir.File("missing/3.txt")}},
      {"RtfOne", nbxRtfOne, notAFolder + "/all.rtf", {notAFolder + "/all.rtf"}},
      {"TxtOne", nbxTxtOne, notAFolder + "/all.txt", {notAFolder + "/all.txt"}},
      {"TxtOneOverAFolder", nbxTxtOne, dir.Path(), {dir.Path()}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    EXPECT_EQ(NbExportEntries(Entries(list), c.path, c.format, rec.Events()), 0);
    EXPECT_EQ(rec.failed, c.failed);
    if (c.format == nbxRtfEach || c.format == nbxTxtEach) {
      EXPECT_EQ(rec.progress.size(), 3u);
    }
    EXPECT_EQ(FilesIn(dir.Path()), "file");
    EXPECT_EQ(dir.Read("file"), "x");
  }
}

} // namespace

namespace {

// Cancelled after the second of four entries: the files of one entry each
// written so far stay whole and no more are begun; a file of all entries is
// not written, and the one that was at the path stays as it was.
TEST(NbExport, CancelStopsAfterTheEntryInHand) {
  TNbDataList list;
  for (const char *title : {"one", "two", "three", "four"})
    list.PutEntry(title, title, nbmKeep, 0, 0, Rtf(title));
  const struct {
    const char *name;
    TNbExportFormat format;
    const char *target; // a folder for one file an entry, else a file
    std::string files;
  } kCases[] = {
      {"RtfEach", nbxRtfEach, "out", "one.rtf|two.rtf"},
      {"TxtEach", nbxTxtEach, "out", "one.txt|two.txt"},
      {"RtfOne", nbxRtfOne, "out/all", "all"},
      {"TxtOne", nbxTxtOne, "out/all", "all"},
  };
  for (const auto &c : kCases) {
    TempDir dir;
    fs::create_directory(dir.File("out"));
    const bool one = c.format == nbxRtfOne || c.format == nbxTxtOne;
    // For the one-file formats, an earlier export at the target must survive the cancelled run.
    if (one) dir.Write("out/all", "the old export");
    int done = 0;
    TNbExportEvents events;
    events.OnProgress = [&done](int d, int) { done = d; };
    // Cancelled is asked after an entry is done, so it first returns true once the second entry
    // has been written.
    events.Cancelled = [&done] { return done >= 2; };
    // Formats with a file per entry report the 2 files written before stopping. A cancelled
    // one-file export writes nothing and returns 0.
    EXPECT_EQ(NbExportEntries(Entries(list), dir.File(c.target), c.format, events), one ? 0 : 2)
        << c.name;
    EXPECT_EQ(FilesIn(dir.File("out")), c.files) << c.name; // no temporary file left
    EXPECT_EQ(done, 2) << c.name;
    if (one) {
      EXPECT_EQ(dir.Read("out/all"), "the old export") << c.name;
    } else {
      // The last file written before the cancel is whole and reads as its single paragraph.
      EXPECT_EQ(RtfToPlainText(dir.Read(c.format == nbxRtfEach ? "out/two.rtf" : "out/two.txt")),
                "two\r\n")
          << c.name;
    }
  }
}

} // namespace
