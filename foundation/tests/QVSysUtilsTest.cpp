// System utilities: button sets, messages, path macros and shortening, the
// registry with defaults, fonts and streams, and the shell services.
#include "foundation/QVSysUtils.h"
#include "foundation/QVHost.h"

#include "foundation/QVPaths.h"
#include "foundation/QVRegistry.h"
#include "foundation/QVRes.h"
#include "foundation/QVShell.h"
#include "foundation/QVStream.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The buttons appear in display order, and captions can share a modal result: Replace has Yes's
// value and Append has No's.
TEST(QVSysUtils, ButtonSets) {
  struct Case {
    TQVButtonSet set;
    std::vector<std::pair<std::string, int>> buttons;
  } cases[] = {
      {TQVButtonSet::OK, {{"OK", 1}}},
      {TQVButtonSet::YesNoCancel, {{"Yes", 6}, {"No", 7}, {"Cancel", 2}}},
      {TQVButtonSet::RetryCancel, {{"Retry", 4}, {"Cancel", 2}}},
      {TQVButtonSet::ReplaceAppendCancel, {{"Replace", 6}, {"Append", 7}, {"Cancel", 2}}},
      {TQVButtonSet::OverwriteResumeCancel, {{"Overwrite", 4}, {"Resume", 1}, {"Cancel", 2}}},
      {TQVButtonSet::CheckNewerSkip, {{"Check for Newer Version", 1}, {"Skip", 2}}},
      {TQVButtonSet::ExitInstallExisting, {{"Exit", 2}, {"Install Existing", 1}}},
      {TQVButtonSet::ResumeExitSetup, {{"Resume", 1}, {"Exit Setup", 2}}},
  };
  for (const Case &c : cases) {
    const TQVMsgButtons &set = MsgButtons(c.set);
    ASSERT_EQ(set.size(), c.buttons.size());
    for (std::size_t i = 0; i < set.size(); ++i) {
      EXPECT_EQ(set[i].Caption, c.buttons[i].first);
      EXPECT_EQ(set[i].ModalResult, c.buttons[i].second);
    }
  }
}

// MsgButtons takes its captions from the current global texts, so it follows each Assign to
// QVRes(). The english copy restores the global texts at the end.
TEST(QVSysUtils, ButtonSetsFollowLanguageChange) {
  TQVLanguageResource german;
  german.Assign(QVRes());
  german.SetText(RSRetry, "Wiederholen");
  TQVLanguageResource english;
  english.Assign(QVRes());
  QVRes().Assign(german);
  EXPECT_EQ(MsgButtons(TQVButtonSet::RetryCancel)[0].Caption, "Wiederholen");
  QVRes().Assign(english);
  EXPECT_EQ(MsgButtons(TQVButtonSet::RetryCancel)[0].Caption, "Retry");
}

// The handler replaces the real dialog and answers with the default button's modal result. Here d
// = 1 picks No. The handler captures locals by reference, so it is reset to nullptr before they go
// out of scope.
TEST(QVSysUtils, MessageDialogGoesToHandler) {
  std::string message, caption;
  int icon = -1;
  Host().MessageDialog = [&](const std::string &m, const std::string &c, int i,
                             const TQVMsgButtons &b, int d) {
    message = m;
    caption = c;
    icon = i;
    return b[static_cast<std::size_t>(d)].ModalResult;
  };
  SetApplicationTitle("Penwick");
  EXPECT_EQ(MessageDialog("text", "", mtWarning, MsgButtons(TQVButtonSet::YesNo), 1), mrNo);
  EXPECT_EQ(caption, "Penwick"); // empty caption: the application's title
  EXPECT_TRUE(AskRetrySave("/home/u/notes.dat"));
  EXPECT_EQ(message, "Cannot save /home/u/notes.dat.\r\nDisk may be full or write protected!");
  EXPECT_EQ(icon, mtWarning);
  Host().MessageDialog = nullptr;
}

// The measure here is the string length. Folders after the root are replaced by "..." first, then
// the root is dropped, and at last only the file name remains, even when it is wider than the
// limit (width 2). For example, at width 20 the full 28-character path becomes the 18-character
// "C:/.../App/pic.jpg".
TEST(QVSysUtils, ShortenPathToWidth) {
  auto length = [](const std::string &s) { return static_cast<int>(s.size()); };
  const std::string path = "C:/Program Files/App/pic.jpg";
  const std::vector<std::pair<int, std::string>> steps = {{100, "C:/Program Files/App/pic.jpg"},
                                                          {20, "C:/.../App/pic.jpg"},
                                                          {17, "C:/.../pic.jpg"},
                                                          {13, ".../pic.jpg"},
                                                          {10, "pic.jpg"},
                                                          {2, "pic.jpg"}};
  for (const auto &[width, expected] : steps)
    EXPECT_EQ(ShortenPathToWidth(path, length, width), expected) << width;
  EXPECT_EQ(ShortenPathToWidth("/usr/share/app/pic.jpg", length, 17), "/.../app/pic.jpg");
  EXPECT_EQ(ShortenPathToWidth("/usr/share/app/pic.jpg", length, 15), "/.../pic.jpg");
}

