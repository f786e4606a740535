// The message dialog and screen helpers.
#include "foundation/qt/QVDialogs.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVHost.h"
#include "foundation/qt/QVQtConvert.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

namespace {

// Maps the dialog's icon code to a standard style pixmap; any code other than error, question or
// warning falls through to the information pixmap.
QStyle::StandardPixmap IconPixmap(int icon) {
  switch (icon) {
  case mtError:
    return QStyle::SP_MessageBoxCritical;
  case mtQuestion:
    return QStyle::SP_MessageBoxQuestion;
  case mtWarning:
    return QStyle::SP_MessageBoxWarning;
  default:
    return QStyle::SP_MessageBoxInformation;
  }
}

// Room kept for each title-bar button when the window title decides the width; two of them are
// added to the title's advance.
constexpr int kCaptionButtonWidth = 16;

} // namespace

// Places every child at absolute geometry, with no layout manager, then fixes the dialog's size.
// Margins and spacing scale with the message font's "M" width and line height, and button sizes
// scale with logical DPI over 96. For example, at 120 dpi the scale is 1.25, which gives a gap of
// 8, a button height of 31 and a minimum button width of 93.
TQVMessageForm::TQVMessageForm(const std::string &message, const std::string &caption, int icon,
                               const TQVMsgButtons &buttons, int defaultIndex, QWidget *parent)
    : QDialog(parent) {
  const QString title = AnsiToQString(caption.empty() ? ApplicationTitle() : caption);
  setWindowTitle(title);
  const QFont messageFont = QApplication::font("QMessageBox");
  const QFontMetrics fm(messageFont);
  const int mw = fm.horizontalAdvance(QLatin1Char('M'));
  const int mh = fm.height();
  const int hMargin = 8 * mw / 4;
  const int vMargin = 8 * mh / 8;
  const int hSpacing = 10 * mw / 4;
  const int vSpacing = 10 * mh / 8;
  const double scale = logicalDpiX() / 96.0;
  const int gap = static_cast<int>(7 * scale);
  const int buttonHeight = static_cast<int>(25 * scale);
  int buttonWidth = static_cast<int>(75 * scale);
  // Every button gets one width: the widest caption plus four gaps, and never less than the scaled
  // 75. This keeps the row uniform.
  for (const TQVMsgButton &b : buttons)
    buttonWidth = std::max(buttonWidth, fm.horizontalAdvance(AnsiToQString(b.Caption)) + 4 * gap);

  const QScreen *screen = QGuiApplication::primaryScreen();
  // Without a primary screen, a 1024x768 area is used both for the wrap width and for centring.
  const QRect screenRect = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const QString text = AnsiToQString(message);
  // The text wraps at half the available screen width, and the rectangle it measures sets both the
  // label's size and the text block's size.
  const QRect textRect =
      fm.boundingRect(QRect(0, 0, screenRect.width() / 2, 0), Qt::TextWordWrap, text);
  int blockWidth = textRect.width();
  int blockHeight = textRect.height();
  const bool hasIcon = icon != mtNone;
  // The 32-pixel icon sits left of the text, so the block is never lower than the icon.
  if (hasIcon) {
    blockWidth += hSpacing + 32;
    blockHeight = std::max(blockHeight, 32);
  }

  const int count = static_cast<int>(buttons.size());
  // Buttons plus the gaps between them; with no buttons, max keeps the gap count at zero and the
  // row width is 0.
  const int rowWidth = count * buttonWidth + std::max(0, count - 1) * gap;
  const QFontMetrics captionMetrics(QApplication::font("QMdiSubWindowTitleBar"));
  // The widest of two needs: the title plus two title-button allowances, or the text block or
  // button row plus both margins.
  const int clientWidth =
      std::max(captionMetrics.horizontalAdvance(title) + 2 * kCaptionButtonWidth,
               std::max(blockWidth, rowWidth) + 2 * hMargin);
  const int clientHeight = blockHeight + vSpacing + buttonHeight + 2 * vMargin;
  setFixedSize(clientWidth, clientHeight);

  int textLeft = hMargin;
  if (hasIcon) {
    auto *image = new QLabel(this);
    image->setObjectName("IconImage");
    image->setPixmap(style()->standardIcon(IconPixmap(icon)).pixmap(32, 32));
    image->setGeometry(hMargin, vMargin, 32, 32);
    textLeft += 32 + hSpacing;
  }
  auto *label = new QLabel(text, this);
  label->setObjectName("MessageLabel");
  label->setFont(messageFont);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  int labelTop = vMargin;
  // Text lower than the icon is centred on it. For example, text 16 high gets an extra (32 - 16) /
  // 2 = 8 above it.
  if (hasIcon && textRect.height() < 32) labelTop = vMargin + (32 - textRect.height()) / 2;
  label->setGeometry(textLeft, labelTop, textRect.width() + 1, textRect.height());
  // Geometry is first set left to right; in right-to-left layout the label and icon are then
  // mirrored across the client width.
  if (layoutDirection() == Qt::RightToLeft) {
    label->move(clientWidth - textLeft - label->width(), labelTop);
    if (auto *image = findChild<QLabel *>("IconImage"))
      image->move(clientWidth - hMargin - 32, vMargin);
  }

  // The row is centred horizontally and starts one vSpacing below the text block.
  int x = (clientWidth - rowWidth) / 2;
  const int y = blockHeight + vMargin + vSpacing;
  QWidget *previous = nullptr;
  std::vector<QPushButton *> made;
  for (int i = 0; i < count; ++i) {
    const TQVMsgButton &b = buttons[static_cast<std::size_t>(i)];
    auto *button = new QPushButton(AnsiToQString(b.Caption), this);
    button->setObjectName(QStringLiteral("Button%1").arg(i));
    button->setGeometry(x, y, buttonWidth, buttonHeight);
    // With auto-default off, focus moving between buttons does not move the default. Only the
    // button chosen below answers Enter.
    button->setAutoDefault(false);
    const int result = b.ModalResult;
    // A click stores the button's modal result and ends exec with it. Closing the dialog any other
    // way leaves result_ at mrCancel.
    connect(button, &QPushButton::clicked, this, [this, result] {
      result_ = result;
      done(result);
    });
    made.push_back(button);
    x += buttonWidth + gap;
  }
  // The default button comes first in tab order, then the others in row order.
  if (defaultIndex >= 0 && defaultIndex < count) {
    QPushButton *def = made[static_cast<std::size_t>(defaultIndex)];
    def->setDefault(true);
    def->setFocus();
    previous = def;
    for (int i = 0; i < count; ++i) {
      if (i == defaultIndex) continue;
      QWidget::setTabOrder(previous, made[static_cast<std::size_t>(i)]);
      previous = made[static_cast<std::size_t>(i)];
    }
  }
  // rect() already holds the fixed size set above, so the dialog is centred on the available
  // screen area.
  move(screenRect.center() - rect().center());
}

