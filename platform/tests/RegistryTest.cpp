// Tests of TRegistry: keys, values and types, hives, and two processes writing at once.
#include "platform/Registry.h"

#include "platform/Folders.h"
#include "platform/tests/PlatformTestSupport.h"
#include "testsupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <grp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The two registry files are set in SetUp through QUORVANE_USER_REGISTRY and
// QUORVANE_MACHINE_REGISTRY; neither folder exists until the code creates it.
class RegistryTest : public qvos::test::PlatformTest {
protected:
  std::string UserDb() const { return At("user-registry/registry.db"); }
  std::string MachineDb() const { return At("machine-registry/machine.db"); }

  // The message of the ERegistryException that the call raises ("" when none).
  static std::string ErrorOf(const std::function<void()> &call) {
    // An empty result means no exception, so a case expecting "" checks that the call does not
    // throw; exceptions of other types escape and fail the test.
    try {
      call();
    } catch (const ERegistryException &error) {
      return error.what();
    }
    return std::string();
  }
};

TEST_F(RegistryTest, EachTypeReadsBackAsWritten) {
  {
    // The writer is destroyed at the end of this block, so the reader sees the values through a
    // separate TRegistry.
    TRegistry writer;
    ASSERT_TRUE(writer.OpenKey("\\Software\\Quorvane\\Types", true));
    // The byte 0xE9 alone is not valid UTF-8, yet the string comes back unchanged.
    writer.WriteString("Text", "caf\xE9 bytes"); // Windows-1252 bytes pass through
    writer.WriteString("Empty", "");
    writer.WriteInteger("Negative", -123456789);
    // The largest 32-bit signed value must round-trip.
    writer.WriteInteger("Max", 0x7FFFFFFF);
    writer.WriteBool("On", true);
    writer.WriteBool("Off", false);
    writer.WriteFloat("Float", 3.25);
    writer.WriteDateTime("When", 45292.5);
    // The length constructor keeps the leading NUL, which a plain string literal would end at.
    writer.WriteBinaryData("Blob", std::string("\0\x01\xFF", 3));
    writer.WriteBinaryData("NoBytes", "");
  }
  TRegistry reader;
  ASSERT_TRUE(reader.OpenKey("\\Software\\Quorvane\\Types", false));
  EXPECT_EQ(reader.ReadString("Text"), "caf\xE9 bytes");
  EXPECT_EQ(reader.ReadString("Empty"), "");
  // An empty string still exists as a value, unlike a missing one, which also reads as "".
  EXPECT_TRUE(reader.ValueExists("Empty"));
  EXPECT_EQ(reader.ReadInteger("Negative"), -123456789);
  EXPECT_EQ(reader.ReadInteger("Max"), 0x7FFFFFFF);
  EXPECT_TRUE(reader.ReadBool("On"));
  EXPECT_FALSE(reader.ReadBool("Off"));
  EXPECT_EQ(reader.ReadInteger("On"), 1); // booleans are integers 0/1
  EXPECT_EQ(reader.ReadFloat("Float"), 3.25);
  EXPECT_EQ(reader.ReadDateTime("When"), 45292.5);
  EXPECT_EQ(reader.ReadBinaryData("Blob"), std::string("\0\x01\xFF", 3));
  EXPECT_EQ(reader.ReadBinaryData("NoBytes"), "");
  EXPECT_TRUE(reader.ValueExists("NoBytes"));
}

TEST_F(RegistryTest, DataTypesAndSizes) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quorvane\\Sizes", true));
  registry.WriteString("Text", "abc");
  registry.WriteInteger("Number", 5);
  registry.WriteBool("Flag", true);
  registry.WriteFloat("Float", 1.5);
  registry.WriteBinaryData("Blob", "12345");
  struct Case {
    const char *name;
    TRegDataType type;
    int size;
  };
  // Sizes as the cases show: "abc" counts 4 bytes, integers and booleans 4, floats 8, binary data
  // its raw length, and a missing value rdUnknown with -1.
  const Case cases[] = {
      {"Text", TRegDataType::rdString, 4}, // with the terminating zero, as Windows counts
      {"Number", TRegDataType::rdInteger, 4}, {"Flag", TRegDataType::rdInteger, 4},
      {"Float", TRegDataType::rdBinary, 8}, // floats are 8-byte binary values
      {"Blob", TRegDataType::rdBinary, 5},    {"Missing", TRegDataType::rdUnknown, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(registry.GetDataType(c.name), c.type) << c.name;
    EXPECT_EQ(registry.GetDataSize(c.name), c.size) << c.name;
  }
}

