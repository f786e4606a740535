// The organizer's settings against a private registry store: defaults, the
// round trip, the key per installation, damaged values, write failures, the
// auto-run names shared out between installations, and the quick-launch
// programs found on PATH.
#include "organizer/core/Settings.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVColors.h"
#include "foundation/QVHost.h"
#include "foundation/QVPaths.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVRes.h"
#include "organizer/core/ProgramStarter.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every value as one line of text, in writing order.
std::string Dump(const TPwSettings &s) {
  // Every field goes into one string, so a single EXPECT_EQ compares whole settings objects and a
  // failure shows every value at once. The font is split into its five parts, and its colour goes
  // through ColorToString, so a system colour reads as a name such as clWindowText.
  std::ostringstream out;
  out << "BootSection=" << s.BootSection << " OpenSection=" << s.OpenSection
      << " WeekNumbers=" << s.WeekNumbers << " FirstDay=" << s.FirstDay
      << " DiarySortAsc=" << s.DiarySortAsc << " 24HoursTime=" << s.Hours24 << " DefaultBrowser=["
      << s.DefaultBrowser << "] DefaultMail=[" << s.DefaultMail << "] Skin=[" << s.Skin
      << "] AutoRunName=[" << s.AutoRunName << "] AutoRun=" << s.AutoRun
      << " ShowHint=" << s.ShowHint << " REFont=[" << s.REFont.Name << "," << s.REFont.CharSet
      << "," << ColorToString(s.REFont.Color) << "," << s.REFont.Size << "," << s.REFont.Style
      << "] ImageBestFit=" << s.ImageBestFit << " DeleteConfirmation=" << s.DeleteConfirmation
      << " LiveSpelling=" << s.LiveSpelling << " WordWrap=" << s.WordWrap
      << " ShowFolderIcon=" << s.ShowFolderIcon << " ShowLogo=" << s.ShowLogo
      << " CollapseFolders=" << s.CollapseFolders << " LaunchDial=[" << s.LaunchDial
      << "] LaunchCalc=[" << s.LaunchCalc << "] LaunchPlay=[" << s.LaunchPlay << "] LaunchExplore=["
      << s.LaunchExplore << "] CheckPasswordOnlyAtStartup=" << s.CheckPasswordOnlyAtStartup;
  return out.str();
}

// Each message the dialog hook receives is recorded as its text and icon, so a test can check the
// wording and that it came as a warning.
struct TShownMessage {
  std::string Text;
  int Icon = 0;
};

// A private home and registry store, and a message dialog that records.
class SettingsTest : public ::testing::Test {
protected:
  // RefreshFolders is called here and in TearDown, around the private home's lifetime, so the
  // paths Folders() returns match the home a test runs in.
  void SetUp() override {
    RefreshFolders();
    // The hook stands in for the real dialog: each message is pushed onto shown and answered with
    // mrOk. No window opens, and the number of entries tells how many messages a call raised.
    Host().MessageDialog = [this](const std::string &message, const std::string &, int icon,
                                  const TQVMsgButtons &, int) {
      shown.push_back({message, icon});
      return mrOk;
    };
  }
  void TearDown() override { RefreshFolders(); }

  // Opens (creating) a key of the current user for a test to fill.
  static void Store(const std::string &key, const std::function<void(TQVRegistry &)> &write) {
    TQVRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true)) << key;
    write(reg);
  }

  // Members are built in declaration order, so the private home exists before restoreHost is made
  // and before SetUp runs.
  PrivateHome home;
  TQVHostRestorer restoreHost;
  std::vector<TShownMessage> shown;
};

