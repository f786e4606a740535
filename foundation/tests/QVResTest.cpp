// Tests of the language resource: identifiers, English defaults, Assign and the refresh list.
#include "foundation/QVRes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// The fixed identifier list: 804 distinct identifiers.
constexpr int kListedIdentifiers = 804;

// Restores the global texts after a test that changes them.
class QVResGlobalTest : public ::testing::Test {
protected:
  // TearDown assigns to the global resource, and assigning to it runs the refresh list. The
  // refresh items are locals of each test body, so every test unregisters its items before
  // TearDown.
  void SetUp() override { saved_.Assign(QVRes()); }
  void TearDown() override { QVRes().Assign(saved_); }
  TQVLanguageResource saved_;
};

// This is a TPersistent that is not a language resource. Assign has to reject it, and its
// ClassName appears in the EConvertError message.
class TOtherPersistent : public TPersistent {
public:
  const char *ClassName() const override { return "TOtherPersistent"; }
};

// The value is substituted by snprintf into a 512-byte buffer, so longer results are cut off. The
// format must hold exactly one string placeholder.
std::string Formatted(const std::string &format, const char *value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format.c_str(), value);
  return buffer;
}

TEST(QVResTest, CountMatchesTheIdentifierList) {
  EXPECT_EQ(QVTextCount, kListedIdentifiers);
}

// The folded set catches two names that differ only in letter case, which would give
// IndexOfNameIgnoreCase two answers for one spelling.
TEST(QVResTest, NamesAreUniqueEvenIgnoringCase) {
  std::set<std::string> exact, folded;
  for (int i = 0; i < QVTextCount; ++i) {
    const char *name = TQVLanguageResource::NameOf(TQVTextId(i));
    ASSERT_NE(name, nullptr) << i;
    std::string upper = name;
    for (char &c : upper)
      c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(exact.insert(name).second) << name;
    EXPECT_TRUE(folded.insert(upper).second) << name;
  }
}

TEST(QVResTest, NameLookupRoundTripsForEveryIdentifier) {
  for (int i = 0; i < QVTextCount; ++i) {
    const std::string name = TQVLanguageResource::NameOf(TQVTextId(i));
    EXPECT_EQ(TQVLanguageResource::IndexOfName(name), i) << name;
    EXPECT_EQ(TQVLanguageResource::IndexOfNameIgnoreCase(name), i) << name;
  }
}

TEST(QVResTest, OrderFollowsTheTable) {
  struct Case {
    const char *name;
    int index;
  };
  // These indices pin the first and last entries of the table's groups, so inserting a text
  // anywhere shifts a checked position.
  const Case cases[] = {
      {"RSOK", 0},
      {"RSCancel", 1},
      {"RsMnIgnore", 11},
      {"RSBrowse", 48},    // last of the buttons and captions
      {"RSError", 49},     // first of the message titles
      {"RSDLLFailed", 72}, // first of files, saving and loading
      {"RSBlack", 131},    // first colour name
      {"RSEmailOrSMTPServerMissingMsg", kListedIdentifiers - 1},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TQVLanguageResource::IndexOfName(c.name), c.index) << c.name;
  // The enum values equal the table positions, so an identifier can be used directly as an index.
  EXPECT_EQ(RSOK, 0);
  EXPECT_EQ(RSEmailOrSMTPServerMissingMsg, QVTextCount - 1);
}