TEST_F(RegistryTest, FloatsAreStoredAsEightLittleEndianBytes) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quorvane", true));
  registry.WriteFloat("One", 1.0);
  // 1.0 is 0x3FF0000000000000; little-endian, as the registry classes store it.
  EXPECT_EQ(registry.ReadBinaryData("One"), std::string("\0\0\0\0\0\0\xF0\x3F", 8));
  // ReadFloat accepts any 8-byte binary value, not only one written by WriteFloat.
  registry.WriteBinaryData("Half", std::string("\0\0\0\0\0\0\xE0\x3F", 8));
  EXPECT_EQ(registry.ReadFloat("Half"), 0.5);
}

TEST_F(RegistryTest, ReadsOfMissingOrMistypedValues) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quorvane\\Errors", true));
  registry.WriteString("Text", "12");
  registry.WriteInteger("Number", 12);
  registry.WriteBinaryData("Short", "abc");
  struct Case {
    const char *name;
    std::function<void(TRegistry &)> read;
    const char *message;
  };
  // Missing integers, booleans and date-times raise "Failed to get data"; a value of another type
  // raises "Invalid data type", and ReadFloat also refuses binary data not 8 bytes long.
  const Case cases[] = {
      {"integer missing", [](TRegistry &r) { r.ReadInteger("Missing"); },
       "Failed to get data for 'Missing'"},
      {"integer from string", [](TRegistry &r) { r.ReadInteger("Text"); },
       "Invalid data type for 'Text'"},
      {"bool from string", [](TRegistry &r) { r.ReadBool("Text"); },
       "Invalid data type for 'Text'"},
      {"bool missing", [](TRegistry &r) { r.ReadBool("Nope"); }, "Failed to get data for 'Nope'"},
      {"string from integer", [](TRegistry &r) { r.ReadString("Number"); },
       "Invalid data type for 'Number'"},
      {"float from integer", [](TRegistry &r) { r.ReadFloat("Number"); },
       "Invalid data type for 'Number'"},
      {"float from 3 bytes", [](TRegistry &r) { r.ReadFloat("Short"); },
       "Invalid data type for 'Short'"},
      {"date-time missing", [](TRegistry &r) { r.ReadDateTime("Gone"); },
       "Failed to get data for 'Gone'"},
      {"binary from string", [](TRegistry &r) { r.ReadBinaryData("Text"); },
       "Invalid data type for 'Text'"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ErrorOf([&] { c.read(registry); }), c.message) << c.name;
  // Missing strings and binary data read as empty, without an exception.
  EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(registry.ReadString("Missing"), ""); }), "");
  EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(registry.ReadBinaryData("Missing"), ""); }), "");
}

TEST_F(RegistryTest, KeyNamesIgnoreCaseAndKeepTheFirstSpelling) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quorvane\\MixedCase", true));
  ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\QUORVANE\\mixedcase\\Child", true));
  // CurrentPath echoes the spelling given to OpenKey, without the leading backslash, while the
  // stored key names keep their first spelling.
  EXPECT_EQ(registry.CurrentPath(), "SOFTWARE\\QUORVANE\\mixedcase\\Child");
  ASSERT_TRUE(registry.OpenKey("\\software\\quorvane", false));
  EXPECT_THAT(registry.GetKeyNames(), ElementsAre("MixedCase"));
  ASSERT_TRUE(registry.OpenKey("\\Software", false));
  // The list is sorted and includes a sibling this test never created, so the user hive does not
  // start empty.
  EXPECT_THAT(registry.GetKeyNames(), ElementsAre("Microsoft", "Quorvane"));
  EXPECT_TRUE(registry.KeyExists("\\sOfTwArE\\qUoRvAnE\\MIXEDCASE\\child"));
}

