// The qvdata tool run as a real process on files in a temporary folder.
#include "foundation/QVClock.h"
#include "notebook/NbData.h"
#include "organizer/core/ReminderList.h"

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

struct TResult {
  int status = -1;
  std::string out, err;
};

// Runs qvdata in the C locale with the arguments (quoted for the shell).
TResult RunQvdata(const TempDir &dir, const std::vector<std::string> &args) {
  std::string command = "LC_ALL=C '" QVDATA_PATH "'";
  for (const auto &arg : args) {
    std::string quoted = "'";
    for (char c : arg)
      quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += " " + quoted + "'";
  }
  command += " >'" + dir.File("out.txt") + "' 2>'" + dir.File("err.txt") + "'";
  const int raw = std::system(command.c_str());
  TResult result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = dir.Read("out.txt");
  result.err = dir.Read("err.txt");
  return result;
}

std::string WriteNotes(const TempDir &dir, const std::string &name, const std::string &password) {
  TNbDataList list;
  list.Password = password;
  list.PutEntry("1", "Shopping", nbmKeep, 0, 0x808000, "{\\rtf1 Milk\\par Bread}");
  list.PutEntry("2", "Caf\xE9", nbmKeep, 0, 0x00FF8000, "");
  EXPECT_TRUE(list.SaveFolder(dir.File(name), {}, 0));
  return dir.File(name);
}

const char *const kDump = "1\tShopping\tclTeal\t24\n"
                          "2\tCaf\xC3\xA9\t$00FF8000\t2\n";

TEST(Qvdata, DumpPlainAndEnciphered) {
  TempDir dir;
  const std::string plain = WriteNotes(dir, "plain.dat", "");
  TResult r = RunQvdata(dir, {"dump", plain});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kDump);

  const std::string secret = WriteNotes(dir, "secret.dat", "s\xE9same"); // Windows-1252
  r = RunQvdata(dir, {"dump", secret, "--password", "s\xC3\xA9same"});   // typed in UTF-8
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kDump);

  r = RunQvdata(dir, {"dump", secret, "--password", "wrong"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Invalid password for crypted file\n");
}

TEST(Qvdata, TextShowsThePlainContent) {
  TempDir dir;
  const std::string plain = WriteNotes(dir, "plain.dat", "");
  const TResult r = RunQvdata(dir, {"text", plain});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\tShopping\nMilk\nBread\n\n2\tCaf\xC3\xA9\n\n");
}

TEST(Qvdata, RecryptThereAndBack) {
  TempDir dir;
  const std::string path = WriteNotes(dir, "n.dat", "");
  const std::string original = dir.Read("n.dat");
  const std::string longPassword(300, 'k');
  TResult r = RunQvdata(dir, {"recrypt", path, "--from", "", "--to", longPassword});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.Read("n.dat").size() % 7, 0u);
  EXPECT_EQ(RunQvdata(dir, {"dump", path}).status, 1); // no longer plain

  r = RunQvdata(dir, {"recrypt", path, "--from", "x", "--to", ""});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Invalid password for crypted file\n");

  r = RunQvdata(dir, {"recrypt", path, "--from", longPassword, "--to", "k"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = RunQvdata(dir, {"recrypt", path, "--from", "k", "--to", ""});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.Read("n.dat"), original);
}

TEST(Qvdata, Reminders) {
  TempDir dir;
  TReminderList list;
  const TQVManualClock clock(EncodeDate(2004, 5, 6) + EncodeTime(12, 0, 0));
  list.Clock = &clock;
  list.AddReminder(rkDaily, "Pills", "", false, 0, 1, 5, 7, 1, 6, 5, 2004, "", "");
  list.AddReminder(rkWeekly, "Gym", "", false, 0, 1, 30, 18, 3, 6, 5, 2004, "", "note");
  list.SetFlag(1, rfEnabled, false);
  ASSERT_TRUE(list.SaveToFile(dir.File("rem.dat")));
  const TResult r = RunQvdata(dir, {"reminders", dir.File("rem.dat")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\t2\t1\tDaily at 07:05 - Pills\n"
                   "2\t3\t0\tWeekly every Tuesday at 18:30 - Gym\n");
}

TEST(Qvdata, BadUse) {
  TempDir dir;
  struct Case {
    const char *name;
    std::vector<std::string> args;
    int status;
    const char *errStart;
  } cases[] = {
      {"no_command", {}, 2, "usage: qvdata"},
      {"unknown_command", {"list", "x"}, 2, "usage: qvdata"},
      {"unknown_option", {"dump", "x", "--pass", "p"}, 2, "usage: qvdata"},
      {"option_without_value", {"dump", "x", "--password"}, 2, "usage: qvdata"},
      {"recrypt_without_to", {"recrypt", "x", "--from", "a"}, 2, "usage: qvdata"},
      {"missing_file", {"dump", dir.File("none.dat")}, 1, "qvdata: Cannot open file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const TResult r = RunQvdata(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << r.err;
  }
  // A missing rem.dat is an empty list, as in the organizer.
  const TResult r = RunQvdata(dir, {"reminders", dir.File("none.dat")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

} // namespace