// Parents the form to the active window and runs it application-modal. Afterwards it hands
// activation back to that window and returns the stored modal result.
int ShowMessageForm(const std::string &message, const std::string &caption, int icon,
                    const TQVMsgButtons &buttons, int defaultIndex) {
  QWidget *active = QApplication::activeWindow();
  TQVMessageForm form(message, caption, icon, buttons, defaultIndex, active);
  form.setWindowModality(Qt::ApplicationModal);
  form.exec();
  if (active) active->activateWindow();
  return form.Result();
}

void InstallQtDialogs() {
  Host().MessageDialog = ShowMessageForm;
  // Qt's override cursors stack, so every true must be matched by a false to get the normal cursor
  // back.
  Host().WaitCursor = [](bool waiting) {
    if (waiting)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
}

// The icon comes from bits 4-7; any value other than 0x10 to 0x40 shows none. The button set comes
// from the low four bits, clamped to the last set. For example, 0x24 gives a question with Yes/No,
// and 0x0F gives Retry/Cancel.
int PlainMessageBox(const std::string &message, const std::string &caption, unsigned flags) {
  QMessageBox box;
  box.setWindowTitle(AnsiToQString(caption.empty() ? ApplicationTitle() : caption));
  box.setText(AnsiToQString(message));
  switch (flags & 0xF0) {
  case 0x10:
    box.setIcon(QMessageBox::Critical);
    break;
  case 0x20:
    box.setIcon(QMessageBox::Question);
    break;
  case 0x30:
    box.setIcon(QMessageBox::Warning);
    break;
  case 0x40:
    box.setIcon(QMessageBox::Information);
    break;
  default:
    break;
  }
  using B = QMessageBox::StandardButton;
  static const std::vector<std::vector<std::pair<B, int>>> sets = {
      {{B::Ok, 1}},
      {{B::Ok, 1}, {B::Cancel, 2}},
      {{B::Abort, 3}, {B::Retry, 4}, {B::Ignore, 5}},
      {{B::Yes, 6}, {B::No, 7}, {B::Cancel, 2}},
      {{B::Yes, 6}, {B::No, 7}},
      {{B::Retry, 4}, {B::Cancel, 2}},
  };
  const auto &set = sets[std::min<std::size_t>(flags & 0x0F, sets.size() - 1)];
  QMessageBox::StandardButtons all;
  for (const auto &[button, result] : set)
    all |= button;
  box.setStandardButtons(all);
  const int pressed = box.exec();
  // exec returns the pressed standard button, which is mapped back to its result. If it matches no
  // button in the set, 2 (Cancel) is returned.
  for (const auto &[button, result] : set)
    if (pressed == button) return result;
  return 2;
}

// Adapts the generic shortener by measuring each candidate string in the given font after
// converting it from Windows-1252.
std::string ShortenPathToWidth(const std::string &path, const QFontMetrics &metrics, int width) {
  return ShortenPathToWidth(
      path, [&](const std::string &s) { return metrics.horizontalAdvance(AnsiToQString(s)); },
      width);
}
