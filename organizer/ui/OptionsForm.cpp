// The Options dialog.
#include "organizer/ui/OptionsForm.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVRes.h"
#include "foundation/QVShell.h"
#include "foundation/QVStrings.h"
#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "organizer/core/Settings.h"
#include "organizer/core/SkinChoice.h"
#include "organizer/ui/sections/BookSection.h"
#include "skin/QVSkinFile.h"
#include "skin/qt/QVGraphics.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The text of the sample label, drawn in the default editor style so a chosen font can be seen
// before OK.
constexpr char kSampleText[] = "This is default text style";
// The preview shows the cover at half its size (the cover is 320 x 480).
constexpr QSize kPreviewSize(160, 240);

// The launcher's settings in the order of their rows.
constexpr std::string TPwSettings::*kLaunchSettings[] = {
    &TPwSettings::LaunchDial, &TPwSettings::LaunchCalc, &TPwSettings::LaunchPlay,
    &TPwSettings::LaunchExplore};
// Used to build the object names "LaunchDial", "BrowseDial" and so on. This array, kLaunchSettings
// and kLaunchCaptions all have four entries, matched by position; MakeQuickLaunch and Ok both loop
// over i from 0 to 3.
constexpr const char *kLaunchNames[] = {"Dial", "Calc", "Play", "Explore"};
constexpr const char *kLaunchCaptions[] = {
    "Dialer:", "Calculator:", "Media player:", "File manager:"};

// Returns the same pointer so that a widget can be made and named in one expression.
template <class T> T *Named(T *widget, const char *name) {
  widget->setObjectName(name);
  return widget;
}

// The sample shows the style with its colour.
void ShowStyle(QLabel &sample, const TQVFont &style) {
  // Font and colour are applied separately: the colour goes into the label's text role of its
  // palette.
  sample.setFont(SettingsFont(style));
  QPalette palette = sample.palette();
  palette.setColor(QPalette::WindowText, ToQColor(style.Color));
  sample.setPalette(palette);
}

// The cover of a skin file (its entry 0); a null image when it cannot be read.
QImage SkinCover(const std::string &path) {
  // Any failure, whether the file will not open, reading entry 0 fails or an exception is thrown,
  // gives a null image. Preview takes that as "leave the preview unchanged".
  try {
    TQVSkinFile skin;
    if (!skin.Open(path)) return {};
    TQVBitmap bitmap;
    bitmap.LoadFromBytes(skin.ReadEntry(0));
    return bitmap.Image;
  } catch (const std::exception &) {
    return {};
  }
}

// The hourglass while OK applies, restored whatever happens.
class TWaitCursor {
public:
  // Pushes the wait cursor here and pops it in the destructor, so an exception leaving Ok's block
  // still restores the cursor. Copying is deleted so each push has exactly one pop.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor &) = delete;
  TWaitCursor &operator=(const TWaitCursor &) = delete;
};

// Every optional action goes through here; an empty one is skipped.
void Run(const std::function<void()> &command) {
  if (command) command();
}

} // namespace

