// The catalogue item's panel.
#include "setup/ui/QVDlPanel.h"

#include "foundation/QVShell.h"
#include "foundation/qt/QVQtConvert.h"
#include "foundation/qt/QVSlotGuard.h"
#include "setup/catalogue/QVDownloadBox.h"

#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <functional>

namespace {

// Pixel offsets of the picture frame and of the title's top. Unlike the picture box, they are not
// scaled for DPI.
constexpr int kFrameTop = 8, kFrameLeft = 8;
// The picture box at 96 DPI. Scaled converts it, so at 144 DPI the box becomes 150 by 112.
constexpr int kPictureWidth = 100, kPictureHeight = 75;
// The space HeightForWidth keeps between the bottom of the description and the links.
constexpr int kLinkGap = 18;
constexpr char kLinkHint[] = "Requires Internet connection";

// A link drawn as plain text (blue, bold, underlined), which costs far less
// than a rich-text label in a page of a thousand panels.
class TQVLinkLabel : public QLabel {
public:
  // Bold, underlined and drawn in the Link role's pure blue. adjustSize fits the label to its
  // text, because the panel positions it with move only and reads its size hint.
  TQVLinkLabel(const QString &text, QWidget *parent, std::function<void()> clicked)
      : QLabel(text, parent), clicked_(std::move(clicked)) {
    QFont f = font();
    f.setBold(true);
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Link, QColor(0, 0, 255));
    setPalette(p);
    setForegroundRole(QPalette::Link);
    setToolTip(QString::fromLatin1(kLinkHint));
    setCursor(Qt::PointingHandCursor);
    adjustSize();
  }

protected:
  // The action fires only when the left button is released inside the label, so a press that is
  // dragged off the link does nothing.
  void mouseReleaseEvent(QMouseEvent *event) override {
    Guarded([&] {
      if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        clicked_();
    });
  }

private:
  std::function<void()> clicked_;
};

} // namespace

// The panel owns a copy of the item, so the link lambdas can read item_ for as long as the panel
// lives.
TQVDlPanel::TQVDlPanel(TQVDlContents item, QWidget *parent)
    : TQVIdxPanel(parent), item_(std::move(item)) {
  // Every change of selection repaints, because paintEvent tints the selected panel.
  connect(this, &TQVIdxPanel::OnSelected, this, [this] { update(); });
  frame_ = new QFrame(this);
  frame_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  frame_->setLineWidth(2);
  picture_ = new QLabel(frame_);
  picture_->setAlignment(Qt::AlignCenter);
  // The picture counts only when the bytes decode as BMP. Otherwise the frame stays hidden,
  // hasPicture_ stays false and TextLeft puts the text at the left margin.
  QImage image;
  if (!item_.Picture.empty() &&
      image.loadFromData(reinterpret_cast<const uchar *>(item_.Picture.data()),
                         static_cast<int>(item_.Picture.size()), "BMP")) {
    const QSize box(Scaled(kPictureWidth), Scaled(kPictureHeight));
    // Larger images are only ever shrunk, keeping their aspect: 200x100 into 100x75 gives 100x50.
    // Smaller ones keep their size and the label centres them.
    if (image.width() > box.width() || image.height() > box.height())
      image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture_->setPixmap(QPixmap::fromImage(image));
    hasPicture_ = true;
  }
  frame_->setVisible(hasPicture_);

  title_ = new QLabel(AnsiToQString(item_.Title), this);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  description_ = new QLabel(AnsiToQString(item_.Description), this);
  description_->setWordWrap(true);
  description_->setAlignment(Qt::AlignTop | Qt::AlignLeft);

  // "Read more ..." opens InfoURL and is hidden when InfoURL is empty. The download link is
  // likewise hidden without a DownloadURL.
  readMore_ =
      new TQVLinkLabel(QStringLiteral("Read more ..."), this, [this] { OpenURL(item_.InfoURL); });
  readMore_->setObjectName("ReadMoreLink");
  readMore_->setVisible(!item_.InfoURL.empty());
  // The panel passes itself with DownloadClicked, so one slot can serve every panel in a page.
  download_ = new TQVLinkLabel(QString::fromStdString(DownloadLinkText(item_.Size)), this,
                               [this] { emit DownloadClicked(this); });
  download_->setObjectName("DownloadLink");
  download_->setVisible(!item_.DownloadURL.empty());
  // A starting size only. A stretching panel in a one-column box is resized to the viewport width
  // and to HeightForWidth.
  resize(400, Scaled(97));
}

