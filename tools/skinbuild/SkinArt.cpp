// skinart FOLDER: draws the pictures of the default skin, a leather-bound book
// with gilt tooling, into FOLDER as PNG files for skinbuild. Deterministic: the
// same program draws the same pictures.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <utility>

namespace {

// Set once in main; every Save writes below this folder.
QString out;
// Counts pictures that could not be written, and a wrong clock count; main exits with 1 when it is
// nonzero.
int failures = 0;

const QColor kLeather(0x5b, 0x24, 0x1a); // oxblood
const QColor kLeatherDark(0x3a, 0x16, 0x10);
const QColor kGold(0xd4, 0xaf, 0x5a);
const QColor kGoldDark(0x8a, 0x6a, 0x2a);
const QColor kGoldLight(0xf5, 0xde, 0x9a);
const QColor kPage(0xf4, 0xea, 0xd0); // the page colour of the preview panel
const QColor kPageEdge(0xe2, 0xd3, 0xad);
const QColor kInk(0x4a, 0x2c, 0x1a);

// A failed write is reported and counted, but drawing goes on with the next picture.
void Save(const QImage &img, const QString &name) {
  if (!img.save(out + "/" + name)) {
    std::fprintf(stderr, "skinart: cannot write %s\n", qPrintable(name));
    ++failures;
  }
}

// Format_RGB32 is opaque, so each picture is fully covered. The fill defaults to black and is
// mostly painted over.
QImage Blank(int w, int h, QColor c = Qt::black) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

// Leather: a base colour, soft mottling and a fine pebble grain. The grain
// depends on the absolute position so that neighbouring pictures match.
void Leather(QImage &img, QRect r, QColor base = kLeather, int ox = 0, int oy = 0) {
  // Mixes the two coordinates into a repeatable value from 0 to 255, so the same position always
  // gets the same grain.
  auto hash = [](int x, int y) {
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return int((h ^ (h >> 16)) & 0xFF);
  };
  // Value noise: each cell corner gets a hashed value, and points between the corners are blended
  // with the smoothstep weight s = f*f*(3-2f). That weight gives 0.5 at a cell's middle (0.25 * 2)
  // and eases towards the corners.
  auto smooth = [&](double x, double y, int cell) {
    const int x0 = int(std::floor(x / cell)), y0 = int(std::floor(y / cell));
    const double fx = x / cell - x0, fy = y / cell - y0;
    auto v = [&](int a, int b) { return hash(a * 7 + 1, b * 13 + 5) / 255.0; };
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double top = v(x0, y0) * (1 - sx) + v(x0 + 1, y0) * sx;
    const double bot = v(x0, y0 + 1) * (1 - sx) + v(x0 + 1, y0 + 1) * sx;
    return top * (1 - sy) + bot * sy;
  };
  // Rectangles reaching past the image are clipped first, so scanLine is only asked for rows that
  // exist.
  r = r.intersected(img.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = r.left(); x <= r.right(); ++x) {
      // The grain follows ox and oy added to the pixel's place, not the image's own place. Two
      // pictures drawn with matching offsets therefore continue each other's pattern.
      const int ax = x + ox, ay = y + oy;
      // Coarse (23-pixel) and finer (9-pixel) noise are mixed 0.6 to 0.4. Both lie in 0..1, so
      // mottle does too.
      const double mottle = smooth(ax, ay, 23) * 0.6 + smooth(ax, ay, 9) * 0.4;
      // Pebble grain: small cells, darker at their borders.
      const double g = smooth(ax * 1.0, ay * 1.0, 3);
      // (g - 0.5) * 10 lies in -5..5, and the integer steps round towards zero to an even level.
      // For example, g = 0.87 gives 3.7, then 3, then 1, then a grain of 2.
      const int grain = int((g - 0.5) * 10) / 2 * 2; // few levels: the files stay small
      // Mottle adds up to about 13 levels either way. Green gets half of d and blue a third, so
      // with base (0x5b, 0x24, 0x1a) and d = 10, red goes 91 to 101, green 36 to 41 and blue 26 to
      // 29.
      const int d = int((mottle - 0.5) * 26) + grain;
      line[x] = qRgb(std::clamp(base.red() + d, 0, 255), std::clamp(base.green() + d / 2, 0, 255),
                     std::clamp(base.blue() + d / 3, 0, 255));
    }
  }
}

QFont Serif(int px, bool bold = false, bool italic = false) {
  // Every text in the skin uses this one family with full hinting.
  QFont f("DejaVu Serif");
  f.setPixelSize(px);
  f.setBold(bold);
  f.setItalic(italic);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

// Gilt text: a dark impression under a gold gradient.
void GoldText(QPainter &p, QRectF r, const QString &text, const QFont &font,
              int flags = Qt::AlignCenter, bool bright = false) {
  p.setFont(font);
  // A dark copy one pixel down and right forms the stamped impression; the gradient copy over it
  // is drawn in r's own place.
  p.setPen(QColor(0x20, 0x0a, 0x06));
  p.drawText(r.translated(1, 1), flags, text);
  // The gradient runs down r's height, from light at the top to dark gold at the bottom. bright
  // changes only the top and middle stops.
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, bright ? QColor(0xff, 0xf4, 0xc8) : kGoldLight);
  g.setColorAt(0.5, bright ? QColor(0xff, 0xd8, 0x70) : kGold);
  g.setColorAt(1, kGoldDark);
  p.setPen(QPen(QBrush(g), 1));
  p.drawText(r, flags, text);
}

void GoldRule(QPainter &p, QRectF r, qreal width = 1.2) {
  // NoBrush keeps both rectangles as outlines. The first, translucent and 0.8 down and right, is
  // the shadow under the gold one.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0x20, 0x0a, 0x06, 160), width));
  p.drawRect(r.translated(0.8, 0.8));
  p.setPen(QPen(kGold, width));
  p.drawRect(r);
}

// A small gilt fleuron: four petals round a dot.
void Fleuron(QPainter &p, QPointF c, qreal s) {
  p.save();
  // Drawing about the origin lets each rotate(90) bring the next petal round. restore() then
  // returns the caller's transform and brush.
  p.translate(c);
  p.setPen(Qt::NoPen);
  for (int k = 0; k < 4; ++k) {
    p.setBrush(QColor(0x20, 0x0a, 0x06, 150));
    // Each petal is 0.44 * s wide and reaches from -s to -0.2 * s above the centre. Its shadow is
    // the same ellipse 0.8 pixel lower and to the right.
    p.drawEllipse(QRectF(-s * 0.22 + 0.8, -s + 0.8, s * 0.44, s * 0.8));
    p.setBrush(kGold);
    p.drawEllipse(QRectF(-s * 0.22, -s, s * 0.44, s * 0.8));
    p.rotate(90);
  }
  p.setBrush(kGoldLight);
  p.drawEllipse(QRectF(-s * 0.18, -s * 0.18, s * 0.36, s * 0.36));
  p.restore();
}