TOptionsForm::TOptionsForm(TOptionsActions actions, QWidget *parent)
    : QDialog(parent), actions_(std::move(actions)), settings_(*actions_.Settings) {
  setObjectName("OptionsForm");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Options"));
  // Made once and parented to the dialog, then reused for every "Internet Settings" press. It
  // starts with the saved browser and mail choices.
  defBM_ = new TDefBMForm(actions_.Links, actions_.AskProgramFile, this);
  defBM_->SetChoices(settings_.DefaultBrowser, settings_.DefaultMail);

  auto *layout = new QVBoxLayout(this);
  pages_ = Named(new QTabWidget(this), "Pages");
  pages_->addTab(MakePreferences(), QStringLiteral("Preferences"));
  pages_->addTab(MakeDesign(), QStringLiteral("Design"));
  pages_->addTab(MakeDiary(), QStringLiteral("Diary"));
  pages_->addTab(MakeQuickLaunch(), QStringLiteral("Quick Launch"));
  pages_->setCurrentIndex(0);
  layout->addWidget(pages_);
  auto *buttons = new QDialogButtonBox(this);
  buttons->addButton(AnsiToQString(RS(RSOK)), QDialogButtonBox::AcceptRole)->setObjectName("OK");
  buttons->addButton(AnsiToQString(RS(RSCancel)), QDialogButtonBox::RejectRole)
      ->setObjectName("Cancel");
  layout->addWidget(buttons);
  // Only Ok writes the settings; Cancel rejects with nothing stored. A skin deleted with the
  // Delete key is gone from disk at once, though, and Cancel does not bring it back.
  connect(buttons, &QDialogButtonBox::accepted, this, GuardSlot([this] { Ok(); }));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The program comes back (from the skin generator, say): its new skins show.
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          GuardSlot([this](Qt::ApplicationState state) {
            // The list is rebuilt each time the program becomes active again. ReadSkins reselects
            // the row of settings_.Skin, so a row chosen but not yet applied is lost.
            if (state == Qt::ApplicationActive) ReadSkins();
          }));
  // This must come after the pages are built, because it fills skins_ and preview_, which
  // MakeDesign creates.
  ReadSkins();
  resize(460, 400);
}

TOptionsForm::~TOptionsForm() = default;

QWidget *TOptionsForm::MakePreferences() {
  auto *page = new QWidget;
  auto *layout = new QVBoxLayout(page);
  auto *styleBox = new QGroupBox(page);
  auto *styleLayout = new QHBoxLayout(styleBox);
  sample_ = Named(new QLabel(QString::fromLatin1(kSampleText), styleBox), "Sample");
  sample_->setMinimumHeight(40);
  ShowStyle(*sample_, settings_.REFont);
  auto *changeStyle =
      Named(new QPushButton(QStringLiteral("Change Default Style"), styleBox), "ChangeStyle");
  styleLayout->addWidget(sample_, 1);
  styleLayout->addWidget(changeStyle);
  layout->addWidget(styleBox);
  // Each box starts from its setting. Ok later compares the box with that same setting to decide
  // whether to run the matching toggle.
  const auto check = [&](const char *name, const QString &text, bool on) {
    auto *box = Named(new QCheckBox(text, page), name);
    box->setChecked(on);
    layout->addWidget(box);
    return box;
  };
  showHints_ = check("ShowHints", QStringLiteral("Show Hints"), settings_.ShowHint);
  startup_ = check("RunAtStartup", QStringLiteral("Run at Startup"), settings_.AutoRun);
  hours24_ = check("Hours24", QStringLiteral("24 Hour Clock Display"), settings_.Hours24);
  deleteConfirmation_ = check("DeleteConfirmation", QStringLiteral("Delete Confirmation"),
                              settings_.DeleteConfirmation);
  // Named as the editors' menu names its command.
  wordWrap_ = check("WordWrap", QStringLiteral("Word Wrap"), settings_.WordWrap);
  layout->addStretch();
  auto *internet =
      Named(new QPushButton(AnsiToQString(RS(RSInternetSettings)), page), "InternetSettingsButton");
  auto *row = new QHBoxLayout;
  row->addWidget(internet);
  row->addStretch();
  layout->addLayout(row);
  connect(changeStyle, &QPushButton::clicked, this, GuardSlot([this] { ChangeDefaultStyle(); }));
  connect(internet, &QPushButton::clicked, this, GuardSlot([this] { ShowInternetSettings(); }));
  return page;
}