// Never scales below 96 DPI: at 72 DPI the factor stays 1. The integer division rounds down, so 97
// at 120 DPI gives 121.
int TQVDlPanel::Scaled(int pixels) const {
  return pixels * std::max(96, logicalDpiY()) / 96;
}

int TQVDlPanel::TextLeft() const {
  // At 96 DPI this is 8 + 100 + 4 (the frame's bevel) + 12 (gap) = 124. Without a picture it is 8.
  return hasPicture_ ? kFrameLeft + Scaled(kPictureWidth) + 4 + 12 : kFrameLeft;
}

int TQVDlPanel::HeightForWidth(int width) const {
  // The floor of 40 keeps the wrap width positive on very narrow panels.
  const int textWidth = std::max(40, width - TextLeft() - 8);
  // This agrees with Lay's title bottom + 5, because QRect::bottom is top + height - 1.
  const int descriptionTop = kFrameTop + title_->sizeHint().height() + 4;
  const int descriptionBottom = descriptionTop + description_->heightForWidth(textWidth);
  const int links = std::max(readMore_->sizeHint().height(), download_->sizeHint().height());
  // The height the picture frame needs: 8 + 75 + 4 + 8 = 95 at 96 DPI.
  const int framed = 2 * kFrameTop + Scaled(kPictureHeight) + 4;
  // The tallest of the text stack, the picture frame and the minimum of 97 scaled pixels. A
  // one-line description usually loses to the minimum.
  return std::max({descriptionBottom + kLinkGap + links, framed, Scaled(97)});
}

void TQVDlPanel::resizeEvent(QResizeEvent *event) {
  TQVIdxPanel::resizeEvent(event);
  // The layout follows the current width on every resize. This includes the resize the box makes
  // from HeightForWidth.
  Guarded([&] { Lay(width()); });
}

void TQVDlPanel::Lay(int width) {
  // The frame is 4 pixels larger than the picture to hold its 2-pixel bevel on each side. The
  // picture sits at (2,2) inside it.
  frame_->setGeometry(kFrameLeft, kFrameTop, Scaled(kPictureWidth) + 4, Scaled(kPictureHeight) + 4);
  picture_->setGeometry(2, 2, Scaled(kPictureWidth), Scaled(kPictureHeight));
  const int left = TextLeft(), textWidth = std::max(40, width - left - 8);
  title_->setGeometry(left, kFrameTop, textWidth, title_->sizeHint().height());
  const int descriptionTop = title_->geometry().bottom() + 5;
  description_->setGeometry(left, descriptionTop, textWidth,
                            description_->heightForWidth(textWidth));
  // The links are anchored to the panel's bottom, not to the description, so any extra height
  // lands between the two. The read-more height is used for both links.
  const int linkTop = height() - readMore_->sizeHint().height() - 6;
  readMore_->move(left, linkTop);
  // The download link is right-aligned 12 pixels from the edge.
  download_->move(width - download_->sizeHint().width() - 12, linkTop);
}

void TQVDlPanel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // The selected panel is tinted; a rule parts each panel from the next.
  const QPalette &colours = palette();
  // lighter(185) turns the highlight colour into a pale tint, so the text stays readable on it.
  p.fillRect(rect(), Selected() ? colours.color(QPalette::Highlight).lighter(185)
                                : colours.color(QPalette::Base));
  p.setPen(colours.color(QPalette::Mid));
  // The rule is on the bottom pixel row, inset 8 pixels at each end.
  p.drawLine(8, height() - 1, width() - 8, height() - 1);
}
