// The reminder options window.
#include "setup/ui/OptionsForm.h"

#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

// Shows five radio buttons for the reminder period and a bold label with the next reminder date,
// working on a TQVReminderOptions loaded at construction. Toggling a button sets StartOptions to
// that button's index and refreshes the label. OK saves through Store, and the dialog closes only
// when saving succeeds.
TOptionsForm::TOptionsForm(double now, QWidget *parent) : QDialog(parent) {
  setObjectName("OptionsForm");
  setWindowTitle(QStringLiteral("Reminder Options"));
  options_.Load(now);
  auto *group = new QGroupBox(QStringLiteral("Start Download Assistant Reminder"), this);
  auto *choices = new QVBoxLayout(group);
  const char *names[] = {"Once a month", "Every three months", "Every six months", "Once a year",
                         "Never"};
  // A button's position equals the StartOptions value it stands for: for example, the third
  // button, "Every six months", sets 2.
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    choices_[i] = new QRadioButton(QString::fromLatin1(names[i]), group);
    choices->addWidget(choices_[i]);
    connect(choices_[i], &QRadioButton::toggled, this, GuardSlot([this, i](bool on) {
              // toggled fires for both the button being unchecked and the one being checked; only
              // the checked one writes.
              if (!on) return;
              options_.StartOptions = static_cast<int>(i);
              ShowNext();
            }));
  }
  auto *nextRow = new QHBoxLayout;
  nextRow->addWidget(new QLabel(QStringLiteral("Next Reminder is set for:"), this));
  next_ = new QLabel(this);
  next_->setObjectName("NextLabel");
  QFont bold = next_->font();
  bold.setBold(true);
  next_->setFont(bold);
  // The label is kept at least as wide as "September" in bold plus 4 pixels.
  next_->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("September")) + 4);
  nextRow->addWidget(next_);
  nextRow->addStretch(1);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(nextRow);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, GuardSlot([this] {
            if (Store()) accept();
          }));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Choice uses at(), which throws for a stored StartOptions outside 0 to 4. Checking the button
  // fires toggled, which writes the same value back.
  Choice(options_.StartOptions)->setChecked(true);
  ShowNext();
}

void TOptionsForm::ShowNext() {
  next_->setText(AnsiToQString(options_.NextReminder()));
}

bool TOptionsForm::Store() {
  try {
    // When saving throws, the error is shown and the dialog stays open with the choice unchanged.
    options_.Save();
    return true;
  } catch (const std::exception &) {
    MessageDialog("Error saving settings to Registry", "", mtError, MsgButtons(TQVButtonSet::OK),
                  0);
    return false;
  }
}
