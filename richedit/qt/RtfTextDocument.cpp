// The RTF model to QTextDocument and back.
#include "richedit/qt/RtfTextDocument.h"
#include "platform/ByteCursor.h"

#include <QBuffer>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <cmath>
#include <deque>
#include <unordered_map>

namespace {

// Copies exactly size() bytes, so zero bytes inside picture or object data survive; Str below does
// the same in the other direction.
QByteArray Bytes(const std::string &s) {
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}
std::string Str(const QByteArray &b) {
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// TColor keeps red in the low byte, green in the next and blue in the third: 0x00FF8000 gives red
// 0x00, green 0x80, blue 0xFF. ToTColor packs the same way and drops alpha.
QColor ToQColor(TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
TColor ToTColor(const QColor &c) {
  return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 |
         static_cast<TColor>(c.blue()) << 16;
}

// Px divides by kTwipsPerPixel without rounding, and Twips rounds to the nearest whole twip, so a
// value read back after Px may differ from the original by less than one twip.
double Px(int twips) {
  return static_cast<double>(twips) / kTwipsPerPixel;
}
int Twips(double px) {
  return static_cast<int>(std::lround(px * kTwipsPerPixel));
}

// Only the five numbered styles have their own Qt style; every other value, Bullet included, is
// shown as a disc.
QTextListFormat::Style ListStyle(TRtfNumberStyle style) {
  switch (style) {
  case TRtfNumberStyle::Arabic:
    return QTextListFormat::ListDecimal;
  case TRtfNumberStyle::LowerLetter:
    return QTextListFormat::ListLowerAlpha;
  case TRtfNumberStyle::UpperLetter:
    return QTextListFormat::ListUpperAlpha;
  case TRtfNumberStyle::LowerRoman:
    return QTextListFormat::ListLowerRoman;
  case TRtfNumberStyle::UpperRoman:
    return QTextListFormat::ListUpperRoman;
  default:
    return QTextListFormat::ListDisc;
  }
}

// The reverse of ListStyle: any Qt style it does not name, such as disc, circle or square, is read
// back as Bullet, so bullet lists survive a round trip.
TRtfNumberStyle NumberStyle(QTextListFormat::Style style) {
  switch (style) {
  case QTextListFormat::ListDecimal:
    return TRtfNumberStyle::Arabic;
  case QTextListFormat::ListLowerAlpha:
    return TRtfNumberStyle::LowerLetter;
  case QTextListFormat::ListUpperAlpha:
    return TRtfNumberStyle::UpperLetter;
  case QTextListFormat::ListLowerRoman:
    return TRtfNumberStyle::LowerRoman;
  case QTextListFormat::ListUpperRoman:
    return TRtfNumberStyle::UpperRoman;
  default:
    return TRtfNumberStyle::Bullet;
  }
}

// Builds a Qt block format from paragraph settings held in twips, converting each distance to
// pixels; an alignment other than center, right or justify becomes left.
QTextBlockFormat BlockFormat(const TRtfParaFormat &p) {
  QTextBlockFormat f;
  switch (p.Align) {
  case TRtfAlign::Center:
    f.setAlignment(Qt::AlignHCenter);
    break;
  case TRtfAlign::Right:
    f.setAlignment(Qt::AlignRight);
    break;
  case TRtfAlign::Justify:
    f.setAlignment(Qt::AlignJustify);
    break;
  default:
    f.setAlignment(Qt::AlignLeft);
    break;
  }
  f.setLeftMargin(Px(p.LeftIndent));
  f.setRightMargin(Px(p.RightIndent));
  f.setTextIndent(Px(p.FirstIndent));
  f.setTopMargin(Px(p.SpaceBefore));
  f.setBottomMargin(Px(p.SpaceAfter));
  // Positive spacing with LineMultiple is a multiple of 240 twips turned into a percentage (360
  // gives 150%); positive without it is a minimum height; negative is an exact height of its
  // magnitude.
  if (p.LineSpacing > 0 && p.LineMultiple)
    f.setLineHeight(p.LineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
  else if (p.LineSpacing > 0)
    f.setLineHeight(Px(p.LineSpacing), QTextBlockFormat::MinimumHeight);
  else if (p.LineSpacing < 0)
    f.setLineHeight(Px(-p.LineSpacing), QTextBlockFormat::FixedHeight);
  // Center and right tabs map directly, decimal tabs become delimiter tabs lined up on '.', and
  // any other kind stays a left tab.
  QList<QTextOption::Tab> tabs;
  for (const TRtfTab &t : p.Tabs) {
    QTextOption::TabType type = QTextOption::LeftTab;
    if (t.Kind == TRtfTabKind::Center) type = QTextOption::CenterTab;
    if (t.Kind == TRtfTabKind::Right) type = QTextOption::RightTab;
    if (t.Kind == TRtfTabKind::Decimal) type = QTextOption::DelimiterTab;
    tabs.append(QTextOption::Tab(Px(t.Position), type,
                                 t.Kind == TRtfTabKind::Decimal ? QChar('.') : QChar()));
  }
  // Tab positions are set only when the paragraph has some, so a paragraph without tabs carries no
  // tab property at all.
  if (!tabs.isEmpty()) f.setTabPositions(tabs);
  return f;
}

// The reverse of BlockFormat, reading a block's format and the list it belongs to back into a
// paragraph in twips.
TRtfParaFormat ParaFormat(const QTextBlock &block) {
  const QTextBlockFormat f = block.blockFormat();
  TRtfParaFormat p;
  // Only horizontal bits count; center is tested first, and left or unset alignment keeps the
  // paragraph's default.
  const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
  if (a & Qt::AlignHCenter)
    p.Align = TRtfAlign::Center;
  else if (a & Qt::AlignRight)
    p.Align = TRtfAlign::Right;
  else if (a & Qt::AlignJustify)
    p.Align = TRtfAlign::Justify;
  p.LeftIndent = Twips(f.leftMargin());
  p.RightIndent = Twips(f.rightMargin());
  p.FirstIndent = Twips(f.textIndent());
  p.SpaceBefore = Twips(f.topMargin());
  p.SpaceAfter = Twips(f.bottomMargin());
  switch (f.lineHeightType()) {
  case QTextBlockFormat::ProportionalHeight:
    // A proportional 100% is single spacing and stays at the default; 150% becomes 360 twips with
    // LineMultiple set, undoing BlockFormat.
    if (std::lround(f.lineHeight()) != 100) {
      p.LineSpacing = static_cast<int>(std::lround(f.lineHeight() * 240.0 / 100.0));
      p.LineMultiple = true;
    }
    break;
  case QTextBlockFormat::MinimumHeight:
    p.LineSpacing = Twips(f.lineHeight());
    break;
  case QTextBlockFormat::FixedHeight:
    // An exact height is written back negative, the sign BlockFormat reads as FixedHeight.
    p.LineSpacing = -Twips(f.lineHeight());
    break;
  default:
    break;
  }
  for (const QTextOption::Tab &t : f.tabPositions()) {
    TRtfTab tab;
    tab.Position = Twips(t.position);
    if (t.type == QTextOption::CenterTab) tab.Kind = TRtfTabKind::Center;
    if (t.type == QTextOption::RightTab) tab.Kind = TRtfTabKind::Right;
    if (t.type == QTextOption::DelimiterTab) tab.Kind = TRtfTabKind::Decimal;
    p.Tabs.push_back(tab);
  }
  if (QTextList *list = block.textList()) {
    const QTextListFormat lf = list->format();
    p.Numbering.Style = NumberStyle(lf.style());
    // Lists not built by RtfToTextDocument, such as pasted ones, lack the start property and are
    // numbered from 1.
    p.Numbering.Start = lf.hasProperty(RtfProperty::NumberingStart)
                            ? lf.property(RtfProperty::NumberingStart).toInt()
                            : 1;
    p.Numbering.TextBefore = lf.numberPrefix().toStdString();
    p.Numbering.TextAfter = lf.numberSuffix().toStdString();
    p.Numbering.Bullet = Str(lf.property(RtfProperty::NumberingBullet).toByteArray());
    // Lists from elsewhere hold no bullet bytes, so a bullet list without them still gets a bullet
    // character to write.
    if (p.Numbering.Style == TRtfNumberStyle::Bullet && p.Numbering.Bullet.empty())
      p.Numbering.Bullet = "\xE2\x80\xA2"; // U+2022
    p.Numbering.Indent = lf.property(RtfProperty::NumberingIndent).toInt();
  }
  return p;
}

// A font index outside the font table falls back to DefaultFont; when that is out of range too no
// family is set and the document's default font applies. Size is in half points: 24 gives 12 pt.
QTextCharFormat CharFormat(const TRtfDocument &doc, const TRtfCharFormat &c) {
  QTextCharFormat f;
  const int font =
      c.Font >= 0 && c.Font < static_cast<int>(doc.Fonts.size()) ? c.Font : doc.DefaultFont;
  if (font >= 0 && font < static_cast<int>(doc.Fonts.size()))
    f.setFontFamilies({QString::fromStdString(doc.Fonts[static_cast<std::size_t>(font)].Name)});
  if (c.Size > 0) f.setFontPointSize(c.Size / 2.0);
  if (c.Color != RtfAutoColor) f.setForeground(ToQColor(c.Color));
  if (c.Highlight != RtfAutoColor) f.setBackground(ToQColor(c.Highlight));
  // Only what differs from plain text is set: fewer properties make formats
  // cheaper to compare, and a missing one reads as plain.
  if (c.Bold) f.setFontWeight(QFont::Bold);
  if (c.Italic) f.setFontItalic(true);
  if (c.Underline) f.setFontUnderline(true);
  if (c.StrikeOut) f.setFontStrikeOut(true);
  if (c.Vertical == TRtfVertical::Sub) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
  if (c.Vertical == TRtfVertical::Super) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  // A hyperlink only becomes an anchor with its target; its colour and underline come from the
  // run's own fields, not from being a link.
  if (!c.Link.empty()) {
    f.setAnchor(true);
    f.setAnchorHref(QString::fromStdString(c.Link));
  }
  // Protection is kept in a custom property so it is written back by RtfCharFormat.
  if (c.Protected) f.setProperty(RtfProperty::Protected, true);
  return f;
}

// The reverse of CharFormat: each property missing from f is taken from base, and the family's
// index comes from doc.FontIndex.
TRtfCharFormat RtfCharFormat(TRtfDocument &doc, const QTextCharFormat &f, const QFont &base) {
  TRtfCharFormat c;
  const QStringList families = f.fontFamilies().toStringList();
  const QString family = !families.isEmpty() ? families.first() : base.family();
  c.Font = doc.FontIndex(family.toStdString());
  const double points =
      f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : base.pointSizeF();
  // Half points are rounded: 10.5 pt gives 21. A non-positive point size, which QFont reports for
  // a font sized in pixels, becomes 24, that is 12 pt.
  c.Size = points > 0 ? static_cast<int>(std::lround(points * 2)) : 24;
  if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
    c.Color = ToTColor(f.foreground().color());
  if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
    c.Highlight = ToTColor(f.background().color());
  // Weights from DemiBold up count as bold, so Medium reads as not bold.
  c.Bold = f.fontWeight() >= QFont::DemiBold;
  c.Italic = f.fontItalic();
  c.Underline = f.fontUnderline();
  c.StrikeOut = f.fontStrikeOut();
  if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) c.Vertical = TRtfVertical::Sub;
  if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) c.Vertical = TRtfVertical::Super;
  // For a detected link the colour and underline saved before detection are restored, and no Link
  // is set, so detected addresses are written as plain text.
  if (f.property(RtfProperty::AutoLink).toBool()) {
    // A detected link is stored as the text it was, without the link's look.
    const QBrush before = qvariant_cast<QBrush>(f.property(RtfProperty::AutoLinkColor));
    c.Color = before.style() != Qt::NoBrush ? ToTColor(before.color()) : RtfAutoColor;
    c.Underline = f.property(RtfProperty::AutoLinkUnderline).toBool();
  } else if (f.isAnchor()) {
    c.Link = f.anchorHref().toStdString();
  }
  c.Protected = f.property(RtfProperty::Protected).toBool();
  return c;
}

// Every picture field is stored on the image format so TextDocumentToRtf can rebuild the same
// bytes, kind and sizes; PictureFromProperties reads them back in the same keys.
void SetPictureProperties(QTextImageFormat &f, const TRtfPicture &p) {
  f.setProperty(RtfProperty::PictureKind, static_cast<int>(p.Kind));
  f.setProperty(RtfProperty::PictureData, Bytes(p.Data));
  f.setProperty(RtfProperty::PictureWidth, p.Width);
  f.setProperty(RtfProperty::PictureHeight, p.Height);
  f.setProperty(RtfProperty::PictureGoalWidth, p.GoalWidth);
  f.setProperty(RtfProperty::PictureGoalHeight, p.GoalHeight);
  f.setProperty(RtfProperty::PictureKindParam, p.KindParam);
  f.setProperty(RtfProperty::PictureKindWord, Bytes(p.KindWord));
  f.setProperty(RtfProperty::PictureScaleX, p.ScaleX);
  f.setProperty(RtfProperty::PictureScaleY, p.ScaleY);
}

// A picture stored without scale properties is read as 100% in each direction.
TRtfPicture PictureFromProperties(const QTextImageFormat &f) {
  TRtfPicture p;
  p.Kind = static_cast<TRtfPictureKind>(f.property(RtfProperty::PictureKind).toInt());
  p.Data = Str(f.property(RtfProperty::PictureData).toByteArray());
  p.Width = f.property(RtfProperty::PictureWidth).toInt();
  p.Height = f.property(RtfProperty::PictureHeight).toInt();
  p.GoalWidth = f.property(RtfProperty::PictureGoalWidth).toInt();
  p.GoalHeight = f.property(RtfProperty::PictureGoalHeight).toInt();
  p.KindParam = f.property(RtfProperty::PictureKindParam).toInt();
  p.KindWord = Str(f.property(RtfProperty::PictureKindWord).toByteArray());
  p.ScaleX = f.hasProperty(RtfProperty::PictureScaleX)
                 ? f.property(RtfProperty::PictureScaleX).toInt()
                 : 100;
  p.ScaleY = f.hasProperty(RtfProperty::PictureScaleY)
                 ? f.property(RtfProperty::PictureScaleY).toInt()
                 : 100;
  // The shown size, which the user may have changed, gives the goal size.
  if (f.width() > 0)
    p.GoalWidth =
        static_cast<int>(std::lround(f.width() * kTwipsPerPixel * 100.0 / std::max(1, p.ScaleX)));
  if (f.height() > 0)
    p.GoalHeight =
        static_cast<int>(std::lround(f.height() * kTwipsPerPixel * 100.0 / std::max(1, p.ScaleY)));
  return p;
}

// Display size in pixels of a picture from its goal size, scale or pixels.
QSizeF PictureSize(const TRtfPicture &p, const QImage &image) {
  // Goal sizes in twips are used when set, otherwise the image's pixels, then each side is scaled:
  // GoalWidth 0, a 100 px wide image and ScaleX 150 give 150 px.
  double w = p.GoalWidth > 0 ? Px(p.GoalWidth) : image.width();
  double h = p.GoalHeight > 0 ? Px(p.GoalHeight) : image.height();
  return {w * p.ScaleX / 100.0, h * p.ScaleY / 100.0};
}

// A picture that is not part of our model (pasted from elsewhere) becomes PNG.
TRtfPicture PictureFromResource(const QTextDocument &doc, const QTextImageFormat &f) {
  // The image is looked up as a document resource first, then as a file path; when both fail the
  // picture comes back with empty Data, which TextDocumentToRtf skips. Found images are re-encoded
  // as PNG.
  TRtfPicture p;
  const QVariant res = doc.resource(QTextDocument::ImageResource, QUrl(f.name()));
  QImage image = res.value<QImage>();
  if (image.isNull()) image = QImage(f.name());
  if (image.isNull()) return p;
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  p.Kind = TRtfPictureKind::Png;
  p.Data = Str(png);
  p.Width = image.width();
  p.Height = image.height();
  p.GoalWidth = Twips(f.width() > 0 ? f.width() : image.width());
  p.GoalHeight = Twips(f.height() > 0 ? f.height() : image.height());
  return p;
}

// Starts from the link's hash and folds each other field in with a shift-and-xor step; the five
// flags are packed as bits into one value so they cost a single step.
struct TCharFormatHash {
  std::size_t operator()(const TRtfCharFormat &f) const noexcept {
    std::size_t h = std::hash<std::string>()(f.Link);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9E3779B97F4A7C15u + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(f.Font));
    mix(static_cast<std::size_t>(f.Size));
    mix(f.Color);
    mix(f.Highlight);
    mix(static_cast<std::size_t>(f.Vertical));
    mix(static_cast<std::size_t>(f.Bold) | static_cast<std::size_t>(f.Italic) << 1 |
        static_cast<std::size_t>(f.Underline) << 2 | static_cast<std::size_t>(f.StrikeOut) << 3 |
        static_cast<std::size_t>(f.Protected) << 4);
    return h;
  }
};

// Each distinct model format becomes one QTextCharFormat, converted once and
// handed out by reference (the map's nodes never move): equal formats are
// equal addresses, and Qt finds a format it has seen by its cached hash.
class TCharFormats {
public:
  explicit TCharFormats(const TRtfDocument &rtf) : rtf_(rtf) {}
  // On a miss the format is converted once through CharFormat and stored; the returned reference
  // lives as long as this TCharFormats, which RtfToTextDocument keeps for the whole build.
  const QTextCharFormat &Of(const TRtfCharFormat &f) {
    auto it = formats_.find(f);
    if (it == formats_.end()) it = formats_.emplace(f, CharFormat(rtf_, f)).first;
    return it->second;
  }

private:
  const TRtfDocument &rtf_;
  std::unordered_map<TRtfCharFormat, QTextCharFormat, TCharFormatHash> formats_;
};

// A run's text as the editor holds it, decoded into one buffer that every
// run reuses; line breaks inside a paragraph become line separators.
class TRunText {
public:
  // The buffer is grown to the decoder's worst-case size, decoded into directly and cut to what
  // was written; the returned reference is overwritten by the next call, so it must be used first.
  const QString &Of(const std::string &utf8) {
    text_.resize(decoder_.requiredSpace(static_cast<qsizetype>(utf8.size())));
    const QChar *last = decoder_.appendToBuffer(text_.data(), QByteArrayView(utf8));
    text_.truncate(last - text_.constData());
    // Only runs holding '\n' pay for the replacement; a line separator keeps the break inside one
    // block, and TextDocumentToRtf turns it back into '\n'.
    if (utf8.find('\n') != std::string::npos)
      text_.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    return text_;
  }

private:
  // Each run decodes on its own, as QString::fromUtf8 would: a broken
  // sequence at a run's end does not reach into the next, and a byte order
  // mark opening a run is dropped.
  QStringDecoder decoder_{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
  QString text_;
};

} // namespace

// Decodes PNG and JPEG directly and bitmaps through a rebuilt BMP header; any other kind, or data
// that fails to decode, gives a grey crossed placeholder sized from the goal size.
QImage RtfPictureImage(const TRtfPicture &picture) {
  QImage image;
  const QByteArray data = Bytes(picture.Data);
  switch (picture.Kind) {
  case TRtfPictureKind::Png:
    image.loadFromData(data, "PNG");
    break;
  case TRtfPictureKind::Jpeg:
    image.loadFromData(data, "JPEG");
    break;
  case TRtfPictureKind::Dib:
  case TRtfPictureKind::Bitmap: {
    // A device-independent bitmap lacks the 14-byte file header that BMP
    // readers expect; build one from the info header's size and colours.
    if (data.size() >= 40) {
      const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
      const auto u32 = [&](int at) { return quint32{qvos::LoadLE32(bytes + at)}; };
      const quint32 headerSize = u32(0);
      const quint16 bits = qvos::LoadLE16(bytes + 14);
      quint32 colors = u32(32);
      if (colors == 0 && bits <= 8) colors = 1u << bits;
      const quint32 compression = u32(16);
      // Compression 3 with a 40-byte header means three 4-byte colour masks follow the header; a
      // 40-byte header with 8 bits and full palette puts the pixels at 14 + 40 + 1024 = 1078.
      quint32 masks = (compression == 3 && headerSize == 40) ? 12 : 0;
      const quint32 offset = 14 + headerSize + colors * 4 + masks;
      QByteArray bmp("BM");
      const auto put32 = [&bmp](quint32 v) {
        for (int i = 0; i < 4; ++i)
          bmp.append(static_cast<char>((v >> (8 * i)) & 0xFF));
      };
      // The file size counts the 14-byte header plus all the DIB bytes.
      put32(14 + static_cast<quint32>(data.size())); // file size
      put32(0);                                      // reserved
      put32(offset);                                 // where the pixels start
      bmp.append(data);
      image.loadFromData(bmp, "BMP");
    }
    // When the data is too short for a header or the rebuilt BMP fails, Qt guesses the format from
    // the bytes themselves.
    if (image.isNull()) image.loadFromData(data);
    break;
  }
  default:
    break;
  }
  if (!image.isNull()) return image;
  // The placeholder takes the goal size in pixels, or 64 by 48 without one, each side clamped to
  // 16..2000, so a huge goal size still gives an image of at most 2000 px.
  const int w =
      std::clamp(picture.GoalWidth > 0 ? picture.GoalWidth / kTwipsPerPixel : 64, 16, 2000);
  const int h =
      std::clamp(picture.GoalHeight > 0 ? picture.GoalHeight / kTwipsPerPixel : 48, 16, 2000);
  QImage placeholder(w, h, QImage::Format_ARGB32);
  placeholder.fill(QColor(245, 245, 245));
  QPainter painter(&placeholder);
  painter.setPen(QColor(160, 160, 160));
  painter.drawRect(0, 0, w - 1, h - 1);
  painter.drawLine(0, 0, w - 1, h - 1);
  painter.drawLine(0, h - 1, w - 1, 0);
  return placeholder;
}

// Draws a 96 by 72 transparent image: the theme's document icon, or a drawn page when the theme
// has none, with the class name word-wrapped below; an empty name shows "Object".
QImage RtfObjectIcon(const std::string &className) {
  const QString label =
      QString::fromStdString(className.empty() ? std::string("Object") : className);
  QImage image(96, 72, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QIcon icon = QIcon::fromTheme("text-x-generic");
  if (!icon.isNull()) {
    painter.drawPixmap(32, 4, icon.pixmap(32, 32));
  } else {
    painter.setBrush(QColor(250, 250, 250));
    painter.setPen(QColor(90, 90, 90));
    painter.drawRect(34, 4, 28, 34);
    painter.drawLine(40, 14, 56, 14);
    painter.drawLine(40, 20, 56, 20);
    painter.drawLine(40, 26, 52, 26);
  }
  painter.setPen(Qt::black);
  painter.drawText(QRect(0, 42, 96, 30), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, label);
  return image;
}

// Rebuilds document from scratch; the default font family is set only when DefaultFont indexes the
// font table.
void RtfToTextDocument(const TRtfDocument &rtf, QTextDocument &document) {
  document.clear();
  if (rtf.DefaultFont >= 0 && rtf.DefaultFont < static_cast<int>(rtf.Fonts.size())) {
    QFont font = document.defaultFont();
    font.setFamily(
        QString::fromStdString(rtf.Fonts[static_cast<std::size_t>(rtf.DefaultFont)].Name));
    document.setDefaultFont(font);
  }
  // Building records no undo steps: the loaded text is where undo starts.
  const bool undo = document.isUndoRedoEnabled();
  document.setUndoRedoEnabled(false);
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  TCharFormats formats(rtf);
  TRunText runText;
  // A deque keeps returned references valid while it grows; searching from the newest entry finds
  // the format quickly when consecutive paragraphs share it.
  std::deque<std::pair<TRtfParaFormat, QTextBlockFormat>> blockFormats;
  const auto blockFormatOf = [&](const TRtfParaFormat &f) -> const QTextBlockFormat & {
    for (auto it = blockFormats.rbegin(); it != blockFormats.rend(); ++it)
      if (it->first == f) return it->second;
    blockFormats.emplace_back(f, BlockFormat(f));
    return blockFormats.back().second;
  };
  QTextList *list = nullptr;
  TRtfNumbering listNumbering;
  int resource = 0;
  for (std::size_t i = 0; i < rtf.Paragraphs.size(); ++i) {
    const TRtfParagraph &para = rtf.Paragraphs[i];
    const QTextBlockFormat &blockFormat = blockFormatOf(para.Format);
    // The cleared document already holds one block, which the first paragraph reuses; every later
    // paragraph inserts a new block.
    if (i == 0)
      cursor.setBlockFormat(blockFormat);
    else
      cursor.insertBlock(blockFormat);
    // The block's own character format gives an empty paragraph its height.
    if (para.Runs.empty() && i > 0)
      cursor.setBlockCharFormat(cursor.charFormat());
    else if (!para.Runs.empty() && i == 0)
      cursor.setBlockCharFormat(formats.Of(para.Runs.front().Format));
    // No numbering ends the current list; a paragraph whose numbering equals the previous one's
    // joins that list; anything else starts a new list, so a plain paragraph between two equal
    // ones restarts the numbering.
    const TRtfNumbering &n = para.Format.Numbering;
    if (n.Style == TRtfNumberStyle::None) {
      list = nullptr;
    } else if (list && n == listNumbering) {
      list->add(cursor.block());
    } else {
      QTextListFormat lf;
      lf.setStyle(ListStyle(n.Style));
      lf.setProperty(RtfProperty::NumberingStart, n.Start); // Qt 6.4 numbers lists from 1
      lf.setNumberPrefix(QString::fromStdString(n.TextBefore));
      lf.setNumberSuffix(QString::fromStdString(n.TextAfter));
      lf.setProperty(RtfProperty::NumberingBullet, Bytes(n.Bullet));
      lf.setProperty(RtfProperty::NumberingIndent, n.Indent);
      lf.setIndent(0);
      list = cursor.createList(lf); // an explicit list indent leaves the block's margins alone
      listNumbering = n;
    }
    // One insertText per run: QTextDocument's own cost per call (about a
    // microsecond, mostly walking its fragment tree) dwarfs the characters,
    // and inserting a paragraph at once to restyle parts of it after costs
    // more tree walks than it saves.
    for (const TRtfRun &run : para.Runs) {
      // A picture or object run whose index lies outside its table inserts nothing.
      const QTextCharFormat &format = formats.Of(run.Format);
      if (run.Kind == TRtfRunKind::Text) {
        cursor.insertText(runText.Of(run.Text), format);
        continue;
      }
      QTextImageFormat image;
      // Merging the run's format gives a picture the same link and protection as text in that run.
      image.merge(format);
      if (run.Kind == TRtfRunKind::Picture && run.Index >= 0 &&
          run.Index < static_cast<int>(rtf.Pictures.size())) {
        const TRtfPicture &p = rtf.Pictures[static_cast<std::size_t>(run.Index)];
        const QImage shown = RtfPictureImage(p);
        // One counter names pictures and objects alike, so every resource name in the document
        // differs: rtfpict:0, rtfobj:1 and so on.
        const QString name = QStringLiteral("rtfpict:%1").arg(resource++);
        document.addResource(QTextDocument::ImageResource, QUrl(name), shown);
        image.setName(name);
        const QSizeF size = PictureSize(p, shown);
        image.setWidth(size.width());
        image.setHeight(size.height());
        SetPictureProperties(image, p);
        cursor.insertImage(image);
      } else if (run.Kind == TRtfRunKind::Object && run.Index >= 0 &&
                 run.Index < static_cast<int>(rtf.Objects.size())) {
        const TRtfObject &o = rtf.Objects[static_cast<std::size_t>(run.Index)];
        const QImage shown = o.HasResult ? RtfPictureImage(o.Result) : RtfObjectIcon(o.ClassName);
        const QString name = QStringLiteral("rtfobj:%1").arg(resource++);
        document.addResource(QTextDocument::ImageResource, QUrl(name), shown);
        image.setName(name);
        QSizeF size = o.HasResult ? PictureSize(o.Result, shown) : QSizeF(shown.size());
        // An object's own size in twips wins when both sides are positive; otherwise the result
        // picture's size or the icon's pixels are used.
        if (o.Width > 0 && o.Height > 0) size = QSizeF(Px(o.Width), Px(o.Height));
        image.setWidth(size.width());
        image.setHeight(size.height());
        // The object's raw RTF and parts ride on the format so saving can write them back; a
        // result picture's properties also set PictureData, which is how TextDocumentToRtf tells
        // HasResult.
        image.setProperty(RtfProperty::IsObject, true);
        image.setProperty(RtfProperty::ObjectRaw, Bytes(o.Raw));
        image.setProperty(RtfProperty::ObjectClass, Bytes(o.ClassName));
        image.setProperty(RtfProperty::ObjectData, Bytes(o.Data));
        image.setProperty(RtfProperty::ObjectWidth, o.Width);
        image.setProperty(RtfProperty::ObjectHeight, o.Height);
        if (o.HasResult) SetPictureProperties(image, o.Result);
        cursor.insertImage(image);
      }
    }
  }
  // Closing the edit block and restoring the earlier undo setting leaves the loaded text as the
  // first undo state.
  cursor.endEditBlock();
  document.setUndoRedoEnabled(undo);
}

// Walks every block and fragment in order, one paragraph per block; the document's default font is
// registered first so it becomes DefaultFont.
TRtfDocument TextDocumentToRtf(const QTextDocument &document) {
  TRtfDocument rtf;
  const QFont base = document.defaultFont();
  rtf.DefaultFont = rtf.FontIndex(base.family().toStdString());
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    rtf.AddParagraph(ParaFormat(block));
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat format = fragment.charFormat();
      const TRtfCharFormat runFormat = RtfCharFormat(rtf, format, base);
      QString text = fragment.text();
      if (format.isImageFormat()) {
        const QTextImageFormat image = format.toImageFormat();
        // One fragment may hold several equal images next to each other.
        for (qsizetype k = 0; k < text.size(); ++k) {
          // IsObject marks objects, PictureData marks pictures from our model, and anything else
          // is a foreign image converted through its resource or dropped when it cannot be loaded.
          if (image.property(RtfProperty::IsObject).toBool()) {
            TRtfObject o;
            o.Raw = Str(image.property(RtfProperty::ObjectRaw).toByteArray());
            o.ClassName = Str(image.property(RtfProperty::ObjectClass).toByteArray());
            o.Data = Str(image.property(RtfProperty::ObjectData).toByteArray());
            o.Width = image.property(RtfProperty::ObjectWidth).toInt();
            o.Height = image.property(RtfProperty::ObjectHeight).toInt();
            o.HasResult = image.hasProperty(RtfProperty::PictureData);
            if (o.HasResult) o.Result = PictureFromProperties(image);
            rtf.AddObject(std::move(o), runFormat);
          } else if (image.hasProperty(RtfProperty::PictureData)) {
            rtf.AddPicture(PictureFromProperties(image), runFormat);
          } else {
            TRtfPicture p = PictureFromResource(document, image);
            if (!p.Data.empty()) rtf.AddPicture(std::move(p), runFormat);
          }
        }
        continue;
      }
      // Undoes TRunText: line separators become '\n' again before the run is stored as UTF-8.
      text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
      text.replace(QChar(QChar::Nbsp), QChar(0x00A0));
      rtf.AddText(text.toStdString(), runFormat);
    }
  }
  return rtf;
}