TEST(QVResTest, NameLookupCases) {
  struct Case {
    const char *what;
    const char *name;
    int exact;
    int ignoringCase;
  };
  // A result of -1 means not found. The exact lookup accepts only the stored spelling, while the
  // case-insensitive one also finds "RSMnIgnore". Neither trims spaces or matches a bare prefix.
  const Case cases[] = {
      {"lower-case s identifier", "RsMnIgnore", RsMnIgnore, RsMnIgnore},
      {"upper-case spelling of RsMnIgnore", "RSMnIgnore", -1, RsMnIgnore},
      {"all upper case", "RSMNNOTOALL", -1, RSMnNoToAll},
      {"all lower case", "rsok", -1, RSOK},
      {"lower-case identifier", "RSis", RSis, RSis},
      {"underscore in name", "RSE_Mail", RSE_Mail, RSE_Mail},
      {"unknown", "RSNoSuchText", -1, -1},
      {"empty", "", -1, -1},
      {"prefix only", "RS", -1, -1},
      {"trailing space", "RSOK ", -1, -1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(TQVLanguageResource::IndexOfName(c.name), c.exact) << c.what;
    EXPECT_EQ(TQVLanguageResource::IndexOfNameIgnoreCase(c.name), c.ignoringCase) << c.what;
  }
}

// Out-of-range ids give nullptr here, whereas Text and SetText throw for the same ids.
TEST(QVResTest, NameOfOutOfRangeIsNull) {
  EXPECT_EQ(TQVLanguageResource::NameOf(QVTextCount), nullptr);
  EXPECT_EQ(TQVLanguageResource::NameOf(TQVTextId(-1)), nullptr);
  EXPECT_STREQ(TQVLanguageResource::NameOf(RsMnIgnore), "RsMnIgnore");
}

TEST(QVResTest, EnglishDefaults) {
  struct Case {
    const char *what;
    TQVTextId id;
    std::string text;
  };
  // The defaults are kept byte for byte, including a "\n\r" pair in that order, trailing spaces
  // and a trailing line break. A cleaned-up text would fail these checks.
  const Case cases[] = {
      {"plain caption", RSOK, "OK"},
      {"accelerator inside", RSMnNoToAll, "N&o to All"},
      {"lower-case s identifier", RsMnIgnore, "&Ignore"},
      {"accelerator on a later letter", RSMnMaximize, "Ma&ximize"},
      {"upper-case variant", RSUPNext, "NEXT"},
      {"line feed before carriage return", RSDLLFailed,
       "Can't load library %s.\n\rOne of the library files needed to run this application "
       "cannot be found."},
      {"placeholder", RSCannotSave, "Cannot save %s."},
      {"carriage return and line feed", RSFileAlreadyExistsReplace,
       "File %s already exists.\r\nDo you want to replace it?"},
      {"blank line and three placeholders", RSFileAlreadyExistsReplaceSize,
       "File %s already exists\r\n\r\nReplace existing file (%s bytes)\r\nwith new file (%s "
       "bytes) ?"},
      {"ends in a line break", RSFileAlreadyExistsVersion1,
       "Would you like to replace existing file\r\n%s\r\nversion: %s modified on %s\r\n\r\n"
       "with this one?\r\n"},
      {"ends in a space", RSCannotCreateFile, "Cannot create file "},
      {"ends in a space, no table text", RSAreYouSureDeleteDiaryBefore,
       "Are you sure you want to delete all diary entries before "},
      {"double quotes inside", RSTextDefBrowser3,
       "To test the performance of new settings, "
       "click \"Test\""},
      {"same text as RSDefault", RSDefaultReset, "Default"},
      {"run-together identifier", RSPrintselectedfoundsetonly, "Print selected (found) set"},
      {"paper size name", RSUserDefined, "User Defined"},
      {"words of the identifier", RSDeletenotesolderthan, "Delete notes older than"},
  };
  const TQVLanguageResource resource;
  for (const auto &c : cases) {
    EXPECT_EQ(resource.Text(c.id), c.text) << c.what;
    EXPECT_EQ(TQVLanguageResource::DefaultText(c.id), c.text) << c.what;
  }
}

// Casting to unsigned char lets bytes above 0x7F pass the check, so only bytes below 0x20 other
// than CR and LF are rejected.
TEST(QVResTest, EveryDefaultIsNonEmptyAndWithoutControlBytesButLineBreaks) {
  const TQVLanguageResource resource;
  for (int i = 0; i < QVTextCount; ++i) {
    const std::string &text = resource.Text(TQVTextId(i));
    EXPECT_FALSE(text.empty()) << TQVLanguageResource::NameOf(TQVTextId(i));
    for (char c : text)
      EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\r' || c == '\n')
          << TQVLanguageResource::NameOf(TQVTextId(i));
  }
}

// RS reads the global resource, and this text has exactly one %s for the skin path.
TEST(QVResTest, InvalidSkinVersionFormatsWithThePath) {
  EXPECT_EQ(Formatted(RS(RSInvalidSkinVersion), "/home/u/skins/Blue.qvs"),
            "Invalid skin version /home/u/skins/Blue.qvs.");
}

// Valid ids run from 0 to QVTextCount-1. Text and SetText throw std::out_of_range on either side
// of that range.
TEST(QVResTest, TextOutOfRangeThrows) {
  TQVLanguageResource resource;
  EXPECT_THROW(resource.Text(QVTextCount), std::out_of_range);
  EXPECT_THROW(resource.Text(TQVTextId(-1)), std::out_of_range);
  EXPECT_THROW(resource.SetText(QVTextCount, "x"), std::out_of_range);
}

// SetText changes only this instance. DefaultText still returns the built-in English.
TEST(QVResTest, SetTextChangesOneText) {
  TQVLanguageResource resource;
  resource.SetText(RSOK, "Okay");
  EXPECT_EQ(resource.Text(RSOK), "Okay");
  EXPECT_EQ(resource.Text(RSCancel), "Cancel");
  EXPECT_EQ(TQVLanguageResource::DefaultText(RSOK), std::string("OK"));
}

TEST(QVResTest, AssignCopiesEveryTextFromTheSource) {
  TQVLanguageResource source;
  source.SetText(RSOK, "Fine");
  TQVLanguageResource target;
  // Giving the target a different text for every id means the later equality can only come from
  // Assign copying every text, not from both objects holding the defaults.
  for (int i = 0; i < QVTextCount; ++i) // every text differs from the source's
    target.SetText(TQVTextId(i), "old " + std::to_string(i));

  target.Assign(source);

  EXPECT_EQ(target.Text(RSOK), "Fine");
  for (int i = 0; i < QVTextCount; ++i)
    EXPECT_EQ(target.Text(TQVTextId(i)), source.Text(TQVTextId(i)))
        << TQVLanguageResource::NameOf(TQVTextId(i));
}

// A failed Assign throws an EConvertError that names both classes, and it leaves the target's
// texts unchanged.
TEST(QVResTest, AssignFromAnotherClassRaisesAndKeepsTheTexts) {
  TQVLanguageResource target;
  target.SetText(RSOK, "Fine");
  const TOtherPersistent other;
  try {
    target.Assign(other);
    FAIL() << "no EConvertError";
  } catch (const EConvertError &error) {
    EXPECT_STREQ(error.what(), "Cannot assign a TOtherPersistent to a TQVLanguageResource");
  }
  EXPECT_EQ(target.Text(RSOK), "Fine");
  EXPECT_STREQ(target.ClassName(), "TQVLanguageResource");
}

TEST(QVResTest, GlobalResourceHoldsTheEnglishDefaults) {
  // QVRes returns the same object on every call.
  EXPECT_EQ(&QVRes(), &QVRes());
  const TQVLanguageResource fresh;
  for (int i = 0; i < QVTextCount; ++i)
    EXPECT_EQ(RS(TQVTextId(i)), fresh.Text(TQVTextId(i)))
        << TQVLanguageResource::NameOf(TQVTextId(i));
}

// RegisterRefresh runs the item once at registration. A second registration of the same item is
// ignored. RunRefreshList runs only items that are still registered.
TEST_F(QVResGlobalTest, RefreshRunsOnRegistrationAndOnRefreshOnlyWhileRegistered) {
  int runs = 0;
  TProcedureObject item([&runs] { ++runs; });

  RegisterRefresh(&item);
  EXPECT_EQ(runs, 1);
  RunRefreshList();
  EXPECT_EQ(runs, 2);
  RegisterRefresh(&item); // already registered: nothing happens
  EXPECT_EQ(runs, 2);
  UnregisterRefresh(&item);
  RunRefreshList();
  EXPECT_EQ(runs, 2);
  UnregisterRefresh(&item); // not registered: nothing happens
}

// Assigning to QVRes() runs the refresh list, so registered copies pick up the new text. Assigning
// to any other resource object runs nothing.
TEST_F(QVResGlobalTest, AssignToTheGlobalResourceRefreshesCopies) {
  std::string okCopy;
  TProcedureObject item([&okCopy] { okCopy = RS(RSOK); });
  RegisterRefresh(&item);
  EXPECT_EQ(okCopy, "OK");

  TQVLanguageResource changed;
  changed.SetText(RSOK, "Fine");
  QVRes().Assign(changed);
  EXPECT_EQ(okCopy, "Fine");

  TQVLanguageResource local; // assigning another object refreshes nothing
  local.Assign(TQVLanguageResource());
  EXPECT_EQ(okCopy, "Fine");
  UnregisterRefresh(&item);
}

// Items run in registration order. An item with no procedure, and a null pointer, can be
// registered without effect. The flag stays false during registration because each registration
// already runs its item once.
TEST_F(QVResGlobalTest, RefreshRunsInOrderAndSurvivesUnregisteringDuringARun) {
  std::vector<std::string> log;
  bool unregistering = false; // not while the items register
  TProcedureObject first, second, third;
  first.Proc = [&] {
    log.push_back("first");
    if (unregistering) UnregisterRefresh(&first); // itself: the next item must still run
  };
  second.Proc = [&] {
    log.push_back("second");
    if (unregistering) UnregisterRefresh(&third); // a later one: it must not run
  };
  third.Proc = [&] { log.push_back("third"); };
  TProcedureObject empty; // no procedure: running it does nothing
  RegisterRefresh(&first);
  RegisterRefresh(&second);
  RegisterRefresh(&third);
  RegisterRefresh(&empty);
  RegisterRefresh(nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third"}));
  log.clear();
  unregistering = true;

  // first unregisters itself and second still runs. second removes third before third's turn, so
  // third is skipped in this same pass.
  RunRefreshList();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));

  log.clear();
  // first and third are gone, so a pass runs only second.
  RunRefreshList(); // only second is left
  EXPECT_EQ(log, (std::vector<std::string>{"second"}));
  UnregisterRefresh(&second);
  UnregisterRefresh(&empty);
}

