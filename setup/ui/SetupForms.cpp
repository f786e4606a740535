// The installer's windows.
#include "setup/ui/SetupForms.h"

#include "foundation/QVStream.h"
#include "foundation/qt/QVDialogs.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "richedit/qt/QVRichEdit.h"
#include "skin/qt/QVGraphics.h"
#include "skin/qt/QVSkin.h"
#include "skin/qt/QVSkinCtrls.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// One size for the wizard pages (their starting size) and for the finish window (fixed).
constexpr int kPageWidth = 500, kPageHeight = 360;

// The licence's and read-me's viewer: the rich edit, which reads RTF with its
// formatting and shows any other text as plain text.
TQVRichEdit *TextViewer(QWidget *parent) {
  auto *viewer = new TQVRichEdit(parent);
  viewer->setObjectName("Viewer");
  viewer->setReadOnly(true);
  return viewer;
}

// For texts longer than a line; they wrap to the layout's width.
QLabel *WrappedLabel(const QString &text, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

} // namespace

// ---- Main window

TSMainForm::TSMainForm(QWidget *parent) : QWidget(parent) {
  setObjectName("SMainForm");
  setWindowTitle("Setup");
  TitleLabel = new QLabel(this);
  TitleLabel->setObjectName("TitleLabel");
  QFont title = font();
  title.setPointSize(26);
  title.setBold(true);
  title.setItalic(true);
  TitleLabel->setFont(title);
  TitleLabel->move(24, 16);
  CopyLabel = new QLabel(this);
  CopyLabel->setObjectName("CopyLabel");
  CopyLabel->move(26, 70);
  // The labels are white on the colour SetBackground sets. The filter also reports presses on
  // either label as Clicked.
  for (QLabel *l : {TitleLabel, CopyLabel}) {
    l->setStyleSheet("color: white");
    l->installEventFilter(this);
  }
}

void TSMainForm::SetTitles(const std::string &title, const std::string &copyright) {
  TitleLabel->setText(AnsiToQString(title));
  // The labels are placed with move, not in a layout, so they must be resized to their new text or
  // it is clipped.
  TitleLabel->adjustSize();
  CopyLabel->setText(AnsiToQString(copyright));
  CopyLabel->adjustSize();
}

void TSMainForm::SetBackground(unsigned color) {
  QPalette p = palette();
  p.setColor(QPalette::Window, ToQColor(color));
  setPalette(p);
  // The form fills itself with the Window colour set just before, behind the white labels.
  setAutoFillBackground(true);
}

void TSMainForm::mousePressEvent(QMouseEvent *) {
  // A press anywhere on the form, with any button, emits Clicked.
  emit Clicked();
}

bool TSMainForm::eventFilter(QObject *, QEvent *event) {
  if (event->type() == QEvent::MouseButtonPress) emit Clicked();
  // Returning false lets the label still receive the press.
  return false;
}

TSLoadingForm::TSLoadingForm(QWidget *parent) : QDialog(parent) {
  setObjectName("SLoadingForm");
  setWindowTitle("Setup is preparing files");
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Setup is preparing files", this));
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  layout->addWidget(ProgressBar);
  // The window is fixed in size, so it does not change as the progress text changes.
  setFixedSize(360, 90);
}

void TSLoadingForm::SetProgress(int percent) {
  ProgressBar->setValue(percent);
}

// ---- Pages

