// The notice shown instead of the missing skin generator.
#include "organizer/ui/NoSkinGenForm.h"

#include "foundation/QVRes.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "organizer/core/Settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The callback is stored and only runs when "Download" is pressed; it may be empty.
TNoSkinGenForm::TNoSkinGenForm(std::function<void()> startDownloadAssistant, QWidget *parent)
    : QDialog(parent), startDownloadAssistant_(std::move(startDownloadAssistant)) {
  setObjectName("NoSkinGenForm");
  // Qt deletes the dialog once it closes, so a caller must not use the pointer after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromLatin1(kPwApplicationTitle));
  auto *layout = new QVBoxLayout(this);
  // Each paragraph gets its own word-wrapped label. With the width fixed at 380 below, the
  // wrapping decides the dialog's height.
  for (const char *text :
       {"To use \"Generate New Skin\" option you need to have Skin Generator module that is "
        "available as a FREE download from our site.",
        "Once you download and install Skin Generator module, this message will be replaced with "
        "Skin Generator options."}) {
    auto *label = new QLabel(QString::fromLatin1(text), this);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  auto *download = new QPushButton(QStringLiteral("Download"), this);
  download->setObjectName("Download");
  // Enter presses "Download".
  download->setDefault(true);
  auto *cancel = new QPushButton(AnsiToQString(RS(RSCancel)), this);
  cancel->setObjectName("Cancel");
  buttons->addWidget(download);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  setFixedWidth(380);
  // An empty callback is skipped, and the dialog closes either way.
  connect(download, &QPushButton::clicked, this, GuardSlot([this] {
            if (startDownloadAssistant_) startDownloadAssistant_();
            close();
          }));
  connect(cancel, &QPushButton::clicked, this, GuardSlot([this] { close(); }));
}
