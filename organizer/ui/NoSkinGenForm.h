// TNoSkinGenForm: says that the skin generator is not installed and offers to
// download it. "Download" starts the Download Assistant and closes; Cancel
// closes. The window deletes itself when it has closed.
#pragma once

#include <QDialog>
#include <functional>

class TNoSkinGenForm : public QDialog {
  Q_OBJECT
public:
  // startDownloadAssistant runs on "Download".
  explicit TNoSkinGenForm(std::function<void()> startDownloadAssistant, QWidget *parent = nullptr);

private:
  std::function<void()> startDownloadAssistant_;
};
