// The organizer's About window.
#include "organizer/ui/AboutForm.h"

#include "organizer/core/Settings.h"

#include "organizer/ui/ClockForm.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtGlobal>
#include <jpeglib.h>
#include <sqlite3.h>
#include <zlib.h>

namespace {

// Builds a wrapping, top-aligned rich-text label whose links open outside and whose text can be
// selected. It has no parent until addTab places it in the tab widget.
QLabel *PageText(const QString &html) {
  auto *label = new QLabel(html);
  label->setTextFormat(Qt::RichText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  label->setOpenExternalLinks(true);
  label->setTextInteractionFlags(Qt::TextBrowserInteraction);
  label->setMargin(12);
  return label;
}

} // namespace

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent) {
  setObjectName("AboutForm");
  setWindowTitle(QStringLiteral("About Penwick"));
  // With setModal, show() opens the dialog as modal yet returns at once, unlike exec().
  setModal(true);
  pages_ = new QTabWidget(this);
  // The program title fills the %1 in the heading.
  pages_->addTab(PageText(QStringLiteral("<h2>%1</h2>"
                                         "<p>Your diary, notes, addresses, reminders and photos "
                                         "in one book.</p>"
                                         "<p>Quorvane<br>"
                                         "<a href=\"http://www.quorvane.com\">www.quorvane.com</a>"
                                         "<br><a href=\"mailto:support@quorvane.com\">"
                                         "support@quorvane.com</a></p>")
                              .arg(QString::fromLatin1(kPwApplicationTitle))),
                 QStringLiteral("Penwick"));
  // The first arg call fills %1 and %2 with the Qt and zlib versions, then %3 and %4 follow in
  // turn. The libjpeg figure is the compile-time header number, while the other versions come from
  // the libraries at run time.
  pages_->addTab(
      PageText(QStringLiteral("<p>Built with:</p><ul>"
                              "<li>Qt %1</li><li>zlib %2</li>"
                              "<li>libjpeg-turbo (libjpeg %3)</li>"
                              "<li>SQLite %4</li></ul>")
                   .arg(QString::fromLatin1(qVersion()), QString::fromLatin1(zlibVersion()))
                   .arg(JPEG_LIB_VERSION)
                   .arg(QString::fromLatin1(sqlite3_libversion()))),
      QStringLiteral("Credits"));
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Close has the reject role, so pressing it closes the dialog through reject, the same as
  // Escape.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Passing this makes the layout the dialog's own.
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addWidget(buttons);
  resize(380, 280);
}

// Always goes back to the first page. The window is shown only when hidden, then raised and
// activated, so a second request brings the existing window to the front.
void TAboutForm::ShowAbout() {
  pages_->setCurrentIndex(0);
  if (!isVisible()) show();
  raise();
  activateWindow();
}
