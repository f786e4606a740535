// The download dialog's window.
#include "setup/ui/QVDownloadDlgForm.h"

#include "foundation/QVSysUtils.h"
#include "foundation/qt/QVDialogs.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "setup/catalogue/QVDownloadDlg.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The number of dots on the circle. step_ cycles through 0..kDots-1.
constexpr int kDots = 12;
constexpr int kStartDelayMs = 500; // the transfer starts once the window is up
// The minimum gap between status label updates in ShowStatus: at most ten a second.
constexpr int kStatusIntervalMs = 100;
} // namespace

TQVTransferAnimation::TQVTransferAnimation(QWidget *parent) : QWidget(parent) {
  setObjectName("Animation");
  setFixedSize(32, 32);
  // 80 ms per step over 12 dots gives one turn every 960 ms.
  timer_.setInterval(80);
  connect(&timer_, &QTimer::timeout, this, [this] {
    step_ = (step_ + 1) % kDots;
    update();
  });
}

void TQVTransferAnimation::SetActive(bool active) {
  // Returning early avoids restarting a running timer and a needless repaint.
  if (active == timer_.isActive()) return;
  if (active)
    timer_.start();
  else
    timer_.stop();
  // The dots are also repainted on stop, so they switch to the flat grey of an idle animation.
  update();
}

void TQVTransferAnimation::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QPointF centre(width() / 2.0, height() / 2.0);
  for (int i = 0; i < kDots; ++i) {
    const double angle = 2 * M_PI * i / kDots;
    // The dot at the step is darkest; those behind it fade.
    const int age = (step_ - i + kDots) % kDots;
    // Shades run from 40 for the current dot to 40 + 11*16 = 216 for the oldest. Blue is capped at
    // 255 (216 + 40 = 256).
    const int shade = timer_.isActive() ? 40 + age * 16 : 200;
    p.setBrush(QColor(shade, shade, std::min(255, shade + 40)));
    // The dots of radius 2.6 sit on a circle of radius 11 around the centre, inside the fixed
    // 32x32 widget.
    p.drawEllipse(centre + QPointF(11 * std::cos(angle), 11 * std::sin(angle)), 2.6, 2.6);
  }
}

TQVDownloadDlgForm::TQVDownloadDlgForm(TQVDownloadDlg &dialog, QWidget *parent)
    : QDialog(parent), dialog_(dialog) {
  setObjectName("DownloadDlg");
  setModal(true);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  fileLabel_ = new QLabel(this);
  fileLabel_->setObjectName("FileLabel");
  fileLabel_->setMinimumWidth(320);
  status_ = new QLabel(this);
  status_->setObjectName("StatusLabel");
  animation_ = new TQVTransferAnimation(this);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName("CancelButton");
  resume_ = new QPushButton(QStringLiteral("Resume"), this);
  resume_->setObjectName("ResumeButton");

  auto *labels = new QVBoxLayout;
  labels->addWidget(fileLabel_);
  labels->addWidget(status_);
  auto *top = new QHBoxLayout;
  top->addWidget(animation_);
  top->addLayout(labels, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(resume_);
  buttons->addWidget(cancel_);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(bar_);
  layout->addLayout(buttons);

  startTimer_.setSingleShot(true);
  startTimer_.setInterval(kStartDelayMs);
  // Start runs from the single-shot timer that Run starts just before exec, so the transfer begins
  // only once the window is up.
  connect(&startTimer_, &QTimer::timeout, this, GuardSlot([this] { dialog_.Start(); }));
  connect(cancel_, &QPushButton::clicked, this, GuardSlot([this] { dialog_.Cancel(); }));
  connect(resume_, &QPushButton::clicked, this, GuardSlot([this] { dialog_.Resume(); }));

  // dialog_ drives the window only through these callbacks. The destructor clears them so the
  // dialog never calls into a destroyed form.
  TQVDownloadDlg::TView &view = dialog_.View;
  // target is both in and out. Cancelling the file dialog returns false and leaves target
  // unchanged.
  view.ChooseSaveTarget = [this](std::string &target) {
    const QString chosen =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), AnsiToQString(target),
                                     QString(), nullptr, QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty()) return false;
    target = QStringToAnsi(chosen);
    return true;
  };
  view.Progress = [this](int percent) { bar_->setValue(percent); };
  view.Status = [this](const std::string &text) { ShowStatus(text); };
  view.FileLabel = [this](const std::string &path) { ShowFile(path); };
  view.Animation = [this](bool running) { animation_->SetActive(running); };
  view.ResumeButton = [this](bool visible, bool enabled) {
    resume_->setVisible(visible);
    resume_->setEnabled(enabled);
  };
  // The pending status is flushed so the last text shows. The start timer is stopped so a close
  // before the delay never starts the transfer. closing_ lets reject(), reached from done, close
  // without cancelling again.
  view.Close = [this](int result) {
    FlushStatus();
    startTimer_.stop();
    closing_ = true;
    if (isVisible()) done(result);
    closing_ = false;
  };
  // The dialog's Execute now calls Run.
  dialog_.Window = [this](const TQVDownloadJob &job) { return Run(job); };
}

