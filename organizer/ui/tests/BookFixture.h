// The organizer window of the tests and benchmarks: a TMainForm on a private
// home (the settings go to its registry), the default skin and an empty data
// folder, with messages recorded instead of shown and the desktop's dialogs
// and programs answered by the fixture.
#pragma once

#include "foundation/QVHost.h"
#include "notebook/NbPassword.h"
#include "organizer/core/LinkOpener.h"
#include "organizer/core/ReminderList.h"
#include "organizer/core/Settings.h"
#include "organizer/ui/MainForm.h"
#include "richedit/qt/QVRichEdOLE.h"
#include "skin/qt/QVImageMap.h"
#include "testsupport/TestSupport.h"
#include "testsupport/WidgetSupport.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class TSpellService;

// Acts on the next modal dialog once it shows; its own event loop runs this.
inline void WhenDialogShows(std::function<void(QDialog &)> act) {
  auto *timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(*dialog);
  });
  timer->start();
}

struct TBook {
  PrivateHome home;
  TempDir data;
  TQVHostRestorer restore;
  std::vector<std::string> messages;
  TPwSettings settings{std::string(QV_DEFAULT_SKIN_DIR) + "/"};
  TReminderList reminders;
  std::string programDir = std::string(QV_DEFAULT_SKIN_DIR) + "/";
  std::vector<std::string> opened; // what the desktop was asked to open
  std::vector<std::string> ran;    // the programs started
  // Links open through the same recording starter.
  TPwLinkOpener links{
      &settings,
      TPwProgramStarter{[this](const std::string &program, const std::vector<std::string> &args) {
                          ran.push_back(program + (args.empty() ? "" : " " + args[0]));
                          return true;
                        },
                        [this](const std::string &target) {
                          opened.push_back(target);
                          return true;
                        }}};
  int clockOnly = 0, about = 0, assistant = 0, options = 0, skinGenerator = 0;
  TSpellService *spelling = nullptr;         // the session's; made before the book
  std::string saveAs;                        // what the save dialog answers
  std::vector<std::string> openFiles;        // what the open dialog answers
  std::string askFolder;                     // what the folder dialog answers
  const TNbPassword *dataPassword = nullptr; // the data files' password, as entered
  QPointer<TMainForm> form;

  TBook() {
    Host().MessageDialog = [this](const std::string &message, const std::string &, int,
                                  const TQVMsgButtons &, int) {
      messages.push_back(message);
      return mrCancel;
    };
  }
  ~TBook() { delete form.data(); }

  bool Show() {
    TOrganizerContext context;
    context.ProgramDir = programDir;
    context.DataDir = data.Path();
    context.Settings = &settings;
    context.Reminders = &reminders;
    context.Links = &links;
    context.Spelling = spelling;
    context.AskSaveFile = [this](const std::string &, const std::string &) { return saveAs; };
    context.AskOpenFiles = [this](const std::string &, const std::string &) { return openFiles; };
    context.AskFolder = [this](const std::string &, bool) { return askFolder; };
    context.DataPassword = dataPassword;
    context.Starter.Run = [this](const std::string &program, const std::vector<std::string> &) {
      ran.push_back(program);
      return true;
    };
    context.Starter.Open = [this](const std::string &target) {
      opened.push_back(target);
      return true;
    };
    form = new TMainForm(context);
    QObject::connect(form, &TOrganizerWindow::ClockOnlyRequested, [this] { ++clockOnly; });
    QObject::connect(form, &TOrganizerWindow::AboutRequested, [this] { ++about; });
    QObject::connect(form, &TOrganizerWindow::DownloadAssistantRequested, [this] { ++assistant; });
    QObject::connect(form, &TOrganizerWindow::OptionsRequested, [this] { ++options; });
    QObject::connect(form, &TOrganizerWindow::SkinGeneratorRequested, [this] { ++skinGenerator; });
    return form->ShowCover();
  }
  template <class T = QWidget> T *Child(const char *name) {
    T *w = form->findChild<T *>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // Clicks the middle of an area of a map, as a user does.
  void ClickArea(const char *mapName, const std::string &area) {
    auto *map = Child<TQVCustomImageMap>(mapName);
    const int i = map->IndexOfArea(area);
    ASSERT_GE(i, 0) << mapName << "/" << area;
    const TRect &r = map->Area(i).Rect;
    Click(map, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  }
  // Types at the end of the section's editor.
  void Type(const char *editorName, const QString &text) {
    auto *editor = Child<TQVRichEditOLE>(editorName);
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(editor, Qt::Key_Return);
      QTest::keyClicks(editor, lines[i]);
    }
  }
};