TTmpForm::TTmpForm(const char *name, const char *caption, QWidget *parent) : QDialog(parent) {
  // Each page passes its own name, so it can be found by objectName.
  setObjectName(name);
  setWindowTitle(caption);
  auto *layout = new QVBoxLayout(this);
  Client = new QWidget(this);
  Client->setObjectName("Client");
  // Client takes all spare height. Each page puts its own layout on Client, above the rule and the
  // buttons.
  layout->addWidget(Client, 1);
  auto *line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  layout->addWidget(line);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BackBtn = new QPushButton("< Back", this);
  BackBtn->setObjectName("BackBtn");
  NextBtn = new QPushButton("Next >", this);
  NextBtn->setObjectName("NextBtn");
  // As the default button, Next answers Enter.
  NextBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(BackBtn);
  buttons->addWidget(NextBtn);
  buttons->addSpacing(12);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  // The page only emits signals; its owner decides how to move between pages.
  connect(BackBtn, &QPushButton::clicked, this, GuardSlot([this] { emit Back(); }));
  connect(NextBtn, &QPushButton::clicked, this, GuardSlot([this] { emit Next(); }));
  connect(CancelBtn, &QPushButton::clicked, this, GuardSlot([this] { emit Cancelled(); }));
  resize(kPageWidth, kPageHeight);
}

void TTmpForm::SetBackVisible(bool visible) {
  BackBtn->setVisible(visible);
}

void TTmpForm::SetNextEnabled(bool enabled) {
  NextBtn->setEnabled(enabled);
}

// The close request is refused, so the page stays up until the owner acts on Cancelled.
void TTmpForm::closeEvent(QCloseEvent *event) {
  event->ignore();
  emit Cancelled();
}

void TTmpForm::keyPressEvent(QKeyEvent *event) {
  // Escape is turned into Cancelled and never reaches QDialog's reject, which would hide the page.
  if (event->key() == Qt::Key_Escape) {
    emit Cancelled();
    return;
  }
  QDialog::keyPressEvent(event);
}

TWelcomeForm::TWelcomeForm(QWidget *parent) : TTmpForm("WelcomeForm", "Welcome", parent) {
  auto *layout = new QVBoxLayout(Client);
  // With zero margins the picture reaches the edges of the client.
  layout->setContentsMargins(0, 0, 0, 0);
  Picture = new QLabel(Client);
  Picture->setObjectName("Picture");
  layout->addWidget(Picture);
}

// Qt guesses the image format from the bytes. When they do not decode, the page is left unchanged
// and false is returned.
bool TWelcomeForm::SetPicture(const std::string &bytes) {
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar *>(bytes.data()),
                          static_cast<int>(bytes.size())))
    return false;
  Picture->setPixmap(QPixmap::fromImage(image));
  Picture->setFixedSize(image.size());
  // The picture fills the page above the buttons.
  layout()->setContentsMargins(0, 0, 0, 6);
  // The page is fixed to the picture plus 40 pixels for the button row: a 400x300 picture gives a
  // 400x340 page.
  setFixedSize(image.width(), image.height() + 40);
  return true;
}

TLicenceForm::TLicenceForm(QWidget *parent)
    : TTmpForm("LicenceForm", "Software Licence Agreement", parent) {
  auto *layout = new QVBoxLayout(Client);
  layout->addWidget(WrappedLabel("Please read the following Licence Agreement.", Client));
  viewer_ = TextViewer(Client);
  layout->addWidget(viewer_, 1);
  acceptCheck_ =
      new QCheckBox("I accept all the terms of the preceding Licence Agreement.", Client);
  acceptCheck_->setObjectName("AcceptCheck");
  layout->addWidget(acceptCheck_);
  // Next starts disabled and from then on follows the acceptance box.
  NextBtn->setEnabled(false);
  connect(acceptCheck_, &QCheckBox::toggled, NextBtn, &QPushButton::setEnabled);
}

TReadmeForm::TReadmeForm(QWidget *parent) : TTmpForm("ReadmeForm", "Readme", parent) {
  auto *layout = new QVBoxLayout(Client);
  viewer_ = TextViewer(Client);
  layout->addWidget(viewer_);
}

void TLicenceForm::SetText(const std::string &text) {
  viewer_->SetRichText(text);
}

bool TLicenceForm::Accepted() const {
  return acceptCheck_->isChecked();
}

void TReadmeForm::SetText(const std::string &text) {
  viewer_->SetRichText(text);
}