QWidget *TOptionsForm::MakeDesign() {
  auto *page = new QWidget;
  auto *layout = new QGridLayout(page);
  skins_ = Named(new QListWidget(page), "SkinList");
  // Lets eventFilter catch the Delete key on the list.
  skins_->installEventFilter(this);
  preview_ = Named(new QLabel(page), "SkinPreview");
  preview_->setFixedSize(kPreviewSize);
  preview_->setFrameShape(QFrame::StyledPanel);
  preview_->setAlignment(Qt::AlignCenter);
  auto *generate =
      Named(new QPushButton(QStringLiteral("Generate New Skin"), page), "GenerateSkin");
  auto *download =
      Named(new QPushButton(QStringLiteral("Download New Skin"), page), "DownloadSkin");
  layout->addWidget(skins_, 0, 0);
  layout->addWidget(preview_, 0, 1);
  auto *row = new QHBoxLayout;
  row->addWidget(generate);
  row->addWidget(download);
  row->addStretch();
  layout->addLayout(row, 1, 0, 1, 2);
  // ReadSkins, SelectSkin and DeleteChosenSkin block this signal while they change rows and call
  // Preview themselves, so each change previews once.
  connect(skins_, &QListWidget::currentRowChanged, this,
          GuardSlot([this](int chosen) { Preview(chosen); }));
  connect(generate, &QPushButton::clicked, this,
          GuardSlot([this] { Run(actions_.RunSkinGenerator); }));
  connect(download, &QPushButton::clicked, this,
          GuardSlot([this] { Run(actions_.StartDownloadAssistant); }));
  return page;
}

QWidget *TOptionsForm::MakeDiary() {
  auto *page = new QWidget;
  auto *layout = new QVBoxLayout(page);
  auto *dayRow = new QHBoxLayout;
  dayRow->addWidget(new QLabel(QStringLiteral("First Day of The Week"), page));
  firstDay_ = Named(new QComboBox(page), "FirstDay");
  firstDay_->addItems({"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday",
                       "System default"});
  // Indexes 0 to 6 are the weekdays and 7 is "System default". A stored value outside 0..7, such
  // as -1 or 9, shows as 7, and Ok then saves it back as 7.
  firstDay_->setCurrentIndex(settings_.FirstDay >= 0 && settings_.FirstDay <= 7 ? settings_.FirstDay
                                                                                : 7);
  dayRow->addWidget(firstDay_);
  dayRow->addStretch();
  layout->addLayout(dayRow);
  weekNumbers_ = Named(new QCheckBox(QStringLiteral("Show Week Numbers"), page), "WeekNumbers");
  weekNumbers_->setChecked(settings_.WeekNumbers);
  layout->addWidget(weekNumbers_);
  auto *order = new QGroupBox(QStringLiteral("Entries Sort Order"), page);
  auto *orderLayout = new QVBoxLayout(order);
  ascending_ = Named(new QRadioButton(QStringLiteral("Ascending"), order), "Ascending");
  descending_ = Named(new QRadioButton(QStringLiteral("Descending"), order), "Descending");
  (settings_.DiarySortAsc ? ascending_ : descending_)->setChecked(true);
  orderLayout->addWidget(ascending_);
  orderLayout->addWidget(descending_);
  layout->addWidget(order);
  layout->addStretch();
  return page;
}

QWidget *TOptionsForm::MakeQuickLaunch() {
  auto *page = new QWidget;
  auto *layout = new QGridLayout(page);
  for (int i = 0; i < 4; ++i) {
    layout->addWidget(new QLabel(QString::fromLatin1(kLaunchCaptions[i]), page), i, 0);
    launch_[i] = new QLineEdit(AnsiToQString(settings_.*kLaunchSettings[i]), page);
    launch_[i]->setObjectName(QStringLiteral("Launch") + QString::fromLatin1(kLaunchNames[i]));
    layout->addWidget(launch_[i], i, 1);
    auto *browse = new QPushButton(QStringLiteral("Browse"), page);
    browse->setObjectName(QStringLiteral("Browse") + QString::fromLatin1(kLaunchNames[i]));
    layout->addWidget(browse, i, 2);
    // i is captured by value, so each "Browse" button fills its own row's edit.
    connect(browse, &QPushButton::clicked, this, GuardSlot([this, i] {
              const std::string caption = "Browse";
              // AskProgramFile, when set, replaces the standard file chooser. An empty answer
              // leaves the edit as it was.
              const std::string chosen = actions_.AskProgramFile ? actions_.AskProgramFile(caption)
                                                                 : ChooseProgramFile(this, caption);
              if (!chosen.empty()) launch_[i]->setText(AnsiToQString(chosen));
            }));
  }
  auto *note =
      new QLabel(QStringLiteral("This link (Download Assistant) cannot be reassigned."), page);
  note->setWordWrap(true);
  layout->addWidget(note, 4, 0, 1, 3);
  // Rows 0 to 3 are the launchers and row 4 holds the note; the stretch on row 5 keeps them at the
  // top.
  layout->setRowStretch(5, 1);
  layout->setColumnStretch(1, 1);
  return page;
}

