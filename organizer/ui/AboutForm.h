// TAboutForm: the About window of the organizer. Its first page names the
// program, its version and its maker; the second lists the libraries it is
// built on. It is shown modally over the other windows without blocking the
// caller, and one window serves every request.
#pragma once

#include <QDialog>

class QTabWidget;

class TAboutForm : public QDialog {
  Q_OBJECT
public:
  explicit TAboutForm(QWidget *parent = nullptr);

  // Selects the first page and shows the window, or brings it to the front
  // when it is already shown.
  void ShowAbout();
  QTabWidget *Pages() const { return pages_; }

private:
  QTabWidget *pages_ = nullptr;
};