TEST_F(RegistryTest, ValueNamesIgnoreCaseAndKeepTheFirstSpelling) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quorvane", true));
  registry.WriteString("Colour", "red");
  EXPECT_EQ(registry.ReadString("COLOUR"), "red");
  // Writing under another case replaces the stored value and keeps the spelling "Colour".
  registry.WriteString("colour", "blue");
  EXPECT_THAT(registry.GetValueNames(), ElementsAre("Colour"));
  EXPECT_EQ(registry.ReadString("Colour"), "blue");
  registry.WriteString("", "default value"); // the empty name is the key's default value
  EXPECT_EQ(registry.ReadString(""), "default value");
  // The empty name sorts before every other.
  EXPECT_THAT(registry.GetValueNames(), ElementsAre("", "Colour"));
  EXPECT_TRUE(registry.DeleteValue("COLOUR"));
  // The first delete matched regardless of case, so the second finds nothing and returns false.
  EXPECT_FALSE(registry.DeleteValue("Colour"));
  EXPECT_THAT(registry.GetValueNames(), ElementsAre(""));
}

TEST_F(RegistryTest, RelativeAndAbsoluteKeys) {
  TRegistry registry;
  EXPECT_FALSE(registry.HasCurrentKey());
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quorvane", true));
  // A path without a leading backslash is appended to the open key.
  ASSERT_TRUE(registry.OpenKey("Install\\Paths", true)); // relative to the open key
  EXPECT_EQ(registry.CurrentPath(), "Software\\Quorvane\\Install\\Paths");
  ASSERT_TRUE(registry.OpenKey("\\Other\\", true)); // absolute; a trailing "\" is harmless
  EXPECT_EQ(registry.CurrentPath(), "Other");
  EXPECT_TRUE(registry.KeyExists("\\Software\\Quorvane\\Install"));
  // A relative KeyExists resolves against the open key, "Other", where no Install exists.
  EXPECT_FALSE(registry.KeyExists("Install")); // relative to "Other"
  registry.CloseKey();
  EXPECT_TRUE(registry.KeyExists("Software\\Quorvane\\Install")); // no key open: from the root
  EXPECT_TRUE(registry.OpenKey("Software", false));
  EXPECT_EQ(registry.CurrentPath(), "Software");
}

TEST_F(RegistryTest, OpenKeyWithoutCreateFailsAndKeepsTheOpenKey) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quorvane", true));
  EXPECT_FALSE(registry.OpenKey("\\Software\\Missing", false));
  EXPECT_FALSE(registry.KeyExists("\\Software\\Missing"));
  // The failed open leaves the earlier key open with its path unchanged.
  EXPECT_EQ(registry.CurrentPath(), "Software\\Quorvane");
  EXPECT_TRUE(registry.HasCurrentKey());
  EXPECT_FALSE(registry.OpenKeyReadOnly("\\Software\\Missing"));
}

TEST_F(RegistryTest, ReadOnlyKeyRefusesWrites) {
  {
    TRegistry writer;
    ASSERT_TRUE(writer.OpenKey("\\Software\\Quorvane", true));
    writer.WriteString("Path", "/opt/penwick/");
  }
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Quorvane"));
  EXPECT_EQ(registry.ReadString("Path"), "/opt/penwick/");
  // A read-only key refuses writes with the same message as any other failed write, while
  // DeleteValue reports the refusal by returning false.
  EXPECT_EQ(ErrorOf([&] { registry.WriteString("Path", "x"); }), "Failed to set data for 'Path'");
  EXPECT_EQ(ErrorOf([&] { registry.WriteInteger("Count", 1); }), "Failed to set data for 'Count'");
  EXPECT_FALSE(registry.DeleteValue("Path"));
  EXPECT_EQ(registry.ReadString("Path"), "/opt/penwick/");
  // Opening again for writing lifts the restriction.
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quorvane", false));
  registry.WriteString("Path", "/usr/local/penwick/");
  EXPECT_EQ(registry.ReadString("Path"), "/usr/local/penwick/");
}

TEST_F(RegistryTest, WritesWithoutAnOpenKeyFail) {
  TRegistry registry;
  // With no key open, writes throw while reads give empty results.
  EXPECT_EQ(ErrorOf([&] { registry.WriteString("Name", "x"); }), "Failed to set data for 'Name'");
  EXPECT_EQ(registry.ReadString("Name"), "");
  EXPECT_FALSE(registry.ValueExists("Name"));
  EXPECT_THAT(registry.GetValueNames(), IsEmpty());
}