// An item registered during a pass runs once through its registration and not again in that pass.
TEST_F(QVResGlobalTest, RegisteringDuringARunRunsTheNewItemOnce) {
  int lateRuns = 0;
  TProcedureObject late([&lateRuns] { ++lateRuns; });
  bool registered = false;
  TProcedureObject registrar([&] {
    if (!registered) {
      registered = true;
      RegisterRefresh(&late);
    }
  });
  RegisterRefresh(&registrar); // registers late, which runs once by registration
  EXPECT_EQ(lateRuns, 1);
  UnregisterRefresh(&late);
  registered = false;

  // On this pass registrar re-registers late, which runs it once: the count goes from 1 to 2. On
  // the next pass registered is already true, so late runs only as a list member, and the count
  // goes from 2 to 3.
  RunRefreshList(); // registers late again during the pass
  EXPECT_EQ(lateRuns, 2);
  RunRefreshList();
  EXPECT_EQ(lateRuns, 3);
  UnregisterRefresh(&late);
  UnregisterRefresh(&registrar);
}

// replaced is removed before its turn, and replacement, registered in the same step, is run by its
// registration only.
TEST_F(QVResGlobalTest, ReplacingAnItemDuringARunRunsTheNewOneOnlyByRegistration) {
  int replacementRuns = 0;
  bool replacing = false;
  TProcedureObject replaced, replacement([&replacementRuns] { ++replacementRuns; });
  TProcedureObject swapper([&] {
    if (!replacing) return;
    replacing = false;
    UnregisterRefresh(&replaced);  // a later item leaves the pass...
    RegisterRefresh(&replacement); // ...and the newcomer takes its place in the list
  });
  RegisterRefresh(&swapper);
  RegisterRefresh(&replaced);
  replacing = true;

  RunRefreshList();
  EXPECT_EQ(replacementRuns, 1); // by its registration, not again by the pass
  UnregisterRefresh(&replacement);
  UnregisterRefresh(&swapper);
}

