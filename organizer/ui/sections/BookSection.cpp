// What the sections share.
#include "organizer/ui/sections/BookSection.h"

#include "foundation/qt/QVQtConvert.h"
#include "notebook/NbPassword.h"
#include "notebook/qt/NbModule.h"
#include "organizer/core/Settings.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVGraphics.h"

#include <QFont>

TBookSection::~TBookSection() = default;

QFont ApplyEditorFont(TQVRichEditOLE &editor, const TPwSettings &settings) {
  const TQVFont &f = settings.REFont;
  QFont font(AnsiToQString(f.Name));
  font.setPointSize(f.Size > 0 ? f.Size : 10);
  font.setBold(f.Style & fsBold);
  font.setItalic(f.Style & fsItalic);
  font.setUnderline(f.Style & fsUnderline);
  font.setStrikeOut(f.Style & fsStrikeOut);
  editor.document()->setDefaultFont(font);
  editor.setCurrentFont(font);
  editor.setTextColor(ToQColor(f.Color));
  return font;
}

void ApplyWordWrap(TQVRichEditOLE &editor, bool on) {
  editor.SetWordWrap(on);
  editor.setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void UseDataPassword(TNbModule &module, const TSectionContext &context) {
  TNbDataList &list = module.DataList();
  list.Password = context.DataPassword ? context.DataPassword->Text : std::string();
  list.Cipher = context.DataPassword ? context.DataPassword->Cipher : TNbCipher::Legacy;
}