TEST_F(RegistryTest, DeleteKeyRemovesSubkeysAndValuesOnly) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Tree\\Branch\\Leaf", true));
  registry.WriteString("Deep", "1");
  ASSERT_TRUE(registry.OpenKey("\\Tree\\Branch", false));
  registry.WriteString("Middle", "2");
  // Siblings whose names start like "Branch" must survive; "!" sorts before
  // "\", "x" after "]".
  for (const char *sibling : {"\\Tree\\Branch!", "\\Tree\\Branchx", "\\Tree\\Branch x"}) {
    ASSERT_TRUE(registry.OpenKey(sibling, true));
    registry.WriteString("Keep", sibling);
  }
  registry.CloseKey();
  // The path matches regardless of case; only the key and the keys beneath it may go.
  EXPECT_TRUE(registry.DeleteKey("\\TREE\\branch"));
  EXPECT_FALSE(registry.KeyExists("\\Tree\\Branch"));
  EXPECT_FALSE(registry.KeyExists("\\Tree\\Branch\\Leaf"));
  // Deleting again finds nothing and returns false.
  EXPECT_FALSE(registry.DeleteKey("\\Tree\\Branch"));
  ASSERT_TRUE(registry.OpenKey("\\Tree", false));
  // Sorted by character code: " " comes before "!", and both before "x".
  EXPECT_THAT(registry.GetKeyNames(), ElementsAre("Branch x", "Branch!", "Branchx"));
  ASSERT_TRUE(registry.OpenKey("Branch!", false));
  EXPECT_EQ(registry.ReadString("Keep"), "\\Tree\\Branch!");
  // A key made again starts empty.
  ASSERT_TRUE(registry.OpenKey("\\Tree\\Branch\\Leaf", true));
  EXPECT_THAT(registry.GetValueNames(), IsEmpty());
  EXPECT_FALSE(registry.DeleteKey("\\")); // the root stays
}

TEST_F(RegistryTest, GetKeyNamesListsDirectSubkeysSortedWithoutCase) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\List", true));
  // CreateKey takes relative, nested and absolute paths; "gamma\\deep" also creates gamma.
  for (const char *key : {"beta", "Alpha", "gamma\\deep", "\\List\\Delta"})
    EXPECT_TRUE(registry.CreateKey(key)) << key;
  EXPECT_EQ(registry.CurrentPath(), "List"); // CreateKey leaves the open key alone
  // Only direct subkeys are listed, sorted without case, so Delta falls between beta and gamma and
  // deep does not appear.
  EXPECT_THAT(registry.GetKeyNames(), ElementsAre("Alpha", "beta", "Delta", "gamma"));
  EXPECT_THAT(registry.GetValueNames(), IsEmpty());
}

TEST_F(RegistryTest, WriteToAKeyDeletedMeanwhileFails) {
  TRegistry first, second;
  ASSERT_TRUE(first.OpenKey("\\Software\\Quorvane\\Gone", true));
  ASSERT_TRUE(second.DeleteKey("\\Software\\Quorvane\\Gone"));
  // Both objects share the user file; once the key is gone, the first one's write fails instead of
  // recreating it.
  EXPECT_EQ(ErrorOf([&] { first.WriteString("Late", "x"); }), "Failed to set data for 'Late'");
  EXPECT_FALSE(second.KeyExists("\\Software\\Quorvane\\Gone"));
}

