// TDefBMForm ("Internet Settings"): the web browser and the mail program the
// organizer opens links with. Each is a program file or none ("Automatic
// Settings": the desktop's handler). "Test" opens the maker's home page with
// the chosen browser, or starts a message to the maker with the chosen mail
// program, through the link opener. The choices are only the dialog's: the
// Options dialog takes them over on its OK.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class TPwLinkOpener;

// Asks for a program file (caption); "" when the user cancels.
using TAskProgramFile = std::function<std::string(const std::string &caption)>;

// The desktop's open dialog for a program: executable files first, all files
// as the other choice.
std::string ChooseProgramFile(QWidget *parent, const std::string &caption);

class TDefBMForm : public QDialog {
  Q_OBJECT
public:
  // links (may be null: the desktop's handlers) gives "Test" its starter and
  // address aliases; an empty ask is ChooseProgramFile.
  explicit TDefBMForm(const TPwLinkOpener *links, TAskProgramFile ask = {},
                      QWidget *parent = nullptr);

  // The choices shown; empty for "Automatic Settings".
  void SetChoices(const std::string &browser, const std::string &mail);
  const std::string &Browser() const { return browser_; }
  const std::string &Mail() const { return mail_; }

  void FindBrowser();
  void FindMail();
  void TestBrowser() const;
  void TestMail() const;

private:
  void ShowChoices();

  const TPwLinkOpener *links_;
  TAskProgramFile ask_;
  std::string browser_, mail_;
  QLabel *browserPath_, *mailPath_;
};
