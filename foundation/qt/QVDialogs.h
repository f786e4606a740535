// The program's message dialog and the other screen services of the
// foundation: plain message boxes, the wait cursor and path shortening.
#pragma once

#include "foundation/QVSysUtils.h"

#include <QDialog>
#include <string>

class QFontMetrics;

// The message dialog laid out from the message font's "M": icon "IconImage",
// label "MessageLabel", buttons "Button0", "Button1", ... in one centred row.
class TQVMessageForm : public QDialog {
  Q_OBJECT
public:
  TQVMessageForm(const std::string &message, const std::string &caption, int icon,
                 const TQVMsgButtons &buttons, int defaultIndex, QWidget *parent = nullptr);
  // The modal result of the button pressed; Cancel (2) when closed otherwise.
  int Result() const { return result_; }

private:
  int result_ = mrCancel;
};

// Routes the core's MessageDialog and wait cursor to the screen. Call once
// after the QApplication exists.
void InstallQtDialogs();

int ShowMessageForm(const std::string &message, const std::string &caption, int icon,
                    const TQVMsgButtons &buttons, int defaultIndex);

// The system's plain message box. flags: the button set in the low four bits
// (0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No,
// 5 Retry/Cancel) and an icon (0x10 error, 0x20 question, 0x30 warning,
// 0x40 information). Returns the pressed button's result (1 OK ... 7 No).
int PlainMessageBox(const std::string &message, const std::string &caption, unsigned flags);

std::string ShortenPathToWidth(const std::string &path, const QFontMetrics &metrics, int width);