TEST_F(RegistryTest, ClassesRootSharesTheUserFileButNotItsKeys) {
  TRegistry registry;
  registry.SetRootKey(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(registry.OpenKey("\\http\\shell\\open\\command", true));
  // The empty name writes the key's default value.
  registry.WriteString("", "browser %1");
  registry.SetRootKey(HKEY_CURRENT_USER);
  EXPECT_FALSE(registry.HasCurrentKey()); // changing the root closes the key
  // Keys under the classes root stay invisible from the current-user root, though both live in the
  // user file.
  EXPECT_FALSE(registry.KeyExists("\\http"));
  registry.SetRootKey(HKEY_CLASSES_ROOT);
  // Case is ignored under the classes root too.
  ASSERT_TRUE(registry.OpenKey("\\HTTP\\Shell\\Open\\Command", false));
  EXPECT_EQ(registry.ReadString(""), "browser %1");
  EXPECT_TRUE(qvos::test::Exists(UserDb()));
  EXPECT_FALSE(qvos::test::Exists(MachineDb()));
}

TEST_F(RegistryTest, UserFileDefaultsToTheConfigFolderInWalMode) {
  // Without the variable, the file goes under XDG_CONFIG_HOME as quorvane/registry.db.
  env_.Unset("QUORVANE_USER_REGISTRY");
  const std::string file = At("config/quorvane/registry.db");
  {
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey("\\Software\\Quorvane", false));
    // A failed open without create must leave no file behind.
    EXPECT_FALSE(qvos::test::Exists(file)); // reading creates nothing
    ASSERT_TRUE(registry.OpenKey("\\Software\\Quorvane", true));
    registry.WriteInteger("Runs", 1);
  }
  ASSERT_TRUE(qvos::test::Exists(file));
  sqlite3 *db = nullptr;
  // A separate read-only SQLite connection checks that the WAL journal mode was stored in the file
  // itself.
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)), "wal");
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