// Stacked page edges: thin lines parallel to the edge, for the fore-edges.
void PageLines(QPainter &p, QRect r, bool vertical) {
  p.fillRect(r, kPage);
  // One line every two pixels. Lines at k = 0, 4, 8 … are stronger (alpha 160) than those at 2, 6
  // … (alpha 90), which gives the stacked look.
  for (int k = 0; vertical ? k < r.width() : k < r.height(); k += 2) {
    p.setPen(QColor(0xc8, 0xb6, 0x8c, k % 4 ? 90 : 160));
    if (vertical)
      p.drawLine(r.left() + k, r.top(), r.left() + k, r.bottom());
    else
      p.drawLine(r.left(), r.top() + k, r.right(), r.top() + k);
  }
}

// A round gilt medallion with a small picture drawn by icon.
void Medallion(QPainter &p, QRectF r, const std::function<void(QPainter &, QRectF)> &icon,
               bool lit = false) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient's centre sits a fifth of the size up and left of the middle, so the medallion is
  // lighter towards the top left.
  QRadialGradient g(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() * 0.7);
  g.setColorAt(0, lit ? QColor(0x9a, 0x3e, 0x2a) : QColor(0x7a, 0x32, 0x22));
  g.setColorAt(1, kLeatherDark);
  p.setBrush(g);
  p.setPen(QPen(kGold, 1.6));
  p.drawEllipse(r.adjusted(1, 1, -1, -1));
  // The icon gets the inner rectangle, 22% in from each side: a 38 x 38 medallion leaves about 21
  // x 21 for it.
  icon(p, r.adjusted(r.width() * 0.22, r.height() * 0.22, -r.width() * 0.22, -r.height() * 0.22));
  p.restore();
}

void ClockIcon(QPainter &p, QRectF r) {
  p.setPen(QPen(kGoldLight, 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(r);
  const QPointF c = r.center();
  // The hands point to twelve and three, 0.35 of the height and 0.28 of the width long.
  p.drawLine(c, c - QPointF(0, r.height() * 0.35));
  p.drawLine(c, c + QPointF(r.width() * 0.28, 0));
}

void BookIcon(QPainter &p, QRectF r) {
  p.setPen(QPen(kGoldLight, 1.4));
  p.setBrush(QColor(0x7a, 0x32, 0x22));
  // The book body is narrowed by a tenth of the width on each side. The line at 30% of the width
  // marks the spine.
  p.drawRoundedRect(r.adjusted(r.width() * 0.1, 0, -r.width() * 0.1, 0), 2, 2);
  p.drawLine(QPointF(r.left() + r.width() * 0.3, r.top()),
             QPointF(r.left() + r.width() * 0.3, r.bottom()));
}

// ---------------------------------------------------------------- the cover

constexpr int kCoverW = 284, kH = 480, kTabW = 36;
constexpr QRect kClockOnCover(78, 418, 197, 44); // where the preview puts the cover clock

void DrawCover() {
  QImage img = Blank(kCoverW, kH);
  Leather(img, img.rect());
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Spine side: the hinge groove on the left.
  QLinearGradient hinge(0, 0, 22, 0);
  hinge.setColorAt(0, QColor(0, 0, 0, 120));
  hinge.setColorAt(0.6, QColor(0, 0, 0, 30));
  hinge.setColorAt(1, QColor(0, 0, 0, 0));
  // The hinge shade fades from alpha 120 at the left edge to nothing at x 22, with a darker line
  // at x 18.
  p.fillRect(QRect(0, 0, 22, kH), hinge);
  p.setPen(QPen(QColor(0, 0, 0, 90), 2));
  p.drawLine(18, 0, 18, kH);
  // Soft light from the top left.
  QRadialGradient light(QPointF(90, 120), 360);
  light.setColorAt(0, QColor(255, 220, 180, 34));
  light.setColorAt(1, QColor(0, 0, 0, 40));
  p.fillRect(img.rect(), light);
  // Double gilt frame with fleurons at the corners.
  GoldRule(p, QRectF(30.5, 8.5, 244, 463), 1.6);
  // Half-pixel coordinates put the frame lines on pixel centres, so antialiasing keeps them
  // narrow.
  GoldRule(p, QRectF(36.5, 42.5, 232, 365), 1.0);
  // The fleurons sit on the inner frame's corners: 36.5 + 232 = 268.5 and 42.5 + 365 = 407.5.
  for (QPointF c :
       {QPointF(36.5, 42.5), QPointF(268.5, 42.5), QPointF(36.5, 407.5), QPointF(268.5, 407.5)})
    Fleuron(p, c, 7);
  // Title in the band of the "about" area (75,15)-(271,36).
  QFont title = Serif(17, true);
  title.setLetterSpacing(QFont::AbsoluteSpacing, 4);
  GoldText(p, QRectF(40, 13, 230, 26), "PENWICK", title);
  // Centre emblem: a gilt wreath round a quill.
  const QPointF c(152.5, 190);
  p.setPen(QPen(kGold, 1.4));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c, 62, 62);
  p.drawEllipse(c, 56, 56);
  // Twenty-four leaves are placed every 15 degrees (pi/12) on a circle of radius 70. Each is
  // turned by its angle plus 90 degrees so it lies along the circle, and the colours alternate.
  for (int k = 0; k < 24; ++k) {
    const double a = k * M_PI / 12;
    p.save();
    p.translate(c + QPointF(std::cos(a) * 70, std::sin(a) * 70));
    p.rotate(a * 180 / M_PI + 90);
    p.setPen(Qt::NoPen);
    p.setBrush(k % 2 ? kGoldDark : kGold);
    p.drawEllipse(QRectF(-2.5, -5, 5, 10));
    p.restore();
  }
  QPainterPath quill;
  quill.moveTo(c + QPointF(-30, 36));
  // Two curves out to the tip and back form the quill's outline. It is drawn once 1.2 pixels off
  // as the shadow, then with the gold gradient along its length.
  quill.cubicTo(c + QPointF(-10, 0), c + QPointF(10, -30), c + QPointF(34, -44));
  quill.cubicTo(c + QPointF(20, -20), c + QPointF(6, 8), c + QPointF(-26, 34));
  quill.closeSubpath();
  p.setPen(QPen(QColor(0x20, 0x0a, 0x06, 150), 1));
  p.setBrush(QColor(0x20, 0x0a, 0x06, 110));
  p.drawPath(quill.translated(1.2, 1.2));
  QLinearGradient qg(c + QPointF(-30, 36), c + QPointF(34, -44));
  qg.setColorAt(0, kGoldDark);
  qg.setColorAt(0.5, kGoldLight);
  qg.setColorAt(1, kGold);
  p.setBrush(qg);
  p.setPen(QPen(kGoldDark, 0.8));
  p.drawPath(quill);
  p.setPen(QPen(kGoldDark, 1));
  p.drawLine(c + QPointF(-30, 36), c + QPointF(22, -32));
  GoldText(p, QRectF(40, 272, 225, 24), "Personal Organizer", Serif(15, false, true));
  Fleuron(p, QPointF(152.5, 306), 5);
  // The cover link of area 0: a small gilt label.
  GoldText(p, QRectF(90, 322, 125, 20), "Welcome", Serif(12, false, true));
  p.setPen(QPen(kGold, 0.8));
  p.drawLine(QPointF(110, 342.5), QPointF(195, 342.5));
  // The clock's recess and the clock-only medallion (28,426)-(66,464).
  const QRect well = kClockOnCover.adjusted(-4, -4, 4, 4);
  // The recess is the clock's rectangle grown by 4 pixels on each side, (74,414) 205 x 52, with a
  // rule just outside it.
  p.fillRect(well, QColor(0x22, 0x0c, 0x08));
  GoldRule(p, QRectF(well).adjusted(-1.5, -1.5, 1.5, 1.5), 1.2);
  Medallion(p, QRectF(28, 426, 38, 38), ClockIcon);
  p.end();
  Save(img, "cover.png");
}

// ---------------------------------------------------------- tabs and strips

struct TTab {
  const char *Label;
  int Top, Bottom;
  QColor Color;
};
// Top and Bottom give each tab's rows in the 400-pixel strip. The list's order is the order of the
// cells in tabs_on.png.
const TTab kTabs[] = {{"Diary", 32, 122, QColor(0x8c, 0x2a, 0x22)},
                      {"Notes", 124, 210, QColor(0x2e, 0x5a, 0x3a)},
                      {"Address", 211, 298, QColor(0x27, 0x45, 0x6e)},
                      {"Reminder", 299, 396, QColor(0x9a, 0x6a, 0x1c)}};

// The right strip: page fore-edge (x 0..5), tabs (6..29), back-cover leather.
void StripBackground(QImage &img, int oy) {
  // The x offset 500 and the caller's oy choose which part of the grain this piece shows.
  Leather(img, img.rect(), kLeather, 500, oy);
  QPainter p(&img);
  PageLines(p, QRect(0, 0, 6, img.height()), true);
  p.setPen(QColor(0, 0, 0, 80));
  p.drawLine(6, 0, 6, img.height());
}

void DrawTab(QPainter &p, const TTab &t, bool on) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // An active tab starts at x 4 and is 27 wide, instead of 6 and 23. It stands 2 pixels further
  // out on the left and reaches x 31 instead of 29. Rows run from Top + 1 for Bottom - Top - 2:
  // Diary covers 33 to 120.
  const QRectF r(on ? 4 : 6, t.Top + 1, on ? 27 : 23, t.Bottom - t.Top - 2);
  QPainterPath path;
  path.addRoundedRect(r, 5, 5);
  QLinearGradient g(r.topLeft(), r.topRight());
  const QColor base = on ? t.Color.lighter(135) : t.Color;
  g.setColorAt(0, base.darker(130));
  g.setColorAt(0.45, base);
  g.setColorAt(1, base.darker(150));
  // The shadow is filled first, 1.5 pixels off, then the gradient and the gold outline.
  p.fillPath(path.translated(1.5, 1.5), QColor(0, 0, 0, 90));
  p.fillPath(path, g);
  p.setPen(QPen(on ? kGoldLight : kGold, on ? 1.6 : 1.0));
  p.drawPath(path);
  p.translate(r.center());
  // After the 90-degree turn about the tab's centre, the text rectangle swaps width and height, so
  // the label runs down the tab.
  p.rotate(90);
  QFont f = Serif(13, true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  GoldText(p, QRectF(-r.height() / 2, -r.width() / 2, r.height(), r.width()), t.Label, f,
           Qt::AlignCenter, on);
  p.restore();
}

void DrawHelpTab(QPainter &p, bool on) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(12, 4, 23, 24);
  p.setBrush(on ? QColor(0x6a, 0x4a, 0x8a) : QColor(0x4a, 0x32, 0x62));
  p.setPen(QPen(on ? kGoldLight : kGold, 1.2));
  p.drawEllipse(r);
  GoldText(p, r, "?", Serif(15, true), Qt::AlignCenter, on);
  p.restore();
}