// The key is the settings root plus the program directory, with a trailing "/" added when it is
// missing, and every "/" or other mark turned into "_". Letters, digits, spaces and the marks
// !#*-.: are kept, so "/srv/a+b,c@d/" becomes "_srv_a_b_c_d_" and the byte 0xFC in
// "/home/j\xFCrgen/" becomes one "_". The free function and a settings object's KeyName must give
// the same name for each case.
TEST_F(SettingsTest, EachProgramDirectoryHasASafeKey) {
  struct Case {
    const char *label;
    std::string dir;
    std::string key;
  };
  const std::string root = "\\Software\\Quorvane\\PenwickLite35\\";
  const Case cases[] = {
      {"installed", "/opt/penwick/", root + "_opt_penwick_"},
      {"without its trailing slash", "/opt/penwick", root + "_opt_penwick_"},
      {"spaces and kept marks", "/home/ann/My Apps/Pw 3!#*-.:/",
       root + "_home_ann_My Apps_Pw 3!#*-.:_"},
      {"other marks become underscores", "/srv/a+b,c@d/", root + "_srv_a_b_c_d_"},
      {"bytes beyond ASCII", "/home/j\xFCrgen/", root + "_home_j_rgen_"},
      {"trimmed at both ends", " /x/ ", root + "_x_ _"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(SettingsKeyName(c.dir), c.key) << c.label;
    EXPECT_EQ(TPwSettings(c.dir).KeyName(), c.key) << c.label;
  }
}

// The font passed in supplies the font's name, charset, size and style defaults, but its colour
// 0x0000FF is not kept: the dump expects clWindowText. The auto-run name is numbered 1 because the
// private store holds no other installation. The quick-launch defaults are built from the System
// and Home folders.
TEST_F(SettingsTest, AFreshInstallationReadsEveryDefault) {
  TQVFont clockFont{"DejaVu Sans", 0, 0x0000FF, 9, fsBold};
  TPwSettings settings("/opt/penwick/", clockFont);
  EXPECT_TRUE(settings.ReadAll());
  const TQVFolders &folders = Folders();
  EXPECT_EQ(Dump(settings),
            "BootSection=0 OpenSection=1 WeekNumbers=0 FirstDay=7 DiarySortAsc=1 24HoursTime=1 "
            "DefaultBrowser=[] DefaultMail=[] Skin=[default.pwr] AutoRunName=[PenwickLite35#1] "
            "AutoRun=0 ShowHint=1 REFont=[DejaVu Sans,0,clWindowText,9,1] ImageBestFit=1 "
            "DeleteConfirmation=1 LiveSpelling=1 WordWrap=1 ShowFolderIcon=1 ShowLogo=1 "
            "CollapseFolders=0 LaunchDial=[" +
                folders.System + "gnome-calls] LaunchCalc=[" + folders.System +
                "gnome-calculator] LaunchPlay=[" + folders.System + "totem] LaunchExplore=[" +
                folders.Home + "] CheckPasswordOnlyAtStartup=1");
  EXPECT_TRUE(shown.empty());
  TQVRegistry reg;
  EXPECT_FALSE(reg.KeyExists(settings.KeyName())); // reading creates nothing
}

// Each value is set away from its default, so a field that was not written or not read would break
// the equal dumps.
TEST_F(SettingsTest, EveryValueSurvivesTheRoundTripWithItsType) {
  TPwSettings written("/opt/penwick/");
  written.BootSection = 3;
  written.OpenSection = -2;
  written.WeekNumbers = true;
  written.FirstDay = 0;
  written.DiarySortAsc = false;
  written.Hours24 = false;
  written.DefaultBrowser = "/usr/bin/firefox";
  written.DefaultMail = "/usr/bin/thunderbird";
  written.Skin = "blue leather.pwr";
  written.AutoRunName = "PenwickLite35#4";
  written.AutoRun = true;
  written.ShowHint = false;
  written.REFont = TQVFont{"Liberation Serif", 238, 0x808000, 14, fsItalic | fsUnderline};
  written.ImageBestFit = false;
  written.DeleteConfirmation = false;
  written.LiveSpelling = false;
  written.WordWrap = false;
  written.ShowFolderIcon = false;
  written.ShowLogo = false;
  written.CollapseFolders = true;
  written.LaunchDial = "/opt/dial";
  written.LaunchCalc = "/opt/calc";
  written.LaunchPlay = "/opt/play";
  written.LaunchExplore = "/srv/files/";
  written.CheckPasswordOnlyAtStartup = false;
  ASSERT_TRUE(written.WriteAll());

  TPwSettings read("/opt/penwick/");
  EXPECT_TRUE(read.ReadAll());
  EXPECT_EQ(Dump(read), Dump(written));
  EXPECT_TRUE(shown.empty());

  // The table checks how each kind of value is stored. Booleans are kept as integers, the font's
  // size as an integer, and its charset, colour and style as strings.
  struct Case {
    const char *name;
    TRegDataType type;
  };
  const Case types[] = {
      {"BootSection", TRegDataType::rdInteger},  {"WeekNumbers", TRegDataType::rdInteger},
      {"24HoursTime", TRegDataType::rdInteger},  {"Skin", TRegDataType::rdString},
      {"AutoRunName", TRegDataType::rdString},   {"REFontName", TRegDataType::rdString},
      {"REFontCharSet", TRegDataType::rdString}, {"REFontColor", TRegDataType::rdString},
      {"REFontSize", TRegDataType::rdInteger},   {"REFontStyle", TRegDataType::rdString},
      {"LaunchExplore", TRegDataType::rdString},
  };
  TQVRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(written.KeyName()));
  for (const Case &c : types)
    EXPECT_EQ(reg.GetDataType(c.name), c.type) << c.name;
  // false is stored as 0, fsItalic | fsUnderline as the letters "IU", and the colour 0x808000 as
  // the name clTeal.
  EXPECT_EQ(reg.ReadInteger("24HoursTime"), 0);
  EXPECT_EQ(reg.ReadString("REFontStyle"), "IU");
  EXPECT_EQ(reg.ReadString("REFontColor"), "clTeal");
}

