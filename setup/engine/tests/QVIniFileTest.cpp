// Profile files with the Windows rules.
#include "setup/engine/QVIniFile.h"

#include "setup/engine/tests/EngineTestSupport.h"

#include "foundation/QVLimits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(QVIniFileTest, CaseInsensitiveNamesKeepTheirCase) {
  TempDir dir;
  const std::string path =
      dir.Write("a.ini", "; comment\r\n[Main]\r\nPath = /x \r\n\r\n[Other]\r\nk=v\r\n");
  TQVIniFile ini(path);
  EXPECT_EQ(ini.ReadString("MAIN", "path", "?"), "/x");
  ini.WriteString("main", "PATH", "/y");
  ini.WriteString("MAIN", "New", " 1 ");
  ini.WriteString("Third", "a", "b");
  ini.UpdateFile();
  EXPECT_EQ(dir.Read("a.ini"),
            "; comment\r\n[Main]\r\nPath=/y\r\nNew=1\r\n\r\n[Other]\r\nk=v\r\n[Third]\r\na=b\r\n");
}

TEST(QVIniFileTest, SectionsReplaceAndErase) {
  TempDir dir;
  TQVIniFile ini(dir.File("new.ini")); // a missing file starts empty
  EXPECT_FALSE(ini.SectionExists("s"));
  ini.WriteSection("S", {"a=1", "b=2"});
  ini.WriteString("T", "x", "y");
  ini.WriteSection("s", {"c=3"});
  EXPECT_EQ(ini.ReadSection("S"), (std::vector<std::string>{"c=3"}));
  ini.DeleteKey("t", "X");
  ini.EraseSection("S");
  EXPECT_EQ(ini.Text(), "[T]\r\n");
}

TEST(QVIniFileTest, LfFilesStayLf) {
  TempDir dir;
  TQVIniFile ini(dir.Write("u.ini", "[a]\nk=v\n"));
  ini.WriteString("a", "n", "m");
  EXPECT_EQ(ini.Text(), "[a]\nk=v\nn=m\n");
}

// A profile file that cannot be read whole is refused before anything changes:
// read as empty, the next UpdateFile would have replaced it by the one key.
TEST(QVIniFileTest, UnreadableFilesAreRefusedAndKept) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0); // "nobody" may reach the files
  const std::string kept = "[Main]\r\nPath=/x\r\n";
  const std::string unreadable = dir.Write("unreadable.ini", kept);
  ASSERT_EQ(::chmod(unreadable.c_str(), 0200), 0);
  // One byte more than the limit, and the limit itself, which still reads.
  const std::string large = dir.Write("large.ini", kept);
  std::filesystem::resize_file(large, kQVMaxProfileFileSize + 1);
  const std::string limit = dir.Write("limit.ini", kept);
  std::filesystem::resize_file(limit, kQVMaxProfileFileSize);
  std::filesystem::create_directory(dir.File("folder.ini"));

  const std::string report = ReportFromChild([&] {
    // Root reads anything: the permission counts only for another user.
    if (::geteuid() == 0 && !BecomeNobody()) return std::string("cannot become nobody");
    std::string out;
    for (const char *name : {"unreadable.ini", "large.ini", "limit.ini", "folder.ini"}) {
      out += std::string(name) + ": ";
      try {
        TQVIniFile ini(dir.File(name));
        out += "read, Path=" + ini.ReadString("Main", "Path", "?");
      } catch (const EQVIniFileError &e) {
        out += e.what();
      }
      out += "\n";
    }
    return out;
  });
  EXPECT_EQ(report, "unreadable.ini: The profile file " + unreadable +
                        " cannot be read; it was left unchanged.\n"
                        "large.ini: The profile file " +
                        large +
                        " is larger than 16 MB; it was left unchanged.\n"
                        "limit.ini: read, Path=/x\n"
                        "folder.ini: The profile file " +
                        dir.File("folder.ini") + " is not a file; it was left unchanged.\n");
  EXPECT_EQ(std::filesystem::file_size(large), kQVMaxProfileFileSize + 1);
  ASSERT_EQ(::chmod(unreadable.c_str(), 0600), 0);
  EXPECT_EQ(dir.Read("unreadable.ini"), kept);
}

} // namespace