void DrawTabMap() {
  QImage off = Blank(kTabW, 400);
  StripBackground(off, 0);
  {
    QPainter p(&off);
    for (const TTab &t : kTabs)
      DrawTab(p, t, false);
    DrawHelpTab(p, false);
  }
  Save(off, "tabs_off.png");
  // One whole-strip cell per area, in the order the window adds them:
  // diary, notes, address, reminder, help.
  QImage cells = Blank(kTabW * 5, 400);
  QPainter p(&cells);
  // Each cell redraws the other tabs inactive and the active tab last, so its wider shape lies
  // over its neighbours. Cell 4 lights only the help tab.
  for (int i = 0; i < 5; ++i) {
    QImage cell = Blank(kTabW, 400);
    StripBackground(cell, 0);
    QPainter c(&cell);
    for (int k = 0; k < 4; ++k)
      if (k != i) DrawTab(c, kTabs[k], false);
    DrawHelpTab(c, i == 4);
    if (i < 4) DrawTab(c, kTabs[i], true);
    c.end();
    // Cells lie side by side at x = i * 36.
    p.drawImage(i * kTabW, 0, cell);
  }
  p.end();
  Save(cells, "tabs_on.png");

  QImage bevel = Blank(kTabW, 8);
  // The 8-pixel bevel continues the grain at y 400, where the 400-pixel tab pictures end.
  StripBackground(bevel, 400);
  Save(bevel, "tabbevel.png");

  for (int lit = 0; lit < 2; ++lit) {
    QImage move = Blank(kTabW, 48);
    StripBackground(move, 432);
    QPainter m(&move);
    m.setRenderHint(QPainter::Antialiasing);
    // "exit" (15,13)-(35,32): a gilt down-arrow into the tray.
    m.setPen(QPen(lit ? kGoldLight : kGold, 1.8));
    // The arrow's shaft runs from y 16 to 27, its two barbs meet at (25,27.5), and a bar at y 30
    // forms the tray.
    m.drawLine(QPointF(25, 16), QPointF(25, 27));
    m.drawLine(QPointF(20.5, 23), QPointF(25, 27.5));
    m.drawLine(QPointF(29.5, 23), QPointF(25, 27.5));
    m.drawLine(QPointF(18, 30), QPointF(32, 30));
    m.end();
    if (!lit) Save(move, "move.png");
  }
}

// ----------------------------------------------------------- the open book

constexpr int kBand = 12; // leather margin of the covers round the pages