// SettingValueNames lists the values in writing order. The store has one value per name, except
// REFont, which is split into five.
TEST_F(SettingsTest, ValuesAreWrittenInTheirOrderAndNothingElse) {
  const std::vector<std::string> order = {"BootSection",
                                          "OpenSection",
                                          "WeekNumbers",
                                          "FirstDay",
                                          "DiarySortAsc",
                                          "24HoursTime",
                                          "DefaultBrowser",
                                          "DefaultMail",
                                          "Skin",
                                          "AutoRunName",
                                          "AutoRun",
                                          "ShowHint",
                                          "REFont",
                                          "ImageBestFit",
                                          "DeleteConfirmation",
                                          "LiveSpelling",
                                          "WordWrap",
                                          "ShowFolderIcon",
                                          "ShowLogo",
                                          "CollapseFolders",
                                          "LaunchDial",
                                          "LaunchCalc",
                                          "LaunchPlay",
                                          "LaunchExplore",
                                          "CheckPasswordOnlyAtStartup"};
  EXPECT_EQ(SettingValueNames(), order);

  TPwSettings settings("/opt/penwick/");
  ASSERT_TRUE(settings.WriteAll());
  std::vector<std::string> expected;
  // REFont becomes REFontName, REFontCharSet, REFontColor, REFontSize and REFontStyle. Every other
  // name is stored as it is.
  for (const std::string &name : order) {
    if (name != "REFont")
      expected.push_back(name);
    else
      for (const char *part : {"Name", "CharSet", "Color", "Size", "Style"})
        expected.push_back(name + part);
  }
  // The store gives names back sorted without regard to case, so the expected list is sorted on
  // AnsiUpperCase. Equal lists also show that WriteAll writes no extra values.
  std::sort(expected.begin(), expected.end(), [](const std::string &a, const std::string &b) {
    return AnsiUpperCase(a) < AnsiUpperCase(b);
  });
  TQVRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(settings.KeyName()));
  EXPECT_EQ(reg.GetValueNames(), expected);
}

// A value of the wrong type makes ReadAll return false while that field keeps its default. Sound
// values beside it are still read, and the call shows one warning.
TEST_F(SettingsTest, ADamagedValueKeepsItsDefaultAndIsReportedOnce) {
  struct Case {
    const char *label;
    std::function<void(TQVRegistry &)> damage;
    std::function<bool(const TPwSettings &)> fellBack;
  };
  const Case cases[] = {
      {"integer stored as text", [](TQVRegistry &r) { r.WriteString("FirstDay", "3"); },
       [](const TPwSettings &s) { return s.FirstDay == 7; }},
      {"boolean stored as text", [](TQVRegistry &r) { r.WriteString("WeekNumbers", "1"); },
       [](const TPwSettings &s) { return !s.WeekNumbers; }},
      {"boolean stored as binary", [](TQVRegistry &r) { r.WriteBinaryData("ShowLogo", "x"); },
       [](const TPwSettings &s) { return s.ShowLogo; }},
      {"text stored as integer", [](TQVRegistry &r) { r.WriteInteger("Skin", 5); },
       [](const TPwSettings &s) { return s.Skin == "default.pwr"; }},
      {"auto-run name stored as integer", [](TQVRegistry &r) { r.WriteInteger("AutoRunName", 2); },
       [](const TPwSettings &s) { return s.AutoRunName == "PenwickLite35#1"; }},
      {"integer stored as binary", [](TQVRegistry &r) { r.WriteBinaryData("BootSection", "ab"); },
       [](const TPwSettings &s) { return s.BootSection == 0; }},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Each case gets its own directory, so its key holds only the damage written for it:
    // "/opt/damaged1/", "/opt/damaged2/" and so on.
    const std::string dir = "/opt/damaged" + std::to_string(++n) + "/";
    Store(SettingsKeyName(dir), [&](TQVRegistry &reg) {
      c.damage(reg);
      reg.WriteInteger("OpenSection", 4); // a sound value beside it is still read
      reg.WriteString("DefaultMail", "mutt");
    });
    // The list is cleared so that the count of one belongs to this case's ReadAll alone.
    shown.clear();
    TPwSettings settings(dir);
    EXPECT_FALSE(settings.ReadAll());
    EXPECT_TRUE(c.fellBack(settings)) << Dump(settings);
    EXPECT_EQ(settings.OpenSection, 4);
    EXPECT_EQ(settings.DefaultMail, "mutt");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, "Error reading from registry");
    EXPECT_EQ(shown[0].Icon, mtWarning);
  }
}

