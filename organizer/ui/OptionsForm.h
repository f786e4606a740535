// TOptionsForm ("Options"): the settings a user changes, on four pages:
// "Preferences" (the default text style, hints, start at login, 24-hour
// clocks, the deletion question, word wrap, the Internet Settings),
// "Design" (the skins of the program directory with a preview of each cover,
// the skin generator and the Download Assistant), "Diary" (first day of the
// week, week numbers, the order of entries) and "Quick Launch" (the
// launcher's four programs).
//
// Nothing changes until OK. OK applies, in this order: the default style; the
// check boxes that differ from their settings, each through the command the
// menus use; the launcher's programs; the logo plate; the deletion question;
// the diary's choices; the browser and mail program; then a skin chosen in the
// list, loaded into the book and the clock window (when either fails the
// error names the file and "Skin" keeps its old value); then every setting is
// written. Cancel applies nothing, the Internet Settings' choices included.
//
// The skin list: the Delete key deletes the chosen skin after a question,
// except the default skin and the skin in use. The list is read again when
// the program becomes active again while the dialog shows (a skin generator
// may have written a new skin meanwhile).
#pragma once

#include "organizer/ui/DefBMForm.h"

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QFont;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabWidget;
class TPwLinkOpener;
class TPwSettings;

// What the dialog changes beyond the settings: the program's commands and
// windows. An empty function does nothing (a command) or succeeds (a load).
struct TOptionsActions {
  TPwSettings *Settings = nullptr; // required
  std::string ProgramDir;          // the skins; ends in "/"
  const TPwLinkOpener *Links = nullptr;
  // The menus' commands; each flips its own setting.
  std::function<void()> ToggleShowHint, ToggleStartup, ToggleWordWrap, Toggle24Hours;
  // The settings' default style, deletion question and diary choices given to
  // the book's sections again.
  std::function<void()> ApplyToBook;
  // "ShowLogo" given to the cover's logo plate again.
  std::function<void()> ApplyLogo;
  // Loads the book's and the clock window's part of a skin file.
  std::function<bool(const std::string &skinFile)> LoadBookSkin, LoadClockSkin;
  // A new skin is in use: its colours applied, every skinned control painted.
  std::function<void()> SkinChanged;
  std::function<void()> RunSkinGenerator, StartDownloadAssistant;
  // Empty: ChooseProgramFile.
  TAskProgramFile AskProgramFile;
  // Asks for a font starting from font; false on Cancel. Empty: Qt's dialog.
  std::function<bool(QFont &font)> AskFont;
};

class TOptionsForm : public QDialog {
  Q_OBJECT
public:
  explicit TOptionsForm(TOptionsActions actions, QWidget *parent = nullptr);
  ~TOptionsForm() override;

  TDefBMForm *InternetSettings() const { return defBM_; }
  // What the buttons do.
  void ChangeDefaultStyle();
  void ShowInternetSettings();
  void Ok();
  // Reads the skin list again, selects the skin in use and previews it.
  void ReadSkins();
  // The Delete key on the skin list.
  void DeleteChosenSkin();
  // The skin chosen in the list, "" for none.
  std::string ChosenSkin() const;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QWidget *MakePreferences();
  QWidget *MakeDesign();
  QWidget *MakeDiary();
  QWidget *MakeQuickLaunch();
  void Preview(int row);
  void SelectSkin(int row);
  void ApplySkin();

  TOptionsActions actions_;
  TPwSettings &settings_;
  TDefBMForm *defBM_;
  QTabWidget *pages_;
  QLabel *sample_;
  QCheckBox *showHints_, *startup_, *hours24_, *deleteConfirmation_, *wordWrap_;
  QListWidget *skins_;
  QLabel *preview_;
  QComboBox *firstDay_;
  QCheckBox *weekNumbers_;
  QRadioButton *ascending_, *descending_;
  QLineEdit *launch_[4];
};
