// The password dialogs: the entry dialog's layout, the change dialog's
// agreement check and the choice it returns.
#include "organizer/ui/PasswordDlg.h"

#include "testsupport/QtTestApp.h"
#include "testsupport/WidgetSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The geometry checks pin the fixed layout in pixels. Return in the password edit triggers the
// default OK button, which accepts the dialog.
TEST(PasswordDlg, AsksInOneMaskedEdit) {
  TPasswordDlg dialog;
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Password Dialog");
  EXPECT_EQ(dialog.Prompt()->text().toStdString(), "Enter password:");
  EXPECT_EQ(dialog.Password()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.Password()->geometry(), QRect(8, 27, 156, 21));
  EXPECT_EQ(dialog.OKBtn()->geometry(), QRect(9, 59, 75, 25));
  EXPECT_EQ(dialog.CancelBtn()->geometry(), QRect(89, 59, 75, 25));
  EXPECT_TRUE(dialog.OKBtn()->isDefault());
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  dialog.show();
  QTest::keyClicks(dialog.Password(), "sesame");
  EXPECT_TRUE(WriteScreenshot(dialog, "password-dialog"));
  QTest::keyClick(dialog.Password(), Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Password()->text().toStdString(), "sesame");
}

TEST(ChangePasswordDlg, TheNewPasswordsMustAgree) {
  // A current password exists, so the change dialog shows a Current field.
  TPasswordChoice given;
  given.HasPassword = true;
  given.CheckOnlyAtStartup = false;
  TChangePasswordDlg dialog(given);
  dialog.show();
  ASSERT_NE(dialog.Current(), nullptr);
  QTest::keyClicks(dialog.Current(), "old");
  // Typed as a keyboard layout with these letters would (QTest types ASCII only).
  dialog.NewPassword()->setText(QStringLiteral("Grüße 1"));
  dialog.Verify()->setText(QStringLiteral("Grüße 2"));
  // Different new passwords keep the dialog open, report the mismatch and empty Verify. Matching
  // ones then accept it.
  dialog.OKBtn()->click();
  EXPECT_TRUE(dialog.isVisible()) << "closed with passwords that differ";
  EXPECT_EQ(dialog.Problem()->text().toStdString(), "New passwords don't match!");
  EXPECT_TRUE(dialog.Verify()->text().isEmpty());
  EXPECT_TRUE(WriteScreenshot(dialog, "change-password-dialog"));

  dialog.Verify()->setText(QStringLiteral("Grüße 1"));
  dialog.ReadableByOlderCopies()->setChecked(true);
  dialog.OKBtn()->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Choice carries the typed passwords and the two box states; CheckOnlyAtStartup stays false as
  // given.
  const TPasswordChoice choice = dialog.Choice();
  EXPECT_EQ(choice.Current, "old");
  EXPECT_EQ(choice.New, "Grüße 1"); // UTF-8
  EXPECT_FALSE(choice.CheckOnlyAtStartup);
  EXPECT_TRUE(choice.ReadableByOlderCopies);
}

TEST(ChangePasswordDlg, NoCurrentPasswordToAskWhenThereIsNone) {
  // A default TPasswordChoice has no password, so there is no Current field; the boxes start with
  // the startup-only check on and older-copy readability off.
  TChangePasswordDlg dialog(TPasswordChoice{});
  EXPECT_EQ(dialog.Current(), nullptr);
  EXPECT_TRUE(dialog.CheckOnlyAtStartup()->isChecked());
  EXPECT_FALSE(dialog.ReadableByOlderCopies()->isChecked()) << "the strong cipher by default";
  EXPECT_EQ(dialog.CheckOnlyAtStartup()->text().toStdString(), "Check password only at startup");
}

} // namespace