// ProgramFiles comes from the machine registry value with a trailing "/" added. Temp and AppData
// lie under the private home. Macro names are matched without regard to case, and <sys> and <win>
// expand to "/usr/bin/" and "/usr/".
TEST(QVSysUtils, PathMacros) {
  PrivateHome home;
  {
    TQVRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion", true))
      reg.WriteString("ProgramFilesDir", "/srv/programs");
  }
  RefreshFolders();
  const TQVFolders &f = Folders();
  EXPECT_EQ(f.ProgramFiles, "/srv/programs/");
  EXPECT_EQ(f.Temp, home.dir.Path() + "tmp/");
  EXPECT_EQ(f.AppData, home.dir.Path() + "home/.config/");
  EXPECT_EQ(ExpandPathMacros("<PF>App/<tmp>x<Exe>"), "/srv/programs/App/" + f.Temp + "x" + f.Exe);
  EXPECT_EQ(ExpandPathMacros("<appdata>a <AppData>b"), f.AppData + "a " + f.AppData + "b");
  EXPECT_EQ(ExpandPathMacros("<sys><win>"), "/usr/bin//usr/");
  RefreshFolders();
}

// A value of the wrong type reads as the default, so an integer stored under "Number" gives the
// float default 2.5.
TEST(QVRegistry, DefaultsFontsAndStreams) {
  PrivateHome home;
  TQVRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Quorvane\\Test", true));
  reg.WriteString("Text", "abc");
  reg.WriteInteger("Number", 42);
  EXPECT_EQ(reg.ReadIntegerDef("Number", 1), 42);
  EXPECT_EQ(reg.ReadIntegerDef("Text", 1), 1); // wrong type: default
  EXPECT_EQ(reg.ReadIntegerDef("Missing", 7), 7);
  EXPECT_EQ(reg.ReadStringDef("Missing", "d"), "d");
  EXPECT_DOUBLE_EQ(reg.ReadFloatDef("Number", 2.5), 2.5);

  TQVFont font{"DejaVu Sans", 0, 0x808000, 12, fsBold | fsStrikeOut};
  // The font is stored as values under the name prefix. The style is written as letters ("BS" for
  // bold and strike-out) and the colour as its cl name. ReadFont rebuilds an equal font.
  reg.WriteFont("Notes", font);
  EXPECT_EQ(reg.ReadString("NotesStyle"), "BS");
  EXPECT_EQ(reg.ReadString("NotesColor"), "clTeal");
  TQVFont back;
  reg.ReadFont("Notes", back, TQVFont{});
  EXPECT_EQ(back, font);

  // A partial font: what is stored replaces the default, style letters add.
  reg.WriteString("PartStyle", "I");
  reg.WriteString("PartCharSet", "not a number");
  reg.WriteInteger("PartSize", 30);
  TQVFont def{"Serif", 1, 0, 9, fsUnderline};
  reg.WriteString("PartName", "Mono");
  reg.ReadFont("Part", back, def);
  EXPECT_EQ(back.Name, "Mono");
  // Style also keeps the default fsUnderline although "I" is stored under PartStyle.
  EXPECT_EQ(back.Size, 9); // reading stopped at the bad CharSet
  EXPECT_EQ(back.Style, fsUnderline);

  TMemoryStream data, def2, out;
  data.WriteString(std::string("\0\1\2binary", 9));
  // The stream is stored as binary, so leading zero bytes come back intact. A missing value copies
  // the given default stream, or leaves out empty when the default is nullptr.
  reg.WriteStream("Blob", data);
  reg.ReadStream("Blob", out, nullptr);
  EXPECT_EQ(out.DataString(), data.DataString());
  def2.WriteString("default");
  reg.ReadStream("Missing", out, &def2);
  EXPECT_EQ(out.DataString(), "default");
  reg.ReadStream("Missing", out, nullptr);
  EXPECT_EQ(out.DataString(), "");
}

