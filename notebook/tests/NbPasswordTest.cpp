// A notebook's password over its data files: which files need one, the
// check, and the change that is all or nothing, also when the process is
// killed in the middle of it.
#include "notebook/NbPassword.h"

#include "notebook/NbStrongCipher.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The strong cipher's hash at a cost a test can pay many times.
struct TCheapStrongCipher : ::testing::Environment {
  // gtest calls a global environment's SetUp once before the first test, so every strong-cipher
  // enciphering in these tests runs at the lowered cost.
  void SetUp() override { NbSetStrongCipherCostForTests({1, 8}); }
};
// Registering at namespace scope adds the environment during static initialisation, before main
// runs the tests. gtest takes ownership of the object; the pointer is kept only so that the call
// happens.
const auto *const kCheap = ::testing::AddGlobalTestEnvironment(new TCheapStrongCipher);

// The tests index these names by position: paths[1] is notes.dat, paths[2] address.dat and
// paths[3] photo.dat.
const char *const kNames[] = {"diary.dat", "notes.dat", "address.dat", "photo.dat"};

// A record is the marker header line with the id, then the body, each ending in CR LF.
std::string Record(const std::string &id, const std::string &body) {
  return "<!--*NB*" + id + "*-->\r\n" + body + "\r\n";
}

// The four files of a notebook, each with its own text, written under a
// password (or plain); `skip` leaves one out.
struct TNotebookFiles {
  TempDir dir;
  // Both vectors run parallel to kNames, so index i always means kNames[i], even for a file that
  // was skipped.
  std::vector<std::string> paths, texts;

  // With the default size, each text is one record whose body is 200 'x' characters, then " of "
  // and the file name. The cases below pass an empty password for a notebook that starts plain.
  TNotebookFiles(const std::string &password, TNbCipher cipher = TNbCipher::Legacy,
                 const char *skip = nullptr, std::size_t size = 200) {
    for (const char *name : kNames) {
      paths.push_back(dir.File(name));
      std::string text = Record(name, std::string(size, 'x') + " of " + name);
      texts.push_back(text);
      // The skipped file still has its path and text pushed above, so ReadsUnder can notice that
      // it is absent and pass over it.
      if (skip && std::string(skip) == name) continue;
      dir.Write(name, NbEncipher(text, password, cipher));
    }
  }
  // The file names of the folder besides the four.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    // Only names outside kNames are collected, so any temporary, backup or recovery copy left in
    // the folder shows up here.
    for (const auto &entry : fs::directory_iterator(dir.Path())) {
      const std::string name = entry.path().filename().string();
      if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames))
        found.push_back(name);
    }
    return found;
  }
  // "" when every present file reads back its text under the password, else
  // the first that does not, and why.
  std::string ReadsUnder(const std::string &password) const {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      // A missing file is passed over rather than reported, so a notebook that skipped one file
      // can still read back whole.
      if (!fs::exists(paths[i])) continue;
      try {
        // Reading or deciphering may throw; the exception's message then becomes the reason
        // returned.
        if (NbDecipher(dir.Read(kNames[i]), password) != texts[i])
          return std::string(kNames[i]) + ": other text";
      } catch (const std::exception &e) {
        return std::string(kNames[i]) + ": " + e.what();
      }
    }
    return "";
  }
};