// Values missing from the key keep their defaults without counting as errors, so ReadAll still
// returns true.
TEST_F(SettingsTest, MissingValuesKeepTheirDefaultsAndAFontIsReadPartly) {
  Store(SettingsKeyName("/opt/penwick/"), [](TQVRegistry &reg) {
    reg.WriteString("Skin", "green.pwr");
    reg.WriteInteger("REFontSize", 16);
    reg.WriteString("REFontStyle", "SB");
  });
  TPwSettings settings("/opt/penwick/", TQVFont{"Cantarell", 1, 0xFF, 11, 0});
  EXPECT_TRUE(settings.ReadAll());
  EXPECT_EQ(settings.Skin, "green.pwr");
  EXPECT_EQ(settings.FirstDay, 7);
  EXPECT_EQ(settings.AutoRunName, "PenwickLite35#1");
  // The font parts are read one by one. Size 16 and style "SB" (fsBold | fsStrikeOut) come from
  // the store, while name and charset come from the font passed in. The colour 0xFF becomes
  // 0x80000008 here as well.
  EXPECT_EQ(settings.REFont, (TQVFont{"Cantarell", 1, 0x80000008, 16, fsBold | fsStrikeOut}));
  EXPECT_TRUE(shown.empty());
}

// "blocked" is a regular file, so the store path blocked/user.db set through
// QUORVANE_USER_REGISTRY can never become a database.
TEST_F(SettingsTest, AFailedWriteIsReportedAndTheProgramGoesOn) {
  // The store's folder is a regular file: the database cannot be made.
  home.dir.Write("blocked", "a file where a folder should be");
  home.env.Set("QUORVANE_USER_REGISTRY", home.dir.File("blocked/user.db"));
  TPwSettings settings("/opt/penwick/");
  EXPECT_TRUE(settings.ReadAll()); // an unreadable store reads as an empty one
  EXPECT_EQ(settings.Skin, "default.pwr");
  EXPECT_FALSE(settings.WriteAll());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, "Error writing to registry");
  EXPECT_EQ(shown[0].Icon, mtWarning);
}

// Each installation directory has its own key. first is written before second reads, so second
// finds number 1 taken and takes number 2.
TEST_F(SettingsTest, TwoCopiesKeepSeparateSettingsAndAutoRunNames) {
  TPwSettings first("/opt/a/");
  first.ReadAll();
  first.Skin = "first.pwr";
  ASSERT_TRUE(first.WriteAll());
  TPwSettings second("/opt/b/");
  second.ReadAll();
  ASSERT_TRUE(second.WriteAll());
  EXPECT_EQ(first.AutoRunName, "PenwickLite35#1");
  EXPECT_EQ(second.AutoRunName, "PenwickLite35#2");

  // New objects read the names back from the store instead of choosing them again, so each
  // installation keeps its number and its own skin.
  TPwSettings firstAgain("/opt/a/"), secondAgain("/opt/b/");
  firstAgain.ReadAll();
  secondAgain.ReadAll();
  EXPECT_EQ(firstAgain.Skin, "first.pwr");
  EXPECT_EQ(firstAgain.AutoRunName, "PenwickLite35#1");
  EXPECT_EQ(secondAgain.Skin, "default.pwr");
  EXPECT_EQ(secondAgain.AutoRunName, "PenwickLite35#2");
  EXPECT_TRUE(shown.empty());
}

