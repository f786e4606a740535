// A section kept by a notebook module.
#include "organizer/ui/sections/NotebookSection.h"

#include "foundation/qt/QVSlotGuard.h"
#include "notebook/qt/NbModule.h"
#include "organizer/core/LinkOpener.h"
#include "organizer/core/Settings.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVBookPreview.h"
#include "skin/qt/QVCtrl.h"
#include "skin/qt/QVImageMap.h"

#include <QActionGroup>
#include <QFileSystemWatcher>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <memory>

// The module is handed in by the subclass, already made, and each subclass parents it to the
// section. The panel starts hidden until Open.
TNotebookSection::TNotebookSection(const TSectionContext &context, TNames names, TNbModule *module,
                                   QObject *parent)
    : TBookSection(parent), context_(context), names_(std::move(names)), module_(module) {
  panel_ = MakeNamed<QWidget>(context_.Pages, names_.Panel);
  panel_->hide();
  // The editor's parent is Pages, not the panel, because Layout puts it on the right page. Hiding
  // the panel does not hide it, which is why Open and Close call SetEditVisible.
  editor_ = MakeNamed<TQVRichEditOLE>(context_.Pages, names_.Editor);
  editor_->setFrameShape(QFrame::NoFrame);
  auto *list = MakeNamed<TQVListBox>(panel_, names_.List);
  list_ = list;
  search_ = MakeNamed<QLineEdit>(panel_, names_.Search);
  module_->setObjectName(names_.Module);
  module_->TitleFormat = names_.TitleFormat;
  module_->SetSearchBox(list_);
  module_->SearchEdit = search_;
  module_->SetNbEdit(editor_);
  module_->SearchKeywords = nbsExact;
  // The editor stays hidden until the section is opened.
  module_->SetEditVisible(false);
  // The buttons are the skin's: made with the book, they belong to the panel.
  const auto take = [this](const char *name) {
    auto *button = FindNamed<TQVCustomImageMap>(context_.Pages, name);
    // Reparented to the panel, the skin's buttons show and hide with the section.
    button->setParent(panel_);
    button->show();
    return button;
  };
  find_ = take(names_.Find);
  all_ = take(names_.All);
  // buttons_ holds All, then New, which is their left-to-right order in PlaceControls. Find is
  // placed beside the search line instead.
  buttons_.push_back(all_);
  if (names_.New) {
    new_ = take(names_.New);
    buttons_.push_back(new_);
  }
  // All and Find take turns; a press of either (again) lists anew.
  connect(all_, &TQVCustomImageMap::OnMapClick, this, GuardSlot([this] {
            // Releasing the other button keeps exactly one of All and Find pressed.
            find_->SetAreaStateByName("button", TAreaState::arsOff);
            module_->SetShowAll(true);
          }));
  connect(find_, &TQVCustomImageMap::OnMapClick, this, GuardSlot([this] {
            all_->SetAreaStateByName("button", TAreaState::arsOff);
            module_->SetShowAll(false);
          }));
  // Enter marks Find as pressed, the same state a click on it leaves.
  connect(search_, &QLineEdit::returnPressed, this,
          GuardSlot([this] { find_->SetAreaStateByName("button", TAreaState::arsOn); }));
  // How a find takes the words: the search line's menu chooses.
  search_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(search_, &QWidget::customContextMenuRequested, this, GuardSlot([this](const QPoint &at) {
            // unique_ptr deletes the menu once exec returns; the action group is its child and
            // goes with it.
            std::unique_ptr<QMenu> menu(search_->createStandardContextMenu());
            menu->addSeparator();
            auto *modes = new QActionGroup(menu.get());
            const std::pair<const char *, TNbSearchKeywords> kModes[] = {
                {"Exact phrase", nbsExact}, {"All keywords", nbsAll}, {"Any keyword", nbsAny}};
            for (const auto &[caption, mode] : kModes) {
              QAction *action = menu->addAction(QString::fromLatin1(caption));
              action->setCheckable(true);
              // The check marks the current mode, and the group keeps the three exclusive.
              action->setChecked(module_->SearchKeywords == mode);
              action->setActionGroup(modes);
              connect(action, &QAction::triggered, this,
                      GuardSlot([this, mode = mode] { SetSearchKeywords(mode); }));
            }
            menu->exec(search_->mapToGlobal(at));
          }));
  if (new_)
    connect(new_, &TQVCustomImageMap::OnMapClick, this, GuardSlot([this] {
              new_->SetAreaStateByName("button", TAreaState::arsOff); // a command, not a state
              // A read-only module (help) or one that never loaded gets no new entry.
              if (!module_->Loaded() || module_->ReadOnly) return;
              module_->NewEntryCommand();
              editor_->setFocus();
            }));
  // A sync tool writes a file as a new one renamed over the old, which a
  // watch on the file itself would not follow; the folder's watch sees it.
  // The burst of changes one save makes is taken in once.
  constexpr int kSyncDelayMs = 500;
  watcher_ = new QFileSystemWatcher(this);
  syncTimer_ = new QTimer(this);
  syncTimer_->setSingleShot(true);
  syncTimer_->setInterval(kSyncDelayMs);
  // Each folder change restarts the single-shot timer, so a burst is taken in once, 500 ms after
  // its last change. Changes at 0, 100 and 300 ms give one sync at 800 ms.
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
          GuardSlot([this] { syncTimer_->start(); }));
  connect(syncTimer_, &QTimer::timeout, this, GuardSlot([this] {
            // A hidden section skips the sync, and Open syncs when it shows again.
            if (IsOpen()) SyncWithFile();
          }));
  editor_->OnURLClick = [this](TQVRichEditOLE *, const std::string &url, Qt::MouseButton button) {
    // Only left clicks open links, and only when the book supplied a link opener.
    if (button != Qt::LeftButton || !context_.Links) return;
    Guarded([&] { context_.Links->OpenLink(url); });
  };
}

