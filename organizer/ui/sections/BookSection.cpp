// What the sections share.
#include "organizer/ui/sections/BookSection.h"

#include "foundation/QVFiles.h"
#include "foundation/QVStream.h"
#include "foundation/qt/QVQtConvert.h"
#include "notebook/NbCrypt.h"
#include "notebook/NbPassword.h"
#include "notebook/qt/NbModule.h"
#include "organizer/core/Settings.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVGraphics.h"

#include <QCalendarWidget>
#include <QFont>

TBookSection::~TBookSection() = default;

// Style is a bit set, and each flag sets one Qt attribute. A size of 0 or below gives 10 points:
// Size -3 becomes 10.
QFont SettingsFont(const TQVFont &f) {
  QFont font(AnsiToQString(f.Name));
  font.setPointSize(f.Size > 0 ? f.Size : 10);
  font.setBold(f.Style & fsBold);
  font.setItalic(f.Style & fsItalic);
  font.setUnderline(f.Style & fsUnderline);
  font.setStrikeOut(f.Style & fsStrikeOut);
  return font;
}

void TakeFont(TQVFont &style, const QFont &font) {
  style.Name = QStringToAnsi(font.family());
  // A font sized in pixels reports pointSize -1, so the stored size is kept rather than
  // overwritten.
  if (font.pointSize() > 0) style.Size = font.pointSize();
  // Style is rebuilt from the four attributes alone, so any other bit it held is cleared.
  style.Style = (font.bold() ? fsBold : 0u) | (font.italic() ? fsItalic : 0u) |
                (font.underline() ? fsUnderline : 0u) | (font.strikeOut() ? fsStrikeOut : 0u);
}

QFont ApplyEditorFont(TQVRichEditOLE &editor, const TPwSettings &settings) {
  const TQVFont &f = settings.REFont;
  const QFont font = SettingsFont(f);
  // The document's default font covers empty and new text, while the current font covers what is
  // typed at the cursor.
  editor.document()->setDefaultFont(font);
  editor.setCurrentFont(font);
  editor.setTextColor(ToQColor(f.Color));
  return font;
}

void ColourCalendarTitle(QCalendarWidget &calendar, const QColor &color) {
  // The bar is found by Qt's internal object name. When no child has that name, or the colour is
  // invalid, nothing changes.
  auto *bar = calendar.findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"));
  if (!bar || !color.isValid()) return;
  // Styles paint the bar with the window or the highlight role.
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Window, color);
  palette.setColor(QPalette::Highlight, color);
  bar->setPalette(palette);
  // Without auto-fill the widget does not paint its Window role, and the colour would not show.
  bar->setAutoFillBackground(true);
}

void ApplyWordWrap(TQVRichEditOLE &editor, bool on) {
  editor.SetWordWrap(on);
  editor.setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void SyncWithDataFile(TNbModule &module, const TSectionContext &context, const std::string &path) {
  // An empty path, as for help, or a module that never loaded has nothing to merge with.
  if (path.empty() || !module.Loaded()) return;
  UseDataPassword(module, context);
  // The password is set again before each read, since it may have changed. A decryption, stream or
  // file error ends the sync quietly and leaves the module as it was.
  try {
    module.SyncWithFile(path);
  } catch (const ENbDataCrypt &) {
  } catch (const EStreamError &) {
  } catch (const EQVFileError &) {
  }
}

void UseDataPassword(TNbModule &module, const TSectionContext &context) {
  TNbDataList &list = module.DataList();
  // With no data password the list gets an empty password and the Legacy cipher.
  list.Password = context.DataPassword ? context.DataPassword->Text : std::string();
  list.Cipher = context.DataPassword ? context.DataPassword->Cipher : TNbCipher::Legacy;
}