// Only names that match exactly, compared without case and followed by a plain number, count as
// taken. "#01", the bare prefix, other names and an empty name leave 1 free.
TEST_F(SettingsTest, TheSmallestUnusedAutoRunNumberIsChosen) {
  struct Case {
    const char *label;
    std::vector<std::string> names; // of the installations already there
    std::string expected;
  };
  const Case cases[] = {
      {"no installation", {}, "PenwickLite35#1"},
      {"a gap is filled", {"PenwickLite35#1", "PenwickLite35#3"}, "PenwickLite35#2"},
      {"names compared without case", {"penwicklite35#1"}, "PenwickLite35#2"},
      {"other names do not count",
       {"Penwick", "PenwickLite35#01", "", "PenwickLite35"},
       "PenwickLite35#1"},
      {"a run of numbers",
       {"PenwickLite35#2", "PenwickLite35#1", "PenwickLite35#3"},
       "PenwickLite35#4"},
  };
  for (const Case &c : cases) {
    {
      TQVRegistry reg;
      // Deleting the settings root removes the keys written by earlier cases, so only this case's
      // names are present.
      reg.DeleteKey(kPwSettingsRoot);
    }
    int n = 0;
    // Each name goes into its own installation key, "/opt/copy1", "/opt/copy2" and so on.
    for (const std::string &name : c.names)
      Store(SettingsKeyName("/opt/copy" + std::to_string(++n)),
            [&](TQVRegistry &reg) { reg.WriteString("AutoRunName", name); });
    // GenerateAutoRunName and a fresh installation's ReadAll must choose the same number.
    EXPECT_EQ(GenerateAutoRunName(), c.expected) << c.label;
    TPwSettings fresh("/opt/new/");
    fresh.ReadAll();
    EXPECT_EQ(fresh.AutoRunName, c.expected) << c.label;
  }
}

// PATH holds only this bin folder. linphone is there but not executable, so it is not found.
TEST_F(SettingsTest, QuickLaunchProgramsThatAreGoneAreReplacedFromThePath) {
  const std::string bin = home.dir.Path() + "bin/";
  fs::create_directories(bin);
  auto program = [&](const std::string &name, fs::perms perms) {
    home.dir.Write("bin/" + name, "#!/bin/sh\n");
    fs::permissions(bin + name, perms);
  };
  program("linphone", fs::perms::owner_read | fs::perms::owner_write); // not executable
  program("galculator", fs::perms::owner_all);
  program("kcalc", fs::perms::owner_all); // comes before galculator in the list
  program("audacious", fs::perms::owner_all);
  home.env.Set("PATH", bin);
  const std::string kept = home.dir.Write("myplayer", "#!/bin/sh\n");

  struct Case {
    const char *label;
    std::string TPwSettings::*member;
    std::string stored;
    std::string expected;
  };
  // A stored program that no longer exists is replaced by the first program on its list that is
  // found on PATH; kcalc wins over galculator. When no program on the list is found, or for the
  // explorer, the stored path stays. A program that exists is never replaced.
  const Case cases[] = {
      {"no replacement on the path", &TPwSettings::LaunchDial, "/nonexistent/dialer",
       "/nonexistent/dialer"},
      {"first of the list found", &TPwSettings::LaunchCalc, "/nonexistent/calc", bin + "kcalc"},
      {"an existing program stays", &TPwSettings::LaunchPlay, kept, kept},
      {"the explorer has no replacement", &TPwSettings::LaunchExplore, "/nonexistent/folder/",
       "/nonexistent/folder/"},
  };
  Store(SettingsKeyName("/opt/penwick/"), [&](TQVRegistry &reg) {
    for (const Case &c : cases) {
      // The value names in the store match the field names, so the member pointer picks the name
      // to write.
      const std::string name = c.member == &TPwSettings::LaunchDial   ? "LaunchDial"
                               : c.member == &TPwSettings::LaunchCalc ? "LaunchCalc"
                               : c.member == &TPwSettings::LaunchPlay ? "LaunchPlay"
                                                                      : "LaunchExplore";
      reg.WriteString(name, c.stored);
    }
  });
  TPwSettings settings("/opt/penwick/");
  ASSERT_TRUE(settings.ReadAll());
  settings.ResolveLaunchPrograms();
  for (const Case &c : cases)
    EXPECT_EQ(settings.*c.member, c.expected) << c.label;

  // A fresh installation on a machine without the default programs.
  TPwSettings fresh("/opt/other/");
  fresh.ReadAll();
  fresh.ResolveLaunchPrograms();
  const std::string totem = Folders().System + "totem";
  EXPECT_EQ(fresh.LaunchPlay, fs::exists(totem) ? totem : bin + "audacious");
  EXPECT_EQ(fresh.LaunchExplore, Folders().Home);
}