// Only the sample changes here. REFont takes the sample's font in Ok, so Cancel discards the
// choice. AskFont, when set, replaces QFontDialog and reports whether a font was chosen.
void TOptionsForm::ChangeDefaultStyle() {
  QFont font = sample_->font();
  bool chosen = false;
  if (actions_.AskFont) {
    chosen = actions_.AskFont(font);
  } else {
    font = QFontDialog::getFont(&chosen, font, this);
  }
  if (chosen) sample_->setFont(font);
}

void TOptionsForm::ShowInternetSettings() {
  // A cancelled dialog is reset to the saved choices, because Ok reads Browser() and Mail() from
  // it whatever happened. Accepted choices stay in it until Ok.
  if (defBM_->exec() != QDialog::Accepted)
    defBM_->SetChoices(settings_.DefaultBrowser, settings_.DefaultMail);
}

// ---- the skins ----------------------------------------------------------------

void TOptionsForm::ReadSkins() {
  // Signals stay off while the list is rebuilt, so Preview does not run once per added row. If no
  // name matches settings_.Skin, current stays -1: no row is selected and the preview keeps its
  // image. If several names match, the last one wins.
  const QSignalBlocker quiet(skins_);
  skins_->clear();
  int current = -1;
  for (const std::string &name : FindSkinFiles(actions_.ProgramDir)) {
    if (AnsiSameText(name, settings_.Skin)) current = skins_->count();
    skins_->addItem(AnsiToQString(name));
  }
  SelectSkin(current);
}

void TOptionsForm::SelectSkin(int row) {
  {
    const QSignalBlocker quiet(skins_);
    // The row is set with signals blocked, then previewed once. A row of -1 clears the selection.
    skins_->setCurrentRow(row);
  }
  Preview(row);
}

std::string TOptionsForm::ChosenSkin() const {
  const QListWidgetItem *item = skins_->currentItem();
  // Empty when no row is current, which ApplySkin and DeleteChosenSkin take as "nothing chosen".
  return item ? QStringToAnsi(item->text()) : std::string();
}