TNotebookSection::~TNotebookSection() = default;

std::string TNotebookSection::FilePath() const {
  // DataDir ends in "/", so the name is appended directly. An empty name, as for help, gives an
  // empty path.
  return *names_.File ? context_.DataDir + names_.File : std::string();
}

void TNotebookSection::Load() {
  // The password is read at each load, so a changed password applies here.
  UseDataPassword(*module_, context_);
  module_->LoadFromFile(FilePath());
  // The folder is added once: the directories() check keeps a repeated Load from adding it again.
  // Sections without a file or a data folder watch nothing.
  if (*names_.File && watcher_->directories().isEmpty() && !context_.DataDir.empty())
    watcher_->addPath(QString::fromStdString(context_.DataDir));
}

void TNotebookSection::SyncWithFile() {
  if (*names_.File) SyncWithDataFile(*module_, context_, FilePath());
}

bool TNotebookSection::IsOpen() const {
  // isVisibleTo asks about the panel relative to Pages, so a section counts as open even while the
  // book window itself is hidden.
  return panel_->isVisibleTo(context_.Pages);
}

void TNotebookSection::Open() {
  if (IsOpen()) return;
  panel_->show();
  module_->SetEditVisible(true);
  // The sync comes before ShowCurrent, so the entry shown includes what another program wrote
  // while the section was hidden.
  SyncWithFile();
  module_->ShowCurrent();
}

void TNotebookSection::Close() {
  if (!IsOpen()) return;
  // The save comes first, while the editor still shows what was typed.
  Save();
  module_->SetEditVisible(false);
  panel_->hide();
}

void TNotebookSection::SetWordWrap(bool on) {
  module_->SetWordWrap(on);
  // Both the module and the editor are set; ApplyWordWrap also switches the horizontal scroll bar.
  ApplyWordWrap(*editor_, on);
}

void TNotebookSection::SetSearchKeywords(TNbSearchKeywords mode) {
  module_->SearchKeywords = mode;
  // A find that shows applies the new way at once.
  if (find_->GetAreaStateByName("button") == TAreaState::arsOn) module_->SetShowAll(false);
}

void TNotebookSection::FindNext() {
  module_->FindNextInText();
}

bool TNotebookSection::Save() {
  // No file, or a module that never loaded, leaves nothing to write, and this counts as saved.
  if (!*names_.File || !module_->Loaded()) return true;
  // The password is set again just before writing, since it may have changed since the load.
  UseDataPassword(*module_, context_);
  return module_->SaveToFile(FilePath(), false);
}

void TNotebookSection::Layout(const TBookPageLayout &layout) {
  panel_->setGeometry(layout.LeftPage);
  PlaceControls(layout.LeftPage.width(), layout.LeftPage.height());
  editor_->setGeometry(layout.RightText);
  // Every section's editor lies on Pages in the same rectangle, and raise puts this one on top.
  editor_->raise();
}

void TNotebookSection::PlaceControls(int width, int height) {
  // For a 200 x 400 panel the list is 189 x 315 at (5,5), with the buttons at y 344. Find is at
  // (5,374), and the search starts 2 pixels right of Find, at y 376, 20 high. With Find 30 wide
  // the search is 158 wide and ends at x 195.
  list_->setGeometry(5, 5, width - 11, height - 85);
  find_->move(5, height - 26);
  search_->setGeometry(find_->x() + find_->width() + 2, height - 24, width - find_->width() - 12,
                       20);
  int x = 5;
  for (QWidget *button : buttons_) {
    button->move(x, height - 56);
    x += button->width() + 4;
  }
}

void TNotebookSection::ApplySettings(const TPwSettings &settings) {
  const QFont font = ApplyEditorFont(*editor_, settings);
  module_->DefaultFont = TNbDefaultFont{font, settings.REFont.Color};
  module_->DeleteConfirmation = settings.DeleteConfirmation;
  // The call is virtual, so a subclass that ignores word wrap keeps ignoring it here.
  SetWordWrap(settings.WordWrap);
  list_->setFont(font);
  // Item height is the font's line height plus 2: a 14-pixel line gives 16-pixel items.
  list_->SetItemHeight(QFontMetrics(font).height() + 2);
}