// Assigning to the global resource from inside a refresh run makes the list run again, so readers
// end up seeing the final text.
TEST_F(QVResGlobalTest, ChangingTextsDuringARunRunsTheListAgain) {
  std::vector<std::string> seen;
  TProcedureObject reader([&seen] { seen.push_back(RS(RSOK)); });
  bool changed = false;
  TProcedureObject changer([&changed] {
    if (changed) return;
    changed = true;
    TQVLanguageResource texts;
    texts.SetText(RSOK, "Fine");
    QVRes().Assign(texts);
  });
  RegisterRefresh(&reader);
  seen.clear();
  // Registration runs changer, and its Assign runs the list: reader records "Fine", and changer
  // returns because changed is now true.
  RegisterRefresh(&changer); // not inside a run: the Assign runs the list at once
  EXPECT_EQ(seen, (std::vector<std::string>{"Fine"}));

  changed = false;
  seen.clear();
  // The first pass records "OK" from reader, then changer sets "Fine". That Assign during the pass
  // triggers a second pass, in which reader records "Fine". The global text is left as "Fine" for
  // TearDown to restore.
  QVRes().Assign(TQVLanguageResource()); // reader sees "OK", changer sets "Fine": again
  EXPECT_EQ(seen, (std::vector<std::string>{"OK", "Fine"}));
  UnregisterRefresh(&changer);
  UnregisterRefresh(&reader);
}

} // namespace
