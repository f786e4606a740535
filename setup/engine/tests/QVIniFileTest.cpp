// Profile files with the Windows rules.
#include "setup/engine/QVIniFile.h"

#include "setup/engine/tests/EngineTestSupport.h"

#include <gtest/gtest.h>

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

} // namespace