TDestForm::TDestForm(QWidget *parent)
    : TTmpForm("DestForm", "Choose Destination Directory", parent) {
  auto *layout = new QVBoxLayout(Client);
  // The text is empty until SetText.
  TextLabel = WrappedLabel({}, Client);
  TextLabel->setObjectName("TextLabel");
  layout->addWidget(TextLabel);
  layout->addStretch(1);
  auto *box = new QFrame(Client);
  box->setFrameShape(QFrame::StyledPanel);
  auto *row = new QHBoxLayout(box);
  row->addWidget(new QLabel("Destination Directory", box));
  layout->addWidget(box);
  auto *dirRow = new QHBoxLayout;
  DirLabel = new QLabel(Client);
  DirLabel->setObjectName("DirLabel");
  DirLabel->setMinimumWidth(300);
  BrowseBtn = new QPushButton("Browse", Client);
  BrowseBtn->setObjectName("BrowseBtn");
  dirRow->addWidget(DirLabel, 1);
  dirRow->addWidget(BrowseBtn);
  layout->addLayout(dirRow);
  connect(BrowseBtn, &QPushButton::clicked, this, GuardSlot([this] { emit Browse(); }));
}

void TDestForm::SetText(const std::string &text) {
  TextLabel->setText(AnsiToQString(text));
}

// directory_ keeps the full path. The label shows it shortened to 360 pixels, and its tooltip
// shows it in full.
void TDestForm::ShowDirectory(const std::string &dir) {
  directory_ = dir;
  DirLabel->setText(AnsiToQString(ShortenPathToWidth(dir, DirLabel->fontMetrics(), 360)));
  DirLabel->setToolTip(AnsiToQString(dir));
}

TFolderForm::TFolderForm(QWidget *parent)
    : TTmpForm("FolderForm", "Select Program Folder", parent) {
  auto *layout = new QVBoxLayout(Client);
  layout->addWidget(WrappedLabel("Setup will add program icons to the Program Folder listed "
                                 "below. You may type a new folder name, or select one from the "
                                 "existing folders list.",
                                 Client));
  layout->addWidget(new QLabel("Program folder", Client));
  FolderEdit = new QLineEdit(Client);
  FolderEdit->setObjectName("FolderEdit");
  layout->addWidget(FolderEdit);
  layout->addWidget(new QLabel("Existing Folders", Client));
  FolderList = new QListWidget(Client);
  FolderList->setObjectName("FolderList");
  layout->addWidget(FolderList, 1);
  DesktopCheck = new QCheckBox("Create Desktop Shortcut", Client);
  DesktopCheck->setObjectName("DesktopCheck");
  DesktopCheck->setChecked(true);
  layout->addWidget(DesktopCheck);
  AutostartCheck = new QCheckBox("Start the program when you log in", Client);
  AutostartCheck->setObjectName("AutostartCheck");
  layout->addWidget(AutostartCheck);
  // Clicking an existing folder copies its name into the edit, which can still be typed in.
  connect(FolderList, &QListWidget::itemClicked, this,
          GuardSlot([this](QListWidgetItem *item) { FolderEdit->setText(item->text()); }));
}

void TFolderForm::SetGroup(const std::string &group) {
  FolderEdit->setText(AnsiToQString(group));
}

std::string TFolderForm::Group() const {
  return QStringToAnsi(FolderEdit->text());
}

void TFolderForm::SetExistingFolders(const QStringList &folders) {
  FolderList->clear();
  FolderList->addItems(folders);
}

void TFolderForm::OfferDesktopShortcut(bool offered) {
  DesktopCheck->setVisible(offered);
}

bool TFolderForm::DesktopShortcut() const {
  // A hidden box counts as unchosen, even though it starts ticked.
  return !DesktopCheck->isHidden() && DesktopCheck->isChecked();
}

void TFolderForm::OfferAutostart(bool offered, const std::string &programName) {
  // The caption is rebuilt with the program's name on every call.
  AutostartCheck->setText(AnsiToQString("Start " + programName + " when you log in"));
  AutostartCheck->setVisible(offered);
}