TQVDownloadDlgForm::~TQVDownloadDlgForm() {
  dialog_.View = {};
  dialog_.Window = nullptr;
}

int TQVDownloadDlgForm::Run(const TQVDownloadJob &job) {
  // When Prepare fails the window is never shown, and the dialog's own result is returned.
  if (!dialog_.Prepare(job)) return dialog_.ModalResult();
  setWindowTitle(AnsiToQString(dialog_.Title));
  bar_->setValue(0);
  // The file label stays empty when job.Count is zero.
  ShowFile(job.Count ? dialog_.Target() : std::string());
  // Resetting the throttle lets the first status of this run show at once.
  statusPending_ = false;
  statusShown_.invalidate();
  status_->setText(AnsiToQString(job.Status));
  animation_->SetActive(true);
  // Resume is offered only for jobs with an FTP host. It stays disabled until the dialog enables
  // it through ResumeButton.
  resume_->setVisible(!job.FTPHost.empty());
  resume_->setEnabled(false);
  startTimer_.start();
  // The transfer's progress arrives through the view callbacks while exec's event loop runs.
  exec();
  // A status held back by the throttle still shows before Run returns.
  FlushStatus();
  animation_->SetActive(false);
  return dialog_.ModalResult();
}

void TQVDownloadDlgForm::reject() {
  Guarded([&] {
    // While Close runs, or when no transfer is active, the window simply closes. Otherwise the
    // transfer is cancelled first.
    if (closing_ || dialog_.State() == TQVDlState::Idle) {
      startTimer_.stop();
      QDialog::reject();
      return;
    }
    dialog_.Cancel(); // closes the window through the view
    // If Cancel did not close the window through the view, the window is closed here.
    if (isVisible()) QDialog::reject();
  });
}

void TQVDownloadDlgForm::ShowFile(const std::string &path) {
  file_ = path;
  // The text is shortened to the label's current width; the tooltip keeps the full path.
  fileLabel_->setText(path.empty() ? QString()
                                   : AnsiToQString(ShortenPathToWidth(
                                         path, fileLabel_->fontMetrics(), fileLabel_->width())));
  fileLabel_->setToolTip(AnsiToQString(path));
}

void TQVDownloadDlgForm::ShowStatus(const std::string &text) {
  pendingStatus_ = text;
  statusPending_ = true;
  // The text shows at once on the first status of a run, after 100 ms, or when the bar is full.
  // Otherwise only the latest text is kept, and it appears at the next ShowStatus call that
  // passes, at Close or at the end of Run.
  if (!statusShown_.isValid() || statusShown_.elapsed() >= kStatusIntervalMs ||
      bar_->value() >= 100)
    FlushStatus();
}

void TQVDownloadDlgForm::FlushStatus() {
  // Nothing pending means nothing to show, and the clock is left as it is.
  if (!statusPending_) return;
  statusPending_ = false;
  status_->setText(AnsiToQString(pendingStatus_));
  statusShown_.start();
}