// An opener script that records its arguments, one per line.
std::string InstallRecorder(PrivateHome &home, const std::string &record) {
  // The script appends each argument as its own line to record, which is quoted inside the script.
  // owner_all makes the script executable so it can serve as the opener.
  const std::string script = home.dir.Write(
      "opener.sh", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" + record + "'; done\n");
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

// Polls up to 500 times at 10 ms (about 5 s) for the file to appear, then waits 20 ms more so the
// script can finish writing. It returns "" if the file never appears.
std::string WaitForFile(const std::string &path) {
  for (int i = 0; i < 500 && !fs::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// QUORVANE_OPENER points the shell services at the recording script, and the handler answers any
// dialog with OK. The record file is removed between calls so each wait sees only the newest
// arguments.
TEST(QVShell, OpenURLAndSendMailThroughTheDesktop) {
  PrivateHome home;
  const std::string record = home.dir.File("opened.txt");
  home.env.Set("QUORVANE_OPENER", InstallRecorder(home, record));
  Host().MessageDialog = [](auto &&...) { return mrOk; };
  EXPECT_TRUE(SendMail("mailto:someone@example.invalid", "", false));
  EXPECT_EQ(WaitForFile(record), "mailto:someone@example.invalid\n");
  fs::remove(record);
  // An address without a scheme gets "mailto:" in front of it.
  EXPECT_TRUE(SendMail("other@example.invalid", "", false));
  EXPECT_EQ(WaitForFile(record), "mailto:other@example.invalid\n");
  fs::remove(record);

  // A chosen browser program runs with the address as its parameter.
  EXPECT_TRUE(OpenURL("http://127.0.0.1/x", home.dir.File("opener.sh"), false));
  EXPECT_EQ(WaitForFile(record), "http://127.0.0.1/x\n");
  Host().MessageDialog = nullptr;
}

// With the opener missing, OpenURL returns false. Passing true as the last argument shows the
// failure message through the dialog handler.
TEST(QVShell, OpenURLFailureShowsMessage) {
  PrivateHome home;
  home.env.Set("QUORVANE_OPENER", home.dir.File("no-such-opener"));
  std::string message, caption;
  Host().MessageDialog = [&](const std::string &m, const std::string &c, int, auto &, int) {
    message = m;
    caption = c;
    return mrOk;
  };
  EXPECT_FALSE(OpenURL("http://127.0.0.1/", "", true));
  EXPECT_EQ(message, "Unable to connect to http://127.0.0.1/");
  EXPECT_EQ(caption, "Default web browser not found");
  Host().MessageDialog = nullptr;
}

// A quoted program path is taken whole, while an unquoted one ends at the first space. The %1, %u
// and %U placeholders are dropped together with their quotes, and the other options are kept.
TEST(QVShell, OpenCommands) {
  struct Case {
    const char *command, *program, *parameters;
  } cases[] = {
      {"\"C:\\Program Files\\Web\\browser.exe\" -nohome \"%1\"",
       "C:\\Program Files\\Web\\browser.exe", "-nohome"},
      {"C:\\tools\\run.BAT %1 -x", "C:\\tools\\run.BAT", "-x"},
      {"firefox-esr %u", "firefox-esr", ""},
      {"\"/opt/my browser/run\" --new-window %U", "/opt/my browser/run", "--new-window"},
      {"thunderbird -compose \"%u\"", "thunderbird", "-compose"},
  };
  for (const Case &c : cases) {
    std::string program, parameters;
    SplitOpenCommand(c.command, program, parameters);
    EXPECT_EQ(program, c.program) << c.command;
    EXPECT_EQ(parameters, c.parameters) << c.command;
  }

  // The scheme is resolved through mimeapps.list in the private home's config folder to a .desktop
  // file, whose Exec line is then split. A scheme with no handler returns false.
  PrivateHome home;
  fs::create_directories(home.dir.Path() + "usr/share/applications");
  home.dir.Write("usr/share/applications/web.desktop",
                 "[Desktop Entry]\nType=Application\nName=Web\nExec=webby --fresh %u\n");
  home.dir.Write("home/.config/mimeapps.list",
                 "[Default Applications]\nx-scheme-handler/http=web.desktop\n");
  std::string program, parameters;
  ASSERT_TRUE(GetShellOpenCommand("http", program, parameters));
  EXPECT_EQ(program, "webby");
  EXPECT_EQ(parameters, "--fresh");
  EXPECT_FALSE(GetShellOpenCommand("gopher", program, parameters));
}

TEST(QVShell, CreateShortcutWritesDesktopEntry) {
  TempDir dir;
  // The .lnk extension is replaced by .desktop. The program path contains a space, so it is quoted
  // in the Exec line. The Name comes from the file name.
  ASSERT_TRUE(CreateShortcut(dir.File("Penwick.lnk"), "/opt/Penwick Lite/penwick",
                             "Personal organizer", 0, "/opt/Penwick Lite/penwick.png", "/A",
                             "/opt/Penwick Lite"));
  const std::string text = dir.Read("Penwick.desktop");
  EXPECT_NE(text.find("Exec=\"/opt/Penwick Lite/penwick\" /A"), std::string::npos) << text;
  EXPECT_NE(text.find("Name=Penwick"), std::string::npos);
  EXPECT_NE(text.find("Comment=Personal organizer"), std::string::npos);
  EXPECT_NE(text.find("Path=/opt/Penwick Lite"), std::string::npos);
  EXPECT_NE(text.find("Icon=/opt/Penwick Lite/penwick.png"), std::string::npos);
}

} // namespace