// Eight pieces of a page frame: corners 40 x 40, edges 8 long.
// spineRight: the spine lies to the right (the left page).
void DrawPageBevel(bool spineRight, const QString &prefix) {
  // C is the corner size, E the length of the edge pieces, which are repeated along the frame.
  const int C = 40, E = 8;
  // Each piece starts as a page-coloured image, and the lambda paints over it.
  auto piece = [&](int w, int h, const std::function<void(QPainter &, int, int)> &draw) {
    QImage img = Blank(w, h, kPage);
    QPainter p(&img);
    draw(p, w, h);
    return img;
  };
  // Outer margin: leather band then page edges; inner (spine side): gutter shadow.
  auto top = [&](QPainter &p, int w, int h, int ox) {
    // Top edge: 12 rows of leather (kBand), 8 rows of page edges, then page, with a shadow line at
    // y 12.
    QImage l = Blank(w, kBand);
    Leather(l, l.rect(), kLeather, ox, 0);
    p.drawImage(0, 0, l);
    PageLines(p, QRect(0, kBand, w, 8), false);
    p.fillRect(QRect(0, kBand + 8, w, h - kBand - 8), kPage);
    p.setPen(QColor(0, 0, 0, 70));
    p.drawLine(0, kBand, w, kBand);
  };
  auto bottom = [&](QPainter &p, int w, int h, int ox) {
    p.fillRect(QRect(0, 0, w, h), kPage);
    PageLines(p, QRect(0, h - kBand - 8, w, 8), false);
    QImage l = Blank(w, kBand);
    // The bottom edge mirrors the top. Its leather uses y offset 900, so its grain differs from
    // the top band's.
    Leather(l, l.rect(), kLeather, ox, 900);
    p.drawImage(0, h - kBand, l);
    p.setPen(QColor(0, 0, 0, 70));
    p.drawLine(0, h - kBand - 1, w, h - kBand - 1);
  };
  auto outerSide = [&](QPainter &p, int w, int h, bool atLeft) {
    QImage l = Blank(kBand, h);
    Leather(l, l.rect(), kLeather, atLeft ? 0 : 700, 0);
    p.fillRect(QRect(0, 0, w, h), kPage);
    p.drawImage(atLeft ? 0 : w - kBand, 0, l);
    PageLines(p, QRect(atLeft ? kBand : w - kBand - 8, 0, 8, h), true);
  };
  auto gutter = [&](QPainter &p, int w, int h, bool atRight) {
    // The gradient runs from page colour on the page side to dark at the spine; atRight puts the
    // dark end at x = w.
    QLinearGradient g(atRight ? 0 : w, 0, atRight ? w : 0, 0);
    g.setColorAt(0, kPage);
    g.setColorAt(0.7, QColor(0xe0, 0xd0, 0xa8));
    g.setColorAt(1, QColor(0xb8, 0xa2, 0x74));
    p.fillRect(QRect(0, 0, w, h), g);
  };
  // The right page's outer side continues into the tab strip's fore-edge:
  // no leather there, only the page edges.
  auto foreEdge = [&](QPainter &p, int w, int h) {
    p.fillRect(QRect(0, 0, w, h), kPage);
    PageLines(p, QRect(w - 8, 0, 8, h), true);
  };
  const int G = 20; // gutter width
  // Holds the eight pictures in the index order given below. The top and bottom edges are 8 x 40
  // for both pages.
  std::vector<QImage> pieces(8);
  const bool left = spineRight;
  // 0 top-left, 1 top, 2 top-right, 3 left, 4 right, 5 bottom-left, 6 bottom, 7 bottom-right
  pieces[1] = piece(E, C, [&](QPainter &p, int w, int h) { top(p, w, h, 0); });
  pieces[6] = piece(E, C, [&](QPainter &p, int w, int h) { bottom(p, w, h, 0); });
  if (left) {
    pieces[3] = piece(C, E, [&](QPainter &p, int w, int h) { outerSide(p, w, h, true); });
    pieces[4] = piece(G, E, [&](QPainter &p, int w, int h) { gutter(p, w, h, true); });
  } else {
    pieces[3] = piece(G, E, [&](QPainter &p, int w, int h) { gutter(p, w, h, false); });
    // The right page's outer side is C / 2 = 20 wide.
    pieces[4] = piece(C / 2, E, [&](QPainter &p, int w, int h) { foreEdge(p, w, h); });
  }
  auto corner = [&](int w, int h, bool isTop, int sideKind) {
    // sideKind 0 outer leather, 1 gutter at right, 2 gutter at left, 3 fore-edge
    QImage img = Blank(w, h, kPage);
    QPainter p(&img);
    if (sideKind == 0)
      outerSide(p, w, h, true);
    else if (sideKind == 1)
      gutter(p, w, h, true);
    else if (sideKind == 2)
      gutter(p, w, h, false);
    else
      foreEdge(p, w, h);
    // In a corner the side is drawn at full height first. The first or last kBand + 8 = 20 rows of
    // the top or bottom band are then copied over it.
    QImage band = Blank(w, h);
    QPainter b(&band);
    if (isTop)
      top(b, w, h, 0);
    else
      bottom(b, w, h, 0);
    b.end();
    // Leather and page-edge bands of the top or bottom lie over the side.
    const QRect keep = isTop ? QRect(0, 0, w, kBand + 8) : QRect(0, h - kBand - 8, w, kBand + 8);
    p.drawImage(keep.topLeft(), band, keep);
    if (sideKind == 0) { // the outer leather joins the band
      QImage l = Blank(kBand, h);
      Leather(l, l.rect(), kLeather, 0, isTop ? 0 : 900);
      p.drawImage(0, 0, l);
      p.setRenderHint(QPainter::Antialiasing);
      // The fleuron sits in the middle of the 12 x 12 leather square where the side band meets the
      // top or bottom band, at (6,6) or (6, h - 6).
      Fleuron(p, QPointF(kBand / 2.0, isTop ? kBand / 2.0 : h - kBand / 2.0), 4);
    }
    return img;
  };
  if (left) {
    pieces[0] = corner(C, C, true, 0);
    pieces[2] = corner(G, C, true, 1);
    pieces[5] = corner(C, C, false, 0);
    pieces[7] = corner(G, C, false, 1);
  } else {
    pieces[0] = corner(G, C, true, 2);
    pieces[2] = corner(C / 2, C, true, 3);
    pieces[5] = corner(G, C, false, 2);
    pieces[7] = corner(C / 2, C, false, 3);
  }
  // Saved as prefix0.png to prefix7.png in the index order above.
  for (int k = 0; k < 8; ++k)
    Save(pieces[std::size_t(k)], prefix + QString::number(k) + ".png");
}

