// The message dialog under the offscreen platform: layout rules, default and
// cancel buttons, the result of a click.
#include "foundation/qt/QVDialogs.h"

#include "foundation/QVHost.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "testsupport/QtTestApp.h"

namespace {

// The margins are worked out with the constructor's own formulas, so the geometry is checked
// against the font rather than against fixed pixels.
TEST(QVDialogs, LayoutFollowsTheMessageFont) {
  const TQVMsgButtons &buttons = MsgButtons(TQVButtonSet::YesNoCancel);
  TQVMessageForm form("Save changes?", "Penwick", mtQuestion, buttons, 1);
  const QFontMetrics fm(QApplication::font("QMessageBox"));
  const int hMargin = 8 * fm.horizontalAdvance('M') / 4;
  const int vMargin = 8 * fm.height() / 8;

  auto *icon = form.findChild<QLabel *>("IconImage");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->geometry(), QRect(hMargin, vMargin, 32, 32));
  auto *label = form.findChild<QLabel *>("MessageLabel");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Save changes?");
  // The text starts to the right of the icon, past hSpacing.
  EXPECT_GT(label->x(), icon->geometry().right());
  // A one-line message is centred on the icon's height.
  EXPECT_NEAR(label->geometry().center().y(), icon->geometry().center().y(), 1);

  QPushButton *b[3];
  for (int i = 0; i < 3; ++i) {
    b[i] = form.findChild<QPushButton *>(QStringLiteral("Button%1").arg(i));
    ASSERT_NE(b[i], nullptr);
    // All three buttons share one width and one top; 75 is the unscaled minimum width.
    EXPECT_EQ(b[i]->width(), b[0]->width()); // all as wide as the widest
    EXPECT_EQ(b[i]->y(), b[0]->y());
    EXPECT_GE(b[i]->width(), 75);
  }
  EXPECT_EQ(b[0]->text(), "Yes");
  EXPECT_TRUE(b[1]->isDefault());
  EXPECT_FALSE(b[0]->isDefault());
  // The row is centred.
  EXPECT_NEAR(b[0]->x(), form.width() - b[2]->geometry().right() - 1, 1);
  // Nothing lies below the button row except the bottom margin.
  EXPECT_EQ(form.height(), b[0]->geometry().bottom() + 1 + vMargin);
}

TEST(QVDialogs, WideCaptionsWidenAllButtons) {
  const TQVMsgButtons &buttons = MsgButtons(TQVButtonSet::CheckNewerSkip);
  TQVMessageForm form("A newer version may exist.", "", mtNone, buttons, 0);
  EXPECT_EQ(form.findChild<QLabel *>("IconImage"), nullptr);
  auto *first = form.findChild<QPushButton *>("Button0");
  auto *second = form.findChild<QPushButton *>("Button1");
  const QFontMetrics fm(QApplication::font("QMessageBox"));
  // The long caption widens the first button, and the second is widened to match it.
  EXPECT_GE(first->width(), fm.horizontalAdvance("Check for Newer Version"));
  EXPECT_EQ(first->width(), second->width());
}

TEST(QVDialogs, ClickReturnsModalResult) {
  InstallQtDialogs();
  // The zero timer fires inside the dialog's exec loop, finds the first button among the top-level
  // widgets and clicks it.
  QTimer::singleShot(0, [] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *button = w->findChild<QPushButton *>("Button0")) button->click();
  });
  EXPECT_EQ(MessageDialog("Cannot save x.", "", mtError, MsgButtons(TQVButtonSet::RetryCancel), 0),
            mrRetry);
  // reject() closes the dialog without any button, so the stored result stays Cancel.
  QTimer::singleShot(0, [] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *form = qobject_cast<QDialog *>(w)) form->reject();
  });
  EXPECT_EQ(MessageDialog("Closed.", "", mtNone, MsgButtons(TQVButtonSet::YesNoCancel), 0),
            mrCancel);
  // Clears the hook installed above so that later tests run without the real dialog.
  Host().MessageDialog = nullptr;
}

TEST(QVDialogs, ShortenPathMeasuresWithFont) {
  const QFontMetrics fm(QApplication::font());
  const std::string path = "/usr/share/applications/penwick/pictures/cover.jpg";
  const int width = fm.horizontalAdvance("/.../pictures/cover.jpg") + 1;
  // The width just fits the shortened form. At width 1 only the file name is left.
  EXPECT_EQ(ShortenPathToWidth(path, fm, width), "/.../pictures/cover.jpg");
  EXPECT_EQ(ShortenPathToWidth(path, fm, 1), "cover.jpg");
}

} // namespace