TEST(NbPassword, AnyFileEnciphered) {
  struct Case {
    const char *name;
    std::string notesBytes; // empty: no notes.dat
    bool enciphered;
  };
  // Only notes.dat is ever written and diary.dat never exists, so each answer rests on notes.dat
  // alone.
  const Case cases[] = {
      {"no files", "", false},
      {"plain", Record("1", "text"), false},
      {"plain with spaces before the marker", "   " + Record("1", "text"), false},
      {"empty file", std::string(), false},
      {"legacy cipher", NbEncipher(Record("1", "text"), "k"), true},
      {"strong cipher", NbEncipher(Record("1", "text"), "k", TNbCipher::Strong), true},
      {"other bytes", "\x01\x02 not a record", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // An empty string means no file at all, except in the case named "empty file", which writes a
    // file of zero bytes.
    if (!c.notesBytes.empty() || std::string(c.name) == "empty file")
      dir.Write("notes.dat", c.notesBytes);
    const std::vector<std::string> paths = {dir.File("diary.dat"), dir.File("notes.dat")};
    EXPECT_EQ(NbAnyFileEnciphered(paths), c.enciphered);
    // Every case but the strong cipher, including no files and plain ones, must report the legacy
    // cipher.
    EXPECT_EQ(NbFilesCipher(paths),
              std::string(c.name) == "strong cipher" ? TNbCipher::Strong : TNbCipher::Legacy);
  }
}

TEST(NbPassword, CheckNamesTheWrongPassword) {
  struct Case {
    const char *name;
    TNbCipher cipher;
    const char *wrong;
  };
  // The strong case differs from the right password only in the case of its last letter.
  const Case cases[] = {
      // The legacy cipher tells a wrong password only by its first characters.
      {"legacy", TNbCipher::Legacy, "Sesame"},
      {"strong", TNbCipher::Strong, "sesamE"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // address.dat is left out, so the check must pass over a missing file both times.
    TNotebookFiles files("sesame", c.cipher, "address.dat");
    EXPECT_NO_THROW(NbCheckFilesPassword(files.paths, "sesame"));
    try {
      NbCheckFilesPassword(files.paths, c.wrong);
      FAIL() << "a wrong password passed";
    } catch (const ENbDataCrypt &e) {
      EXPECT_STREQ(e.what(), "Invalid password for crypted file");
    }
  }
}

TEST(NbPassword, ChangeRewritesEveryFileUnderTheNewPassword) {
  struct Case {
    const char *name;
    std::string from, to;
    TNbCipher fromCipher, toCipher;
  };
  const TNbCipher legacy = TNbCipher::Legacy, strong = TNbCipher::Strong;
  const Case cases[] = {
      {"plain to a legacy password", "", "new one", legacy, legacy},
      {"plain to a strong password", "", "new one", legacy, strong},
      {"legacy to another legacy password", "old", "new one", legacy, legacy},
      {"legacy to strong", "old", "new one", legacy, strong},
      {"strong to legacy", "old", "new one", strong, legacy},
      {"strong to another strong password", "old", "new one", strong, strong},
      {"a legacy password removed", "old", "", legacy, strong},
      {"a strong password removed", "old", "", strong, strong},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TNotebookFiles files(c.from, c.fromCipher, "address.dat");
    // The texts kept for finding beside a plain file.
    files.dir.Write("notes.dat.find", "plain words");
    NbChangeFilesPassword(files.paths, c.from, c.to, c.toCipher);
    EXPECT_EQ(fs::exists(files.dir.File("notes.dat.find")), c.to.empty())
        << "a plain copy of the words stays beside an enciphered file";
    // After a removal no file carries a password, and legacy is expected even where the removal
    // asked for the strong cipher.
    EXPECT_EQ(NbFilesCipher(files.paths), c.to.empty() ? legacy : c.toCipher);
    EXPECT_EQ(files.ReadsUnder(c.to), "");
    EXPECT_FALSE(fs::exists(files.paths[2])) << "a missing file stays missing";
    EXPECT_EQ(NbAnyFileEnciphered(files.paths), !c.to.empty());
    if (!c.from.empty() && !c.to.empty()) {
      EXPECT_NE(files.ReadsUnder(c.from), "");
    }
    // The .find copy is kept when the password is removed, so it is deleted here; otherwise
    // Leftovers would count it.
    if (c.to.empty()) fs::remove(files.dir.File("notes.dat.find"));
    EXPECT_TRUE(files.Leftovers().empty());
  }
}

TEST(NbPassword, FailedChangeLeavesEveryFileAsItWas) {
  struct Case {
    const char *name;
    std::string from;
    bool photoIsAFolder;
    const char *message;
  };
  const Case cases[] = {
      {"wrong old password", "wrong", false, "Invalid password for crypted file"},
      {"a file that cannot be read", "old", true, "photo.dat"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // photo.dat is skipped. In the second case a folder takes its name, so that path exists but
    // cannot be read as a file.
    TNotebookFiles files("old", TNbCipher::Legacy, "photo.dat");
    if (c.photoIsAFolder) fs::create_directory(files.paths[3]);
    std::vector<std::string> before;
    // Only the first three are files; their bytes are kept to compare with after the failed
    // change.
    for (std::size_t i = 0; i < 3; ++i)
      before.push_back(files.dir.Read(kNames[i]));
    try {
      NbChangeFilesPassword(files.paths, c.from, "new", TNbCipher::Legacy);
      FAIL() << "the change went through";
    } catch (const std::exception &e) {
      // For the unreadable file the message only has to name photo.dat somewhere; the wording
      // around it is not fixed.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(files.dir.Read(kNames[i]), before[i]) << kNames[i];
    EXPECT_TRUE(files.Leftovers().empty());
  }
}

// What a crash leaves, by hand: the first `replaced` files replaced with
// their old copies kept, the others' new copies waiting beside them.
TEST(NbPassword, RecoveryFinishesAnInterruptedChangeOneWayOrTheOther) {
  struct Case {
    const char *name;
    std::size_t replaced;
    TNbPasswordRecovery outcome;
    const char *holds; // the password every file is under afterwards
  };
  const Case cases[] = {
      {"cut off before any rename", 0, TNbPasswordRecovery::Nothing, "old"},
      {"cut off after the first rename", 1, TNbPasswordRecovery::PutBack, "old"},
      {"cut off before removing the old copies", 4, TNbPasswordRecovery::Completed, "new"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TNotebookFiles files("old");
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string fresh = NbEncipher(files.texts[i], "new");
      // Files before `replaced` look already swapped: the old bytes sit in .pwold and the new ones
      // in place. The rest keep their old bytes, with a .pwnew beside them. With replaced 1,
      // diary.dat is new and has a .pwold, while the other three are old and each has a .pwnew.
      if (i < c.replaced) {
        files.dir.Write(std::string(kNames[i]) + ".pwold", files.dir.Read(kNames[i]));
        files.dir.Write(kNames[i], fresh);
      } else {
        files.dir.Write(std::string(kNames[i]) + ".pwnew", fresh);
      }
    }
    // A half-written temporary file, such as a cut-off write would leave; recovery must remove it
    // in every case.
    files.dir.Write("notes.dat.pwnew1.tmp", "half a write");
    EXPECT_EQ(NbRecoverPasswordChange(files.paths), c.outcome);
    EXPECT_EQ(files.ReadsUnder(c.holds), "");
    EXPECT_TRUE(files.Leftovers().empty());
    // A second recovery must find nothing, so the first must have left nothing that looks
    // interrupted.
    EXPECT_EQ(NbRecoverPasswordChange(files.paths), TNbPasswordRecovery::Nothing);
  }
}

TEST(NbPassword, ALinkedFileChangesWhereItPoints) {
  TNotebookFiles files("old");
  TempDir elsewhere;
  // notes.dat moves to another folder and a symlink takes its place. The change must rewrite the
  // target and keep the link.
  fs::rename(files.paths[1], elsewhere.File("notes.dat"));
  fs::create_symlink(elsewhere.File("notes.dat"), files.paths[1]);
  NbChangeFilesPassword(files.paths, "old", "new", TNbCipher::Legacy);
  EXPECT_TRUE(fs::is_symlink(files.paths[1]));
  EXPECT_EQ(files.ReadsUnder("new"), "");
  EXPECT_EQ(NbDecipher(elsewhere.Read("notes.dat"), "new"), files.texts[1]);
}

// Killed at any moment of a change, the notebook is afterwards (once
// recovered) wholly under the old password or wholly under the new one. The
// kill comes later each time, until the change is over before it.
TEST(NbPassword, KilledDuringAChangeIsWhollyOldOrWhollyNew) {
  int killed = 0;
  bool finished = false;
  // The delay grows by 1 ms plus a quarter of itself: 0, 1000, 2250, 3812 us and so on. Early
  // moments are tried densely and later ones quickly. The loop stops once a child finishes before
  // its kill, or once the delay reaches 10 s.
  for (long delayUs = 0; !finished && delayUs < 10'000'000; delayUs += 1000 + delayUs / 4) {
    // 2 << 20 makes each body 2 MiB, so the change lasts long enough to be killed at many points.
    TNotebookFiles files("old", TNbCipher::Legacy, nullptr, 2 << 20);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Only the child runs this branch. _exit leaves without destroying its copy of `files` and
    // reports a thrown change as exit code 3.
    if (child == 0) {
      try {
        NbChangeFilesPassword(files.paths, "old", "new", TNbCipher::Legacy);
      } catch (...) {
        ::_exit(3);
      }
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Code 3 means the change failed on its own and was not killed.
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the change failed by itself";
    // A normal exit means the change finished before the kill, which ends the loop after this
    // round.
    finished = WIFEXITED(status);
    killed += !finished;
    // Recovery runs in every round, killed or not, before the files are read under both passwords.
    NbRecoverPasswordChange(files.paths);
    const std::string underOld = files.ReadsUnder("old"), underNew = files.ReadsUnder("new");
    // Both readings failing means the notebook is left partly old and partly new.
    EXPECT_TRUE(underOld.empty() || underNew.empty())
        << "after " << delayUs << " us: old: " << underOld << "; new: " << underNew;
    if (finished) {
      EXPECT_EQ(underNew, "");
    }
    EXPECT_TRUE(files.Leftovers().empty());
  }
  EXPECT_TRUE(finished);
  // More than three rounds must have caught the child in the middle of the change.
  EXPECT_GT(killed, 3);
}

} // namespace