void DrawSpine() {
  auto spine = [](int h, bool isTop, bool isBottom) {
    QImage img = Blank(24, h);
    // Dark leather with x offset 300. The bottom piece uses y offset 900, like the bottom bands.
    Leather(img, img.rect(), kLeatherDark, 300, isBottom ? 900 : 0);
    QPainter p(&img);
    // The gutter: pages curving down into the binding.
    QLinearGradient g(0, 0, 24, 0);
    g.setColorAt(0, QColor(0xb8, 0xa2, 0x74));
    g.setColorAt(0.42, QColor(0x6a, 0x50, 0x34));
    g.setColorAt(0.5, QColor(0x3a, 0x24, 0x16));
    g.setColorAt(0.58, QColor(0x6a, 0x50, 0x34));
    g.setColorAt(1, QColor(0xb8, 0xa2, 0x74));
    // The gutter shading leaves leather showing where the page frame has its bands. The top piece
    // starts the shading at row 20 (kBand + 8), the bottom piece ends it 20 rows above its bottom,
    // and the middle piece fills every row; a 40-high top piece shades rows 20 to 39.
    const int top = isTop ? kBand + 8 : 0, bottom = isBottom ? h - kBand - 8 : h;
    p.fillRect(QRect(0, top, 24, bottom - top), g);
    return img;
  };
  Save(spine(40, true, false), "spine_top.png");
  Save(spine(8, false, false), "spine_mid.png");
  Save(spine(40, false, true), "spine_bottom.png");
  // The ribbon bookmark of CenterAp: off and hover.
  for (int lit = 0; lit < 2; ++lit) {
    QImage img = spine(60, false, false);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath ribbon;
    // A 10-pixel-wide strip with a swallowtail notch that rises from y 56 at the sides to 50 in
    // the middle.
    ribbon.moveTo(7, 0);
    ribbon.lineTo(17, 0);
    ribbon.lineTo(17, 56);
    ribbon.lineTo(12, 50);
    ribbon.lineTo(7, 56);
    ribbon.closeSubpath();
    QLinearGradient g(7, 0, 17, 0);
    const QColor red = lit ? QColor(0xd0, 0x3a, 0x30) : QColor(0xa0, 0x22, 0x1e);
    g.setColorAt(0, red.darker(140));
    g.setColorAt(0.5, red);
    g.setColorAt(1, red.darker(160));
    // The shadow is drawn first, then the gradient fill, then the gold edge.
    p.fillPath(ribbon.translated(1, 1), QColor(0, 0, 0, 90));
    p.fillPath(ribbon, g);
    p.setPen(QPen(lit ? kGoldLight : kGold, 0.8));
    p.drawPath(ribbon);
    p.end();
    Save(img, lit ? "ribbon_over.png" : "ribbon.png");
  }
}

// A row of gilt-on-paper words: the tool bars of the right page.
struct TWord {
  const char *Text;
  int Left, Right;
};

QImage WordBar(int w, int h, const std::vector<TWord> &words, int top, int bottom, bool lit,
               bool bold = false) {
  QImage img = Blank(w, h, kPage);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0xc8, 0xb0, 0x78), 1));
  // The thin rule 1.5 pixels above the bottom underlines the bar.
  p.drawLine(QPointF(2, h - 1.5), QPointF(w - 2, h - 1.5));
  for (const TWord &word : words) {
    // Each word's box spans its Left to Right and the bar's top to bottom; "Font" covers 3..39 by
    // 8..22.
    const QRectF r(word.Left, top, word.Right - word.Left, bottom - top);
    // In the lit picture every word gets a leather plate and bold gold text. bold affects only the
    // unlit words.
    if (lit) {
      p.setBrush(QColor(0x7a, 0x2a, 0x1e));
      p.setPen(QPen(kGold, 1));
      p.drawRoundedRect(r.adjusted(-1, -1, 1, 1), 3, 3);
      p.setFont(Serif(11, true));
      p.setPen(kGoldLight);
    } else {
      p.setFont(Serif(11, bold));
      p.setPen(kInk);
    }
    p.drawText(r, Qt::AlignCenter, word.Text);
  }
  return img;
}

void DrawBars() {
  const std::vector<TWord> font = {{"Font", 3, 39},     {"+", 41, 57},      {"-", 58, 74},
                                   {"B", 80, 96},       {"I", 99, 115},     {"U", 118, 134},
                                   {"Color", 140, 184}, {"Print", 196, 233}};
  Save(WordBar(240, 30, font, 8, 22, false), "font_off.png");
  Save(WordBar(240, 30, font, 8, 22, true), "font_over.png");
  const std::vector<TWord> save = {{"Save", 9, 41}, {"Backup", 89, 141}, {"Restore", 172, 230}};
  Save(WordBar(240, 24, save, 5, 19, false), "save_off.png");
  Save(WordBar(240, 24, save, 5, 19, true), "save_over.png");
  const std::vector<TWord> exit = {{"Exit", 4, 32}, {"About", 187, 232}};
  Save(WordBar(240, 26, exit, 8, 22, false), "exit_off.png");
  Save(WordBar(240, 26, exit, 8, 22, true), "exit_over.png");
  const std::vector<TWord> opts = {{"Import", 8, 56}, {"Export", 90, 141}, {"Options", 172, 229}};
  Save(WordBar(240, 24, opts, 5, 19, false), "options_off.png");
  Save(WordBar(240, 24, opts, 5, 19, true), "options_over.png");
  // exitpro reuses the exit words; only its unlit version differs, by the bold type.
  Save(WordBar(240, 26, exit, 8, 22, false, true), "exitpro_off.png");
  Save(WordBar(240, 26, exit, 8, 22, true, true), "exitpro_over.png");

  // Reminder repetition: six lines with radio marks, off and on.
  const char *rep[] = {"Once", "Hourly", "Daily", "Weekly", "Monthly", "Yearly"};
  for (int on = 0; on < 2; ++on) {
    QImage img = Blank(90, 125, kPage);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int k = 0; k < 6; ++k) {
      // Rows lie every 20 pixels from y 5, so the sixth row's text ends at 5 + 100 + 14 = 119,
      // inside the 125-pixel height.
      const int y = 5 + 20 * k;
      p.setPen(QPen(kInk, 1));
      // In the "on" picture all six marks are filled and all six words are bold and
      // leather-coloured.
      p.setBrush(on ? kLeather : Qt::transparent);
      p.drawEllipse(QRectF(6, y + 2, 10, 10));
      p.setFont(Serif(11, on));
      p.setPen(on ? kLeather : kInk);
      p.drawText(QRectF(22, y, 62, 14), Qt::AlignLeft | Qt::AlignVCenter, rep[k]);
    }
    p.end();
    Save(img, on ? "remstart_on.png" : "remstart_off.png");
  }
  for (int on = 0; on < 2; ++on) {
    QImage img = Blank(132, 48, kPage);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const char *labels[] = {"Default sound", "Recorded sound"};
    for (int k = 0; k < 2; ++k) {
      const int y = 7 + 21 * k;
      p.setPen(QPen(kInk, 1));
      p.setBrush(on ? kLeather : Qt::transparent);
      p.drawEllipse(QRectF(8, y + 1, 10, 10));
      p.setFont(Serif(11, on));
      p.setPen(on ? kLeather : kInk);
      p.drawText(QRectF(24, y, 100, 13), Qt::AlignLeft | Qt::AlignVCenter, labels[k]);
    }
    p.end();
    Save(img, on ? "remsound_on.png" : "remsound_off.png");
  }
  // Record, play, stop: normal, pressed, disabled.
  for (int state = 0; state < 3; ++state) {
    QImage img = Blank(106, 47, kPage);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF boxes[3] = {QRectF(2, 3, 33, 41), QRectF(36, 3, 33, 41), QRectF(71, 3, 33, 41)};
    for (int k = 0; k < 3; ++k) {
      // State 0 is normal, 1 pressed (lighter leather) and 2 disabled (grey). The record dot stays
      // red unless the state is disabled.
      const QColor fill =
          state == 2 ? QColor(0xc8, 0xbc, 0xa0) : (state == 1 ? kLeather.lighter(130) : kLeather);
      p.setBrush(fill);
      p.setPen(QPen(state == 2 ? QColor(0x9a, 0x90, 0x78) : kGold, 1.2));
      p.drawRoundedRect(boxes[k].adjusted(1, 1, -1, -1), 5, 5);
      const QPointF c = boxes[k].center();
      const QColor ink = state == 2 ? QColor(0x9a, 0x90, 0x78) : kGoldLight;
      p.setBrush(k == 0 && state != 2 ? QColor(0xe0, 0x40, 0x30) : ink);
      p.setPen(Qt::NoPen);
      if (k == 0) p.drawEllipse(c, 7, 7);
      if (k == 1)
        p.drawPolygon(QPolygonF({c + QPointF(-6, -8), c + QPointF(8, 0), c + QPointF(-6, 8)}));
      if (k == 2) p.drawRect(QRectF(c - QPointF(6, 6), QSizeF(12, 12)));
    }
    p.end();
    // Saved as rec_0.png to rec_2.png in state order.
    Save(img, QString("rec_%1.png").arg(state));
  }
}

