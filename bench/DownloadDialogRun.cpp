// One download through the Download Assistant's dialog window, as a person
// starts it from an item's link: the bar, the status text and the animation
// follow every packet. For bench/DownloadDialogBench.sh.
//   download_dialog_run URL TARGET
#include "foundation/QVHost.h"
#include "setup/catalogue/QVDownloadDlg.h"
#include "setup/net/QVFTP.h"
#include "setup/net/QVHTTP.h"
#include "setup/ui/QVDownloadDlgForm.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: download_dialog_run URL TARGET\n");
    return 2;
  }
  QApplication app(argc, argv);
  Host().ProcessMessages = [] { QCoreApplication::processEvents(); };
  TQVHTTP http, counter;
  TQVFTP ftp;
  TQVDownloadDlg dialog;
  dialog.HTTP = &http;
  dialog.HTTPCnt = &counter;
  dialog.FTP = &ftp;
  TQVDownloadDlgForm form(dialog);
  TQVDownloadJob job;
  job.URL = argv[1];
  job.Target = argv[2];
  const int result = dialog.Execute(job);
  if (result != 1) std::fprintf(stderr, "download failed: %s\n", dialog.Reason().c_str());
  return result == 1 ? 0 : 1;
}