// The desktop's own programs, named by its desktop entries, come before the
// lists; an entry that needs arguments or is not displayed does not count.
TEST_F(SettingsTest, QuickLaunchProgramsThatAreGoneComeFromTheDesktopsEntriesFirst) {
  // kcalc, a program from the fallback list, is on PATH here too, so mycalc winning shows that
  // desktop entries are tried first.
  const std::string bin = home.dir.Path() + "bin/";
  fs::create_directories(bin);
  for (const char *name : {"mycalc", "myplayer", "kcalc", "flatpak"}) {
    home.dir.Write("bin/" + std::string(name), "#!/bin/sh\n");
    fs::permissions(bin + name, fs::perms::owner_all);
  }
  home.env.Set("PATH", bin);
  const std::string apps = "usr/share/applications/";
  fs::create_directories(home.dir.Path() + apps);
  const auto entry = [&](const std::string &file, const std::string &lines) {
    home.dir.Write(apps + file, "[Desktop Entry]\nType=Application\nName=" + file + "\n" + lines);
  };
  // acalc is skipped because it is not displayed, and notes because it is not a calculator.
  // zcalc's mycalc is chosen, though acalc sorts first.
  entry("acalc.desktop", "Exec=kcalc\nNoDisplay=true\nCategories=Utility;Calculator;\n");
  entry("notes.desktop", "Exec=kcalc\nCategories=Utility;TextEditor;\n");
  entry("zcalc.desktop", "Exec=mycalc\nCategories=Utility;Calculator;\n");
  // The "%U" field code does not disqualify the player, which is found as the default handler for
  // audio/mpeg in mimeapps.list.
  entry("player.desktop", "Exec=myplayer %U\nMimeType=audio/mpeg;\n");
  // The dialer's command passes arguments to flatpak. Since that does not count and no listed
  // dialer is on PATH, the stored path stays.
  entry("dialer.desktop", "Exec=flatpak run org.example.Dialer %u\n");
  home.dir.Write("home/.config/mimeapps.list", "[Default Applications]\naudio/mpeg=player.desktop\n"
                                               "x-scheme-handler/tel=dialer.desktop\n");
  Store(SettingsKeyName("/opt/penwick/"), [&](TQVRegistry &reg) {
    reg.WriteString("LaunchDial", "/nonexistent/dialer");
    reg.WriteString("LaunchCalc", "/nonexistent/calc");
    reg.WriteString("LaunchPlay", "/nonexistent/player");
  });
  TPwSettings settings("/opt/penwick/");
  ASSERT_TRUE(settings.ReadAll());
  settings.ResolveLaunchPrograms();
  EXPECT_EQ(settings.LaunchCalc, bin + "mycalc") << "the displayed calculator, before kcalc";
  EXPECT_EQ(settings.LaunchPlay, bin + "myplayer") << "the handler of MP3 files";
  EXPECT_EQ(settings.LaunchDial, "/nonexistent/dialer") << "a handler that needs arguments";
}

// An executable file is run with no arguments. A folder, a document or a missing path is passed to
// Open, and an empty path leads to no call at all.
TEST_F(SettingsTest, QuickLaunchRunsProgramsAndOpensEverythingElse) {
  const std::string program = home.dir.Write("calc", "#!/bin/sh\n");
  fs::permissions(program, fs::perms::owner_all);
  const std::string document = home.dir.Write("notes.txt", "text");
  std::vector<std::string> calls;
  TPwProgramStarter starter;
  // Both hooks record the call and return true instead of starting anything, so each case can be
  // checked by the text it produced.
  starter.Run = [&](const std::string &path, const std::vector<std::string> &args) {
    calls.push_back("run " + path + " (" + std::to_string(args.size()) + " args)");
    return true;
  };
  starter.Open = [&](const std::string &target) {
    calls.push_back("open " + target);
    return true;
  };
  struct Case {
    const char *label;
    std::string path;
    std::string call; // "" when nothing happens
  };
  const Case cases[] = {
      {"an executable runs without arguments", program, "run " + program + " (0 args)"},
      {"a folder opens in the file manager", Folders().Home, "open " + Folders().Home},
      {"a document opens with its program", document, "open " + document},
      {"a missing path goes to the desktop", "/nonexistent/x", "open /nonexistent/x"},
      {"empty does nothing", "", ""},
  };
  for (const Case &c : cases) {
    calls.clear();
    // calls is cleared first, so each case must produce exactly its own single call, or none.
    RunLaunchProgram(c.path, starter);
    EXPECT_EQ(calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call})
        << c.label;
  }
}

} // namespace