// Small round buttons of the pages: 24 x 24, off and on (or hover).
void DrawButtons() {
  auto button = [](bool lit, const std::function<void(QPainter &, QRectF)> &icon) {
    QImage img = Blank(24, 24, kPage);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(9, 8), 16);
    g.setColorAt(0, lit ? QColor(0xa8, 0x48, 0x30) : QColor(0x80, 0x34, 0x24));
    g.setColorAt(1, lit ? kLeather : kLeatherDark);
    p.setBrush(g);
    p.setPen(QPen(lit ? kGoldLight : kGold, 1.2));
    // The circle is 21 across and inset 1.5, so its 1.2-wide pen stays inside the 24 x 24 picture.
    // The icon gets the 12 x 12 square at (6,6).
    p.drawEllipse(QRectF(1.5, 1.5, 21, 21));
    icon(p, QRectF(6, 6, 12, 12));
    return img;
  };
  auto text = [](const QString &t) {
    // The returned lambda holds its own copy of t, so it can be used after text() returns.
    return [t](QPainter &p, QRectF r) {
      p.setFont(Serif(8, true));
      p.setPen(kGoldLight);
      p.drawText(r.adjusted(-3, 0, 3, 0), Qt::AlignCenter, t);
    };
  };
  auto lens = [](QPainter &p, QRectF r) {
    p.setPen(QPen(kGoldLight, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(r.left(), r.top(), 8, 8));
    p.drawLine(QPointF(r.left() + 7, r.top() + 7), QPointF(r.right(), r.bottom()));
  };
  auto plus = [](QPainter &p, QRectF r) {
    p.setPen(QPen(kGoldLight, 2));
    const QPointF c = r.center();
    p.drawLine(c - QPointF(5, 0), c + QPointF(5, 0));
    p.drawLine(c - QPointF(0, 5), c + QPointF(0, 5));
  };
  auto loop = [](QPainter &p, QRectF r) {
    p.setPen(QPen(kGoldLight, 1.6));
    p.setBrush(Qt::NoBrush);
    // Qt's arc angles are in sixteenths of a degree. The arc covers 300 degrees from 30, leaving a
    // 60-degree gap on the right, where the short line forms the arrowhead.
    p.drawArc(r, 30 * 16, 300 * 16);
    p.drawLine(QPointF(r.right() - 1, r.top() + 1), QPointF(r.right() + 1, r.top() + 5));
  };
  for (int lit = 0; lit < 2; ++lit) {
    const QString s = lit ? "on" : "off";
    // Some pictures share an icon: new and newphoto both use plus, and find and remfind both use
    // the lens.
    Save(button(lit, text("All")), "all_" + s + ".png");
    Save(button(lit, lens), "find_" + s + ".png");
    Save(button(lit, plus), "new_" + s + ".png");
    Save(button(lit, loop), "loop_" + s + ".png");
    Save(button(lit, plus), "newphoto_" + s + ".png");
    Save(button(lit, lens), "remfind_" + s + ".png");
  }
}

