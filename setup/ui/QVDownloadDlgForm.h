// The download dialog's window: the bar, the file and status labels, the
// animation that runs while a transfer is active, Cancel and (for FTP)
// Resume. It shows every run of its TQVDownloadDlg: once attached, the
// transfer's Execute opens this window modally, starts the transfer half a
// second after the window appeared, and returns when it closes.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class TQVDownloadDlg;
struct TQVDownloadJob;

// Dots turning in a circle while a transfer runs.
class TQVTransferAnimation : public QWidget {
  Q_OBJECT
public:
  explicit TQVTransferAnimation(QWidget *parent = nullptr);
  void SetActive(bool active);
  bool Active() const { return timer_.isActive(); }
  QSize sizeHint() const override { return {32, 32}; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QTimer timer_;
  int step_ = 0;
};

class TQVDownloadDlgForm : public QDialog {
  Q_OBJECT
public:
  // Attaches itself to dialog (its View and Window); dialog must outlive it.
  explicit TQVDownloadDlgForm(TQVDownloadDlg &dialog, QWidget *parent = nullptr);
  ~TQVDownloadDlgForm() override;

  // The run Execute asks for: Prepare, the window, Start, the result.
  int Run(const TQVDownloadJob &job);

  QProgressBar *Bar() const { return bar_; }
  QLabel *FileLabel() const { return fileLabel_; }
  QLabel *StatusLabel() const { return status_; }
  QPushButton *CancelButton() const { return cancel_; }
  QPushButton *ResumeButton() const { return resume_; }
  TQVTransferAnimation *Animation() const { return animation_; }

protected:
  void reject() override; // Escape and the close button cancel

private:
  void ShowFile(const std::string &path);
  // The status follows the transfer at most ten times a second (a text per
  // packet would cost the transfer its speed); the last one always shows.
  void ShowStatus(const std::string &text);
  void FlushStatus();

  TQVDownloadDlg &dialog_;
  QProgressBar *bar_;
  QLabel *fileLabel_, *status_;
  QPushButton *cancel_, *resume_;
  TQVTransferAnimation *animation_;
  QTimer startTimer_;
  std::string file_;
  std::string pendingStatus_;
  bool statusPending_ = false;
  QElapsedTimer statusShown_;
  bool closing_ = false;
};