bool TFolderForm::Autostart() const {
  return !AutostartCheck->isHidden() && AutostartCheck->isChecked();
}

TStartCopyForm::TStartCopyForm(QWidget *parent)
    : TTmpForm("StartCopyForm", "Start Copying Files", parent) {
  auto *layout = new QVBoxLayout(Client);
  layout->addWidget(WrappedLabel("Setup has enough information to start copying the program "
                                 "files. If you want to review or change any settings, click "
                                 "< Back. If you are satisfied with the settings, click Next > "
                                 "to begin copying files.",
                                 Client));
  layout->addWidget(new QLabel("Current Settings:", Client));
  Summary = new QTextEdit(Client);
  Summary->setObjectName("Summary");
  Summary->setReadOnly(true);
  // Tab stops of 140 pixels align the columns of tab-separated summary lines.
  Summary->setTabStopDistance(140);
  layout->addWidget(Summary, 1);
}

void TStartCopyForm::SetSummary(const std::string &summary) {
  Summary->setPlainText(AnsiToQString(summary));
}

// ---- Installing, finish, exit

TInstallingForm::TInstallingForm(QWidget *parent) : QDialog(parent) {
  setObjectName("InstallingForm");
  setWindowTitle("Installing...");
  auto *layout = new QVBoxLayout(this);
  SectionLabel = new QLabel(this);
  SectionLabel->setObjectName("SectionLabel");
  QFont bold = SectionLabel->font();
  bold.setBold(true);
  SectionLabel->setFont(bold);
  FileLabel = new QLabel(this);
  FileLabel->setObjectName("FileLabel");
  FileLabel->setMinimumWidth(420);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setRange(0, 100);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  layout->addWidget(SectionLabel);
  layout->addWidget(FileLabel);
  layout->addWidget(ProgressBar);
  auto *row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(CancelBtn);
  layout->addLayout(row);
  connect(CancelBtn, &QPushButton::clicked, this, GuardSlot([this] { emit Cancelled(); }));
  // The window is fixed in size, so a long file name cannot widen it; ShowProgress shortens the
  // name instead.
  setFixedSize(460, 150);
}

void TInstallingForm::ShowProgress(const std::string &section, const std::string &file,
                                   int percent) {
  SectionLabel->setText(AnsiToQString(section));
  // The file name is shortened to the label's minimum width of 420 pixels.
  FileLabel->setText(AnsiToQString(ShortenPathToWidth(file, FileLabel->fontMetrics(), 420)));
  ProgressBar->setValue(percent);
}

void TInstallingForm::SetProgress(int percent) {
  ProgressBar->setValue(percent);
}

// Closing the window counts as Cancel and leaves it open.
void TInstallingForm::closeEvent(QCloseEvent *event) {
  event->ignore();
  emit Cancelled();
}

TFinishForm::TFinishForm(QWidget *parent) : QDialog(parent) {
  setObjectName("FinishForm");
  setWindowTitle("Setup Complete");
  setFixedSize(kPageWidth, kPageHeight);
  ProgramLabel = new QLabel(this);
  ProgramLabel->setObjectName("ProgramLabel");
  QFont big = font();
  big.setPointSize(16);
  big.setBold(true);
  ProgramLabel->setFont(big);
  // The window has no layout: SuccessLabel is at y 16, ProgramLabel at 40 and the bevel at 90.
  ProgramLabel->setGeometry(24, 40, kPageWidth - 48, 36);
  SuccessLabel = new QLabel("You have successfully installed", this);
  SuccessLabel->setObjectName("SuccessLabel");
  SuccessLabel->setGeometry(24, 16, kPageWidth - 48, 24);
  Bevel = new QFrame(this);
  Bevel->setObjectName("Bevel");
  Bevel->setFrameShape(QFrame::HLine);
  Bevel->setFrameShadow(QFrame::Sunken);
  Bevel->setGeometry(24, 90, kPageWidth - 48, 4);
  SkinMap = new TQVSkinMap(this);
  SkinMap->setObjectName("SkinMap");
  // The skin map covers the page except its bottom 50 pixels, where Close sits.
  SkinMap->setGeometry(0, 0, kPageWidth, kPageHeight - 50);
  LaunchCheck = new QCheckBox("Launch the program file", this);
  LaunchCheck->setObjectName("LaunchCheck");
  LaunchCheck->setChecked(true);
  // This position fits the skinned page; SetPlain moves the box up to 164, below the bevel.
  LaunchCheck->setGeometry(24, kPageHeight - 80, 300, 24);
  CloseBtn = new QPushButton("Close", this);
  CloseBtn->setObjectName("CloseBtn");
  CloseBtn->setGeometry(kPageWidth - 110, kPageHeight - 40, 90, 28);
  CloseBtn->setDefault(true);
  connect(CloseBtn, &QPushButton::clicked, this, GuardSlot([this] { emit Closed(); }));
}