void DrawPictures() {
  // Image5: a gilt flourish; B+60: a small fleuron; B+61: a folder icon.
  QImage flourish = Blank(200, 30, kPage);
  {
    QPainter p(&flourish);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kGoldDark, 1.2));
    QPainterPath path;
    path.moveTo(10, 15);
    // The two curves meet at (100,15), where the fleuron covers the join.
    path.cubicTo(50, 0, 70, 30, 100, 15);
    path.cubicTo(130, 0, 150, 30, 190, 15);
    p.drawPath(path);
    Fleuron(p, QPointF(100, 15), 5);
  }
  Save(flourish, "flourish.png");
  QImage orn = Blank(16, 16, kPage);
  {
    QPainter p(&orn);
    p.setRenderHint(QPainter::Antialiasing);
    Fleuron(p, QPointF(8, 8), 6);
  }
  Save(orn, "ornament.png");
  // Unlike the other small pictures, this one is drawn on white.
  QImage folder = Blank(32, 32, QColor(255, 255, 255));
  {
    QPainter p(&folder);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xc8, 0x9a, 0x4a));
    p.setPen(QPen(kGoldDark, 1));
    p.drawRoundedRect(QRectF(3, 9, 26, 18), 2, 2);
    p.drawRoundedRect(QRectF(3, 6, 11, 5), 1, 1);
  }
  Save(folder, "thnicon.png");
  for (int sel = 0; sel < 2; ++sel) {
    QImage frame = Blank(104, 104, kPage);
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    // The diagonal gradient, lighter for the selected frame, shows as a 6-pixel border. A 2-pixel
    // dark or red line follows, and the 88 x 88 paper from (8,8) to (96,96) fills the rest.
    QLinearGradient g(0, 0, 104, 104);
    g.setColorAt(0, sel ? kGoldLight : kGold);
    g.setColorAt(0.5, sel ? kGold : kGoldDark);
    g.setColorAt(1, sel ? kGoldLight : kGold);
    p.fillRect(frame.rect(), g);
    p.fillRect(QRect(6, 6, 92, 92), sel ? QColor(0x8c, 0x2a, 0x22) : kLeatherDark);
    p.fillRect(QRect(8, 8, 88, 88), QColor(0xfa, 0xf4, 0xe4));
    p.end();
    Save(frame, sel ? "frame_selected.png" : "frame_normal.png");
  }
  // The alarm window (265 x 200): a leather panel with a small bell, the
  // page under the note (28,26 211 x 92) and the "close" (9,164-84,193) and
  // "snooze" (99,164-174,193) buttons.
  QImage alarm = Blank(265, 200);
  // The whole alarm picture starts as leather.
  Leather(alarm, alarm.rect());
  {
    QPainter p(&alarm);
    p.setRenderHint(QPainter::Antialiasing);
    GoldRule(p, QRectF(3.5, 3.5, 258, 193));
    GoldRule(p, QRectF(6.5, 6.5, 252, 187), 0.8);
    // A small gilt bell in the top border, and the title beside it.
    QPainterPath b;
    // The bell's outline is symmetric about x 20, from the crown at y 10 to the rim at y 20, with
    // the clapper just below.
    b.moveTo(20, 10);
    b.cubicTo(25.5, 10, 24.8, 17, 26.8, 20);
    b.lineTo(13.2, 20);
    b.cubicTo(15.2, 17, 14.5, 10, 20, 10);
    QLinearGradient g(13, 0, 27, 0);
    g.setColorAt(0, kGoldDark);
    g.setColorAt(0.4, kGoldLight);
    g.setColorAt(1, kGoldDark);
    p.setBrush(g);
    p.setPen(QPen(kGoldDark, 0.8));
    p.drawPath(b);
    p.drawEllipse(QPointF(20, 21.5), 1.6, 1.6);
    GoldText(p, QRectF(30, 8, 200, 16), "Reminder", Serif(12, true, true),
             Qt::AlignLeft | Qt::AlignVCenter);
    // The page the note lies on.
    p.setRenderHint(QPainter::Antialiasing, false);
    // These rectangles are filled with antialiasing off, which is turned back on for the fleuron.
    // The edge colour shows as a 2-pixel border round the white page at (27,25) 213 x 94, which is
    // one pixel larger on every side than the note's (28,26) 211 x 92.
    p.fillRect(QRect(25, 23, 217, 98), kPageEdge);
    p.fillRect(QRect(27, 25, 213, 94), Qt::white);
    GoldRule(p, QRectF(23.5, 21.5, 219, 101), 1.0);
    p.setRenderHint(QPainter::Antialiasing);
    Fleuron(p, QPointF(132.5, 142), 5);
    p.setPen(QPen(kGold, 1));
    // Two 82-pixel lines on either side of the fleuron at x 132.5 leave a gap for it.
    p.drawLine(QPointF(40, 142), QPointF(122, 142));
    p.drawLine(QPointF(143, 142), QPointF(225, 142));
    // The two buttons: gilt-edged plates with their words.
    for (const auto &[rect, word] : {std::pair{QRectF(9, 164, 75, 29), QString("Close")},
                                     std::pair{QRectF(99, 164, 75, 29), QString("Snooze")}}) {
      QLinearGradient plate(rect.topLeft(), rect.bottomLeft());
      plate.setColorAt(0, QColor(0x7a, 0x32, 0x22));
      plate.setColorAt(1, kLeatherDark);
      p.setBrush(plate);
      p.setPen(QPen(kGold, 1.2));
      p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
      GoldText(p, rect, word, Serif(13, true));
    }
  }
  Save(alarm, "alarm.png");
  QImage mute = Blank(32, 32);
  Leather(mute, mute.rect());
  {
    QPainter p(&mute);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(kGold);
    p.setPen(Qt::NoPen);
    // The speaker outline, with the red cross beside it.
    p.drawPolygon(QPolygonF({QPointF(5, 12), QPointF(11, 12), QPointF(18, 6), QPointF(18, 26),
                             QPointF(11, 20), QPointF(5, 20)}));
    p.setPen(QPen(QColor(0xe0, 0x40, 0x30), 2.2));
    p.drawLine(QPointF(21, 11), QPointF(29, 21));
    p.drawLine(QPointF(29, 11), QPointF(21, 21));
  }
  Save(mute, "audiooff.png");
}

// The left flap (LeftMap, 40 x 190): close-covers, minimize, photo tab.
void DrawLeftMap() {
  auto draw = [](int lit) { // -1 none, 0 photo, 1 coverclose, 2 mini
    QImage img = Blank(40, 190);
    Leather(img, img.rect(), kLeather, 2, 40);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The six rightmost pixels, x 34 to 39, show page edges.
    PageLines(p, QRect(34, 0, 6, 190), true);
    // The first medallion lights when lit is 1, the second when it is 2, and the photo tab when it
    // is 0.
    Medallion(p, QRectF(5, 5, 24, 23), BookIcon, lit == 1);
    Medallion(
        p, QRectF(5, 35, 24, 23),
        [](QPainter &q, QRectF r) {
          q.setPen(QPen(kGoldLight, 1.8));
          q.drawLine(QPointF(r.left(), r.bottom()), QPointF(r.right(), r.bottom()));
        },
        lit == 2);
    // The photo tab (10,64)-(34,185).
    const QRectF r(10, 64, 24, 121);
    QPainterPath tab;
    tab.addRoundedRect(r, 5, 5);
    const QColor base = lit == 0 ? QColor(0x7a, 0x5a, 0x9a) : QColor(0x55, 0x3c, 0x70);
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, base.darker(150));
    g.setColorAt(0.55, base);
    g.setColorAt(1, base.darker(130));
    p.fillPath(tab.translated(1.5, 1.5), QColor(0, 0, 0, 90));
    p.fillPath(tab, g);
    p.setPen(QPen(lit == 0 ? kGoldLight : kGold, lit == 0 ? 1.6 : 1));
    p.drawPath(tab);
    p.translate(r.center());
    // Turning by -90 degrees makes "Photo" read upwards, the other way round from the strip's
    // tabs.
    p.rotate(-90);
    GoldText(p, QRectF(-r.height() / 2, -r.width() / 2, r.height(), r.width()), "Photo",
             Serif(13, true), Qt::AlignCenter, lit == 0);
    return img;
  };
  Save(draw(-1), "left_off.png");
  QImage cells = Blank(120, 190);
  QPainter p(&cells);
  // left_on.png holds three 40-pixel cells in lit order: photo, close-covers, minimize.
  for (int i = 0; i < 3; ++i)
    p.drawImage(40 * i, 0, draw(i));
  p.end();
  Save(cells, "left_on.png");
  // BottomRtMap (64 x 60): the bottom of the right page with the clock medallion.
  QImage corner = Blank(64, 60, kPage);
  {
    QPainter q(&corner);
    q.setRenderHint(QPainter::Antialiasing);
    PageLines(q, QRect(0, 60 - kBand - 8, 64, 8), false);
    QImage l = Blank(64, kBand);
    // The y offset 900 is the one the page pieces' bottom bands use.
    Leather(l, l.rect(), kLeather, 330, 900);
    q.drawImage(0, 60 - kBand, l);
    q.setPen(QColor(0, 0, 0, 70));
    q.drawLine(0, 60 - kBand - 1, 64, 60 - kBand - 1);
    Medallion(q, QRectF(12, 15, 40, 36), ClockIcon);
  }
  Save(corner, "bottomrt.png");
}

// ---------------------------------------------------------------- the clock

constexpr int kFaceW = 197, kFaceH = 44;