TEST_F(RegistryTest, AFileDeletedWhileOpenIsCreatedAgain) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quorvane", true));
  registry.WriteString("Before", "1");
  qvos::test::RemoveTree(At("user-registry")); // with its -wal and -shm files
  // The registry notices that its file is gone: the key no longer exists and reads are empty
  // rather than coming from earlier data.
  EXPECT_FALSE(registry.KeyExists("\\Software\\Quorvane"));
  EXPECT_EQ(registry.ReadString("Before"), "");
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quorvane", true));
  registry.WriteString("After", "2");
  TRegistry other;
  ASSERT_TRUE(other.OpenKey("\\Software\\Quorvane", false));
  // "Before" went with the old file; only the value written afterwards exists.
  EXPECT_THAT(other.GetValueNames(), ElementsAre("After"));
  // The value is in the new file, as another connection sees it.
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(UserDb().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *statement = nullptr;
  // group_concat joins every name in the vals table, so exactly "After" means a single row.
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT group_concat(name) FROM vals", -1, &statement, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)), "After");
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

TEST_F(RegistryTest, MachineHiveHasBuiltInProgramFilesFolder) {
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(registry.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion", false));
  // A built-in value, present without any file.
  EXPECT_EQ(registry.ReadString("ProgramFilesDir"), "/opt/");
  EXPECT_THAT(registry.GetValueNames(), ElementsAre("ProgramFilesDir"));
  EXPECT_FALSE(qvos::test::Exists(MachineDb())); // built in, not stored
  // Only the built-in key exists; other keys are absent while no machine file exists.
  EXPECT_FALSE(registry.OpenKey("\\Software\\Quorvane", false));
}

// The result of a call, or the message of the ERegistryException it raised.
std::string Outcome(const std::function<std::string()> &call) {
  // Gives either the call's result or the exception message, so each step of a report shows what
  // happened.
  try {
    return call();
  } catch (const ERegistryException &error) {
    return error.what();
  }
}

// The same checks of the machine hive from a process of an ordinary user:
// reads work, every kind of write is refused.
std::string MachineHiveAsOrdinaryUser() {
  TRegistry registry;
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  // std::to_string of a bool gives "0" or "1".
  std::string report = "open=" + std::to_string(registry.OpenKey("\\Software\\Quorvane", false));
  report += " read=" + registry.ReadString("Path");
  report += " count=" + Outcome([&] { return std::to_string(registry.ReadInteger("Count")); });
  report += " write=" + Outcome([&] {
              // If this write were accepted, "after=" would show "/tmp/" instead of the value read
              // at the start.
              registry.WriteString("Path", "/tmp/");
              return std::string("done");
            });
  report += " delete=" + std::to_string(registry.DeleteValue("Path"));
  report += " deleteKey=" + std::to_string(registry.DeleteKey("\\Software\\Quorvane"));
  report += " create=" + std::to_string(registry.OpenKey("\\Software\\Quorvane\\New", true));
  report += " createKey=" + Outcome([&] {
              registry.CreateKey("\\Software\\Other");
              return std::string("done");
            });
  report += " after=" + registry.ReadString("Path");
  return report;
}

// Runs MachineHiveAsOrdinaryUser in a child process as user "nobody" and returns its report.
std::string RunAsNobody() {
  return ReportFromChild([] {
    // The child drops to nobody before touching the registry; if that fails, the report says so
    // and the expected comparison fails.
    if (!BecomeNobody()) return std::string("cannot become nobody");
    return MachineHiveAsOrdinaryUser();
  });
}

TEST_F(RegistryTest, MachineHiveIsWrittenByRootAndOnlyReadByOthers) {
  // An ordinary user has no machine file here, so the report expects no key, empty reads and every
  // write refused, and no file afterwards.
  if (!qvos::IsAdministrator()) {
    // As an ordinary user the whole check runs here.
    EXPECT_EQ(MachineHiveAsOrdinaryUser(),
              "open=0 read= count=Failed to get data for 'Count' "
              "write=Failed to set data for 'Path' delete=0 deleteKey=0 create=0 "
              "createKey=Failed to create key \\Software\\Other after=");
    EXPECT_FALSE(qvos::test::Exists(MachineDb()));
    return;
  }
  {
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // Run as root: the write creates the missing folder and the machine file.
    ASSERT_TRUE(registry.OpenKey("\\Software\\Quorvane", true));
    registry.WriteString("Path", "/opt/penwick/");
    registry.WriteInteger("Count", 7);
  }
  ASSERT_TRUE(qvos::test::Exists(MachineDb())); // the missing folder was created
  struct stat st {};
  ASSERT_EQ(::stat(MachineDb().c_str(), &st), 0);
  // 0644 makes the file readable by others but writable only by its owner.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // mkdtemp made the root 0700; other users need search permission on it to reach the file.
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0); // let "nobody" reach the file
  // nobody reads the values root wrote, every write is refused, and "after=" still shows the
  // original path.
  EXPECT_EQ(RunAsNobody(), "open=1 read=/opt/penwick/ count=7 write=Failed to set data for 'Path' "
                           "delete=0 deleteKey=0 create=0 createKey=Failed to create key "
                           "\\Software\\Other after=/opt/penwick/");
}

// Root runs the check as "nobody" in a child; an ordinary user runs it here.
TEST_F(RegistryTest, MissingMachineFileReadsAsEmptyForOrdinaryUsers) {
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  EXPECT_EQ(qvos::IsAdministrator() ? RunAsNobody() : MachineHiveAsOrdinaryUser(),
            "open=0 read= count=Failed to get data for 'Count' "
            "write=Failed to set data for 'Path' delete=0 deleteKey=0 create=0 "
            "createKey=Failed to create key \\Software\\Other after=");
  // Neither way of running may create the machine file.
  EXPECT_FALSE(qvos::test::Exists(MachineDb()));
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  {
    // The file exists before, so the two writers meet in their writes and not
    // only when they set the new file up.
    TRegistry registry;
    // Opening with create makes the file and key now, before the helpers start.
    ASSERT_TRUE(registry.OpenKey("\\Software\\Quorvane\\Concurrent", true));
  }
  const std::string go = At("go");
  // Both helpers wait for the go file before writing, so their writes overlap.
  const pid_t first = qvos::test::Spawn({QV_TEST_HELPER, "write-values", "a", "200", go});
  const pid_t second = qvos::test::Spawn({QV_TEST_HELPER, "write-values", "b", "200", go});
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  // Creating the go file releases both waiting helpers.
  qvos::test::WriteText(go, ""); // both start writing now
  EXPECT_EQ(qvos::test::WaitExitCode(first), 0);
  EXPECT_EQ(qvos::test::WaitExitCode(second), 0);

  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("\\Software\\Quorvane\\Concurrent", false));
  // Each helper writes 200 names under its own prefix, so 400 means no write was lost.
  EXPECT_EQ(registry.GetValueNames().size(), 400u);
  for (const std::string prefix : {"a", "b"}) {
    for (int i = 0; i < 200; ++i) {
      const std::string name = prefix + std::to_string(i);
      // Even indices hold strings and odd ones integers, matching how the helper writes them.
      if (i % 2 == 0)
        EXPECT_EQ(registry.ReadString(name), prefix + "-" + std::to_string(i));
      else
        EXPECT_EQ(registry.ReadInteger(name), i) << name;
    }
  }
}

} // namespace