// The plain look shows the program's name, the labels and the bevel, and hides the skin map.
void TFinishForm::SetPlain(const std::string &programName) {
  ProgramLabel->setText(AnsiToQString(programName));
  for (QWidget *w : {static_cast<QWidget *>(ProgramLabel), static_cast<QWidget *>(SuccessLabel),
                     static_cast<QWidget *>(Bevel)})
    w->show();
  SkinMap->hide();
  LaunchCheck->move(24, 164);
}

// The data is loaded into the application's skin. When loading throws, false is returned and the
// widgets' visibility is left as it was.
bool TFinishForm::SetSkin(const std::string &skinData) {
  TMemoryStream stream;
  stream.SetData(skinData);
  try {
    AppSkin().LoadFromStream(stream);
  } catch (const std::exception &) {
    return false;
  }
  for (QWidget *w : {static_cast<QWidget *>(ProgramLabel), static_cast<QWidget *>(SuccessLabel),
                     static_cast<QWidget *>(Bevel)})
    w->hide();
  SkinMap->show();
  // lower keeps the skin map beneath the launch box and Close, which were created after it.
  SkinMap->lower();
  return true;
}

void TFinishForm::SetLinkExpand(std::function<std::string(const std::string &)> expand) {
  // The expander is handed straight to the skin map.
  SkinMap->LinkExpand = std::move(expand);
}

void TFinishForm::OfferLaunch(bool offered) {
  LaunchCheck->setVisible(offered);
}

bool TFinishForm::Launch() const {
  // A hidden box never launches, even though it starts ticked.
  return !LaunchCheck->isHidden() && LaunchCheck->isChecked();
}

// Closing the window counts as Close and leaves it open.
void TFinishForm::closeEvent(QCloseEvent *event) {
  event->ignore();
  emit Closed();
}

TExitForm::TExitForm(QWidget *parent) : QDialog(parent) {
  setObjectName("ExitForm");
  setWindowTitle("Exit Setup");
  setModal(true);
  auto *layout = new QVBoxLayout(this);
  for (const char *text :
       {"Setup is not complete. If you quit the Setup program now, the program will not be "
        "installed.",
        "You may run the Setup program at a later time to complete the installation.",
        "To continue installing the program, click Resume.",
        "To quit the Setup program, click Exit Setup."})
    layout->addWidget(WrappedLabel(text, this));
  auto *row = new QHBoxLayout;
  row->addStretch(1);
  ResumeBtn = new QPushButton("Resume", this);
  ResumeBtn->setObjectName("ResumeBtn");
  ResumeBtn->setDefault(true);
  ExitBtn = new QPushButton("Exit Setup", this);
  ExitBtn->setObjectName("ExitBtn");
  row->addWidget(ResumeBtn);
  row->addWidget(ExitBtn);
  layout->addLayout(row);
  // exec returns Accepted only for Exit Setup. Resume, Escape and the close button all reject,
  // which means carry on installing.
  connect(ResumeBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(ExitBtn, &QPushButton::clicked, this, &QDialog::accept);
  // Only the width is fixed; the height follows the wrapped texts.
  setFixedWidth(420);
}