QImage ClockBackground() {
  QImage img = Blank(kFaceW, kFaceH);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, kFaceH);
  g.setColorAt(0, QColor(0xfb, 0xf3, 0xdc));
  g.setColorAt(1, QColor(0xe6, 0xd6, 0xae));
  p.fillRect(img.rect(), g);
  p.setPen(QPen(kGoldDark, 2));
  p.drawRect(QRectF(1, 1, kFaceW - 2, kFaceH - 2));
  p.setPen(QPen(kGold, 1));
  p.drawRect(QRectF(3.5, 3.5, kFaceW - 7, kFaceH - 7));
  p.setPen(QPen(QColor(0xc0, 0xa8, 0x70), 1));
  // The divider at x 84.5 separates the day, month and date pieces on the left from the digits at
  // x 88 onwards.
  p.drawLine(QPointF(84.5, 6), QPointF(84.5, kFaceH - 6));
  return img;
}

void DrawClock() {
  const QImage bg = ClockBackground();
  QDir().mkpath(out + "/clock");
  int n = 0;
  auto save = [&](const QImage &img) {
    // Names are two-digit, face00, face01 and so on, in drawing order, and n counts them.
    Save(img, QString("clock/face%1.png").arg(n++, 2, 10, QChar('0')));
  };
  // A piece drawn on the part of the background it will cover.
  auto piece = [&](QRect at, const std::function<void(QPainter &, QRectF)> &draw) {
    // Each piece is cut from the background at its own place, so laid over the face it matches the
    // background round it.
    QImage img = bg.copy(at);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw(p, QRectF(0, 0, at.width(), at.height()));
    return img;
  };
  // Order: background (00), colon (01), blank colon (02), digits 0 to 9 (03 to 12), weekdays from
  // Sunday (13 to 19), months (20 to 31), dates 1 to 31 (32 to 62).
  save(bg);
  const QRect sep(137, 2, 8, 40);
  save(piece(sep, [](QPainter &p, QRectF r) {
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(r.center().x(), 15), 2.6, 2.6);
    p.drawEllipse(QPointF(r.center().x(), 27), 2.6, 2.6);
  }));
  // The same rectangle with nothing drawn on it gives the colon's blank state.
  save(piece(sep, [](QPainter &, QRectF) {}));
  // All ten digits share one 24 x 40 place at x 88.
  for (int d = 0; d <= 9; ++d)
    save(piece(QRect(88, 2, 24, 40), [d](QPainter &p, QRectF r) {
      p.setFont(Serif(32, true));
      p.setPen(kInk);
      p.drawText(r.adjusted(0, 1, 0, 0), Qt::AlignCenter, QString::number(d));
    }));
  const char *days[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                        "THURSDAY", "FRIDAY", "SATURDAY"};
  for (const char *day : days)
    save(piece(QRect(4, 4, 80, 15), [day](QPainter &p, QRectF r) {
      QFont f = Serif(10, true);
      f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
      p.setFont(f);
      p.setPen(QColor(0x8c, 0x2a, 0x22));
      p.drawText(r.adjusted(4, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, day);
    }));
  const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (const char *month : months)
    save(piece(QRect(8, 21, 40, 18), [month](QPainter &p, QRectF r) {
      p.setFont(Serif(13, false, true));
      p.setPen(kInk);
      p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, month);
    }));
  for (int day = 1; day <= 31; ++day)
    save(piece(QRect(50, 21, 32, 18), [day](QPainter &p, QRectF r) {
      p.setFont(Serif(14, true));
      p.setPen(kInk);
      p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QString::number(day));
    }));
  // 1 + 2 + 10 + 7 + 12 + 31 = 63. Any other count is reported and counted as a failure.
  if (n != 63) {
    std::fprintf(stderr, "skinart: the clock face has %d images, not 63\n", n);
    ++failures;
  }
  // The clock-only window: a leather strip, the booklet medallion at
  // (10,11)-(49,52) and a gilt frame round the face at (57,12).
  QImage only = Blank(268, 66);
  Leather(only, only.rect(), kLeather, 40, 600);
  QPainter p(&only);
  p.setRenderHint(QPainter::Antialiasing);
  GoldRule(p, QRectF(3.5, 3.5, 261, 59), 1.2);
  // The dark area at (54,9), 203 x 50, leaves a 3-pixel margin round the 197 x 44 face at (57,12).
  p.fillRect(QRect(54, 9, kFaceW + 6, kFaceH + 6), QColor(0x22, 0x0c, 0x08));
  Medallion(p, QRectF(10, 11, 39, 41), BookIcon);
  p.end();
  Save(only, "clockonly.png");
}

// The skin reminder's note: off, hover and pressed, with "close" at the top
// right and "fetchmate" across the bottom line.
void DrawRemMap() {
  for (int state = 0; state < 3; ++state) {
    QImage img = Blank(240, 100);
    Leather(img, img.rect(), kLeather, 50, 50);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The paper card sits inside an 8-pixel leather margin, with the gilt rule just outside its
    // edge.
    p.fillRect(QRect(8, 8, 224, 84), kPage);
    GoldRule(p, QRectF(5.5, 5.5, 229, 89), 1.2);
    p.setFont(Serif(14, true));
    p.setPen(kInk);
    p.drawText(QRectF(16, 12, 190, 22), Qt::AlignLeft | Qt::AlignVCenter, "Welcome to Penwick");
    p.setFont(Serif(11));
    p.drawText(QRectF(16, 36, 210, 18), Qt::AlignLeft | Qt::AlignVCenter,
               "Your book is ready to write in.");
    const QRectF link(16, 64, 208, 20);
    // Only hover (1) and pressed (2) get a plate under the link; the pressed one is leather with
    // light gold text.
    if (state > 0) {
      p.setBrush(state == 2 ? kLeather : QColor(0xe8, 0xd4, 0xa4));
      p.setPen(QPen(kGold, 1));
      p.drawRoundedRect(link, 3, 3);
    }
    p.setFont(Serif(11, false, true));
    p.setPen(state == 2 ? kGoldLight : QColor(0x8c, 0x2a, 0x22));
    p.drawText(link, Qt::AlignCenter, "Find new covers for your book");
    p.setPen(QPen(state == 0 ? kInk : QColor(0x8c, 0x2a, 0x22), 1.8));
    // The close cross spans (214,15) to (224,25) and turns red once the note is hovered or
    // pressed.
    p.drawLine(QPointF(214, 15), QPointF(224, 25));
    p.drawLine(QPointF(224, 15), QPointF(214, 25));
    p.end();
    // Saved as remmap_0.png to remmap_2.png for off, hover and pressed.
    Save(img, QString("remmap_%1.png").arg(state));
  }
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skinart FOLDER\n");
    return 2;
  }
  // The offscreen platform is chosen before the QGuiApplication is made, so no display is needed.
  // The application object is still needed for fonts and text drawing.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  out = QString::fromLocal8Bit(argv[1]);
  // The output folder is made first; DrawClock makes its own clock subfolder.
  QDir().mkpath(out);
  DrawCover();
  DrawTabMap();
  DrawPageBevel(true, "leftbevel");
  DrawPageBevel(false, "rightbevel");
  DrawSpine();
  DrawBars();
  DrawButtons();
  DrawPictures();
  DrawLeftMap();
  DrawClock();
  DrawRemMap();
  // Exits with 1 when any picture failed to save or the clock count was wrong.
  return failures ? 1 : 0;
}
