// TProxyForm: the Download Assistant's proxy settings. "Enable Proxy" and a
// server and port for HTTP and for FTP; the edits are usable only while the
// box is ticked. OK checks the values, gives them to the transfer
// components and stores them in the registry.
#pragma once

#include "setup/catalogue/QVDlSettings.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

class TProxyForm : public QDialog {
  Q_OBJECT
public:
  explicit TProxyForm(QWidget *parent = nullptr);

  // Shows these settings in the edits.
  void SetSettings(const TQVProxySettings &settings);
  // The edits' values (a port that is not a number is 0).
  TQVProxySettings Settings() const;
  // What OK does with settings that can be used (after they were saved):
  // the owner gives them to its transfer components.
  std::function<void(const TQVProxySettings &settings)> OnApply;

  QCheckBox *EnableBox() const { return enable_; }
  QLineEdit *HTTPEdit() const { return httpHost_; }
  QLineEdit *HTTPPortEdit() const { return httpPort_; }
  QLineEdit *FTPEdit() const { return ftpHost_; }
  QLineEdit *FTPPortEdit() const { return ftpPort_; }

  // OK: false (and a message) when the settings cannot be used or saved.
  bool Store();

private:
  void EnableEdits(bool enabled);

  QCheckBox *enable_;
  QLineEdit *httpHost_, *httpPort_, *ftpHost_, *ftpPort_;
  std::vector<QWidget *> edits_;
};