// A skin that cannot be read leaves the preview as it was.
void TOptionsForm::Preview(int row) {
  // Also covers the -1 that ReadSkins and DeleteChosenSkin can pass.
  if (row < 0 || row >= skins_->count()) return;
  // The name is appended to ProgramDir with no separator added, the same way ApplySkin builds its
  // message path.
  const QImage cover = SkinCover(actions_.ProgramDir + QStringToAnsi(skins_->item(row)->text()));
  if (cover.isNull()) return;
  // Fitted inside 160 x 240 with its shape kept: a 320 x 480 cover becomes exactly 160 x 240.
  preview_->setPixmap(QPixmap::fromImage(
      cover.scaled(kPreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TOptionsForm::DeleteChosenSkin() {
  const int row = skins_->currentRow();
  const std::string name = ChosenSkin();
  if (name.empty()) return;
  // SkinDeletion refuses the default skin and the skin in use. "In use" means settings_.Skin, the
  // applied skin, not the highlighted row.
  switch (SkinDeletion(name, settings_.Skin)) {
  case TPwSkinDeletion::DefaultSkin:
    MessageDialog("You cannot delete default Penwick skin!", "", mtWarning,
                  MsgButtons(TQVButtonSet::OK), 0);
    return;
  case TPwSkinDeletion::SkinInUse:
    MessageDialog("You cannot delete Penwick skin that is currently in use!", "", mtWarning,
                  MsgButtons(TQVButtonSet::OK), 0);
    return;
  case TPwSkinDeletion::Allowed:
    break;
  }
  if (MessageDialog("Are you sure you want to delete selected skin?", "", mtQuestion,
                    MsgButtons(TQVButtonSet::YesNo), 1) != mrYes)
    return;
  // Only a Yes answer reaches the file deletion. A failed deletion keeps the row in the list.
  if (!DeleteSkinFile(actions_.ProgramDir, name)) {
    MessageDialog("Unable to delete " + name, "", mtError, MsgButtons(TQVButtonSet::OK), 0);
    return;
  }
  {
    const QSignalBlocker quiet(skins_);
    // takeItem hands the item over, so it is deleted here. Example: with three rows, deleting row
    // 2 leaves two rows and min(2, 1) selects row 1. Deleting the only row gives min(0, -1) = -1,
    // so no row is selected.
    delete skins_->takeItem(row);
  }
  SelectSkin(std::min(row, skins_->count() - 1));
}

bool TOptionsForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == skins_ && event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    // Only a plain Delete counts; with any modifier the key passes on. Returning true keeps the
    // list from handling it.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
      Guarded([this] { DeleteChosenSkin(); });
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// ---- OK -------------------------------------------------------------------------

void TOptionsForm::Ok() {
  {
    const TWaitCursor wait;
    // The sample's font goes into REFont before the book is first updated.
    TakeFont(settings_.REFont, sample_->font());
    // The book is updated twice: here with the new font and the old diary settings, and again
    // below once the diary fields are stored.
    Run(actions_.ApplyToBook);
    // These four settings are never assigned in Ok; they change only through their commands, which
    // run only on a difference. Example: WordWrap is true and the box is unchecked, so
    // ToggleWordWrap runs once; if the box is checked, nothing runs.
    const auto follow = [](QCheckBox *box, bool setting, const std::function<void()> &command) {
      if (box->isChecked() != setting) Run(command);
    };
    follow(showHints_, settings_.ShowHint, actions_.ToggleShowHint);
    follow(startup_, settings_.AutoRun, actions_.ToggleStartup);
    follow(wordWrap_, settings_.WordWrap, actions_.ToggleWordWrap);
    follow(hours24_, settings_.Hours24, actions_.Toggle24Hours);
    for (int i = 0; i < 4; ++i)
      settings_.*kLaunchSettings[i] = QStringToAnsi(launch_[i]->text().trimmed());
    // Runs after the launcher paths are stored.
    Run(actions_.ApplyLogo);
    settings_.DeleteConfirmation = deleteConfirmation_->isChecked();
    settings_.WeekNumbers = weekNumbers_->isChecked();
    settings_.FirstDay = firstDay_->currentIndex();
    settings_.DiarySortAsc = ascending_->isChecked();
    Run(actions_.ApplyToBook);
    settings_.DefaultBrowser = defBM_->Browser();
    settings_.DefaultMail = defBM_->Mail();
    // The chosen browser and mail programs take effect at once, before the skin is tried.
    SetBrowserProgram(settings_.DefaultBrowser);
    SetMailProgram(settings_.DefaultMail);
    // The skin is tried before WriteAll, so a skin that loads is saved along with the rest.
    ApplySkin();
    settings_.WriteAll();
  }
  // Reached only after the block ends, so the wait cursor is already restored.
  accept();
}

// The book's part first, then the clock window's; "Skin" changes only when
// both loaded. A book that loaded shows the new skin even when the clock
// window's part failed, until it is made again.
void TOptionsForm::ApplySkin() {
  const std::string chosen = ChosenSkin();
  // The check is an exact comparison with ==. Choosing the applied skin, or no row at all, changes
  // nothing.
  if (chosen.empty() || chosen == settings_.Skin) return;
  // A missing loader counts as a success.
  const auto load = [&chosen](const std::function<bool(const std::string &)> &part) {
    return !part || part(chosen);
  };
  // && stops at the first failure, so the clock window's part is tried only after the book's part
  // loaded. Skin and SkinChanged follow only if both loaded.
  if (load(actions_.LoadBookSkin) && load(actions_.LoadClockSkin)) {
    settings_.Skin = chosen;
    Run(actions_.SkinChanged);
    return;
  }
  // On failure settings_.Skin keeps its old name. Ok still goes on to write every other setting.
  MessageDialog(Format(RS(RSInvalidSkinVersion), {actions_.ProgramDir + chosen}), "", mtError,
                MsgButtons(TQVButtonSet::OK), 0);
}
