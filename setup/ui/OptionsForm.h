// TOptionsForm: how often the organizer starts the Download Assistant as a
// reminder. Opening it reads "Started" and "StartOptions" and writes them
// back; OK stores the chosen period.
#pragma once

#include "setup/catalogue/QVDlSettings.h"

#include <QDialog>
#include <array>

class QLabel;
class QRadioButton;

class TOptionsForm : public QDialog {
  Q_OBJECT
public:
  // now: the date-time "Started" takes when it is missing.
  explicit TOptionsForm(double now, QWidget *parent = nullptr);

  const TQVReminderOptions &Options() const { return options_; }
  QRadioButton *Choice(int option) const { return choices_.at(static_cast<std::size_t>(option)); }
  QLabel *NextLabel() const { return next_; }
  // OK: the chosen period is stored; false when the registry refused it.
  bool Store();

private:
  void ShowNext();

  TQVReminderOptions options_;
  std::array<QRadioButton *, 5> choices_{};
  QLabel *next_;
};
