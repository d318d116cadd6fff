/*
 * Paints every card picture at run time with QPainter; no bitmaps are loaded except an optional
 * user picture for a back. Faces cover ids 1 to 53, with 53 the joker, and are built from suit
 * outlines, corner indexes and, by rank and width, pips, a centre index, a court frame or one
 * large suit. Backs are a plain colour, one of the drawn patterns, or a picture file. Pixmaps are
 * sized in device pixels from dpr, while all drawing uses logical coordinates. BuildCardImages
 * puts the 53 faces first, then the two backs.
 */
#include "table/card_images.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

#include "layout/layout.h"

// The order matches the case numbers in DrawPattern: "beach" is 0 and "shell" falls to the default
// case.
const char* const PatternNames[PatternCount] = {"beach",    "fish1",    "fish2", "leaves1", "leaves2",
                                                "pattern1", "pattern2", "robot", "rose",    "shell"};

namespace {

const QColor RedInk(200, 16, 46);
const QColor BlackInk(20, 20, 24);
// Indexed by face 0 to 12: faces 0 to 8 are the number cards 2 to 10, faces 9 to 11 are J, Q and
// K, and face 12 is the ace.
const char* const FaceTexts[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};

QPixmap NewPixmap(int width, int height, qreal dpr)
{
    // The pixel size is the logical size times dpr, rounded and at least 1. For example, 71x96 at
    // dpr 1.5 gives 107x144. The transparent fill keeps the area outside the rounded corners
    // see-through.
    QPixmap pm(qMax(1, qRound(width * dpr)), qMax(1, qRound(height * dpr)));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    return pm;
}

void Prepare(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// Suit shapes in a unit square; suit 0 spade, 1 club, 2 diamond, 3 heart.
QPainterPath SuitPath(int suit)
{
    QPainterPath path;
    // Each ellipse or polygon is merged into one outline with united(), so a shape drawn with
    // antialiasing shows no seams where its parts overlap.
    auto ellipse = [&path](qreal x, qreal y, qreal rx, qreal ry) {
        QPainterPath e;
        e.addEllipse(QPointF(x, y), rx, ry);
        path = path.united(e);
    };
    auto polygon = [&path](const QPolygonF& poly) {
        QPainterPath e;
        e.addPolygon(poly);
        e.closeSubpath();
        path = path.united(e);
    };
    switch (suit) {
    case 0:
        ellipse(0.29, 0.6, 0.23, 0.2);
        ellipse(0.71, 0.6, 0.23, 0.2);
        polygon({{0.07, 0.62}, {0.5, 0.0}, {0.93, 0.62}, {0.5, 0.75}});
        polygon({{0.5, 0.62}, {0.66, 1.0}, {0.34, 1.0}});
        break;
    case 1:
        ellipse(0.5, 0.26, 0.21, 0.21);
        ellipse(0.26, 0.6, 0.21, 0.21);
        ellipse(0.74, 0.6, 0.21, 0.21);
        ellipse(0.5, 0.52, 0.12, 0.12);
        polygon({{0.5, 0.5}, {0.66, 1.0}, {0.34, 1.0}});
        break;
    case 2:
        polygon({{0.5, 0.0}, {0.9, 0.5}, {0.5, 1.0}, {0.1, 0.5}});
        break;
    // Suit 3 and any other value draw the heart.
    default:
        ellipse(0.285, 0.3, 0.25, 0.25);
        ellipse(0.715, 0.3, 0.25, 0.25);
        polygon({{0.05, 0.4}, {0.5, 1.0}, {0.95, 0.4}, {0.5, 0.25}});
        break;
    }
    return path;
}

// The four shapes are built once.
const QPainterPath& CachedSuitPath(int suit)
{
    // The static array is built on the first call. Masking with 3 keeps the index in 0 to 3, so
    // suit 5 draws as 1.
    static const QPainterPath paths[4] = {SuitPath(0), SuitPath(1), SuitPath(2), SuitPath(3)};
    return paths[suit & 3];
}

void DrawSuit(QPainter& p, int suit, const QRectF& box, const QColor& ink, bool upsideDown = false)
{
    p.save();
    // Translating to the centre before the optional rotation turns the sign about its own middle.
    // The unit square is then scaled onto the box, so unit point (0.5, 0) in box (13, 2.5, 7, 7.5)
    // lands at (16.5, 2.5).
    p.translate(box.center());
    if (upsideDown)
        p.rotate(180);
    p.translate(-box.width() / 2, -box.height() / 2);
    p.scale(box.width(), box.height());
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(CachedSuitPath(suit));
    p.restore();
}

// Text squeezed horizontally to fit a width, baseline at y.
void DrawFittedText(QPainter& p, const QString& text, const QFont& font, qreal x, qreal baseline, qreal maxWidth)
{
    p.save();
    p.setFont(font);
    const qreal width = QFontMetricsF(font).horizontalAdvance(text);
    p.translate(x, baseline);
    // Only the x axis is scaled, so the text keeps its height. For example, a 14-pixel-wide "10"
    // in a 10-pixel slot is scaled by about 0.71. The check against 0 keeps an empty text from
    // dividing by zero.
    if (width > maxWidth && width > 0)
        p.scale(maxWidth / width, 1);
    p.drawText(QPointF(0, 0), text);
    p.restore();
}

QFont IndexFont()
{
    QFont f("DejaVu Sans");
    f.setPixelSize(11);
    f.setBold(true);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void DrawBlank(QPainter& p, int width, int height)
{
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    // The 0.5 offsets put the 1-pixel pen on pixel centres, so the border stays within the pixmap
    // and stays crisp.
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 3.5, 3.5);
}

// The corner index: the rank in the top 12-pixel strip with a small suit beside it,
// and the suit again below the rank inside the left 12-pixel strip.
void DrawIndex(QPainter& p, const QString& rank, int suit, const QColor& ink)
{
    // The rank is fitted into 10 pixels from x = 2 with its baseline at 10. A negative suit draws
    // the rank alone.
    p.setPen(ink);
    DrawFittedText(p, rank, IndexFont(), 2, 10, 10);
    if (suit >= 0) {
        DrawSuit(p, suit, QRectF(13, 2.5, 7, 7.5), ink);
        DrawSuit(p, suit, QRectF(2.5, 13, 8, 8.5), ink);
    }
}

void DrawCornerIndexes(QPainter& p, int width, int height, const QString& rank, int suit, const QColor& ink)
{
    DrawIndex(p, rank, suit, ink);
    p.save();
    // Translating by the card size and rotating 180 degrees maps each point (x, y) to (width - x,
    // height - y), so the same index appears upside down in the opposite corner.
    p.translate(width, height);
    p.rotate(180);
    DrawIndex(p, rank, suit, ink);
    p.restore();
}

void DrawPips(QPainter& p, int face, int suit, int width, int height, const QColor& ink)
{
    // One row per face 0 to 8, with as many points as the rank, from 2 to 10. Coordinates are
    // fractions of the pip area, with 0 and 1 on its edges.
    static const std::vector<std::vector<QPointF>> layouts = {
        {{.5, 0}, {.5, 1}},
        {{.5, 0}, {.5, .5}, {.5, 1}},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {.5, .5}},
        {{0, 0}, {1, 0}, {0, .5}, {1, .5}, {0, 1}, {1, 1}},
        {{0, 0}, {1, 0}, {0, .5}, {1, .5}, {0, 1}, {1, 1}, {.5, .25}},
        {{0, 0}, {1, 0}, {0, .5}, {1, .5}, {0, 1}, {1, 1}, {.5, .25}, {.5, .75}},
        {{0, 0}, {1, 0}, {0, 1. / 3}, {1, 1. / 3}, {0, 2. / 3}, {1, 2. / 3}, {0, 1}, {1, 1}, {.5, .5}},
        {{0, 0}, {1, 0}, {0, 1. / 3}, {1, 1. / 3}, {0, 2. / 3}, {1, 2. / 3}, {0, 1}, {1, 1}, {.5, 1. / 6},
         {.5, 5. / 6}},
    };
    // Pips keep clear of the 12-pixel index strips at every size.
    const qreal pip = width * 0.17;
    // For a 71-pixel card, pip is about 12.1 and left = max(21.3, 18.5) = 21.3. For a 40-pixel
    // card, pip is 6.8 and left = max(12, 15.9) = 15.9, so the strip bound decides.
    const qreal left = qMax(width * 0.3, 12.5 + pip / 2);
    const qreal top = qMax(height * 0.2, 11.5 + pip / 2);
    const QRectF area(left, top, width - 2 * left, height - 2 * top);
    for (const QPointF& u : layouts[static_cast<std::size_t>(face)]) {
        const QPointF c(area.left() + u.x() * area.width(), area.top() + u.y() * area.height());
        // Pips below the middle (y over 0.5) are drawn upside down. A pip exactly at 0.5 stays
        // upright. Each pip is 8% taller than it is wide.
        DrawSuit(p, suit, QRectF(c.x() - pip / 2, c.y() - pip / 2, pip, pip * 1.08), ink, u.y() > 0.5);
    }
}

// Small cards show a large centre index instead of pips: the rank over one suit
// sign, both clear of the 12-pixel strips.
void DrawCentreIndex(QPainter& p, int face, int suit, int width, int height, const QColor& ink)
{
    // The 12.5-pixel margin on every side keeps the centre index clear of both index strips. The
    // font size is the smaller of 80% of the area's width and 42% of its height.
    const QRectF area(12.5, 12.5, width - 25.0, height - 25.0);
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(qRound(qMin(area.width() * 0.8, area.height() * 0.42)));
    p.setFont(f);
    p.setPen(ink);
    const QRectF upper(area.left(), area.top(), area.width(), area.height() * 0.5);
    const QString text = FaceTexts[face];
    const qreal textWidth = QFontMetricsF(f).horizontalAdvance(text);
    p.save();
    if (textWidth > upper.width()) {
        // "10" is squeezed sideways rather than shrunk.
        p.translate(upper.center());
        p.scale(upper.width() / textWidth, 1);
        p.translate(-upper.center());
    }
    p.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom, text);
    p.restore();
    // The suit sign starts 55% of the way down the area, just under the rank in the upper half.
    const qreal s = qMin(area.width() * 0.75, area.height() * 0.4);
    DrawSuit(p, suit, QRectF(area.center().x() - s / 2, area.top() + area.height() * 0.55, s, s * 1.08), ink);
}

void DrawCourt(QPainter& p, int face, int suit, int width, int height, const QColor& ink)
{
    // The frame is at least 13 pixels from each side edge, so it never covers the 12-pixel strips.
    // The tint is pink for diamonds and hearts and blue for spades and clubs.
    const qreal side = qMax(width * 0.24, 13.0);
    const QRectF frame(side, height * 0.2, width - 2 * side, height * 0.6);
    const QColor tint = suit >= 2 ? QColor(252, 228, 226) : QColor(226, 232, 246);
    p.setPen(QPen(ink, 1));
    p.setBrush(tint);
    p.drawRect(frame);
    // A band of gold across the middle with the letter on it.
    const QRectF band(frame.left(), frame.center().y() - frame.height() * 0.17, frame.width(), frame.height() * 0.34);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 188, 64));
    p.drawRect(band);
    QFont f("DejaVu Serif");
    f.setBold(true);
    f.setPixelSize(qMax(10, qRound(frame.height() * 0.42)));
    p.setFont(f);
    p.setPen(ink);
    p.drawText(frame, Qt::AlignCenter, FaceTexts[face]);
    // The sign of each court: a crown for the king, a tiara for the queen, a feather for the jack.
    const qreal cx = frame.center().x();
    const qreal top = frame.top() + 2;
    const qreal s = frame.width() * 0.5;
    p.setBrush(ink);
    QPolygonF sign;
    // Face 11 (king) gets a three-pointed crown, face 10 (queen) a four-point diamond shape, and
    // face 9 (jack) a slanted triangle.
    if (face == 11)
        sign = {{cx - s / 2, top + s * 0.45}, {cx - s / 2, top},       {cx - s / 4, top + s * 0.25},
                {cx, top},                    {cx + s / 4, top + s * 0.25}, {cx + s / 2, top},
                {cx + s / 2, top + s * 0.45}};
    else if (face == 10)
        sign = {{cx - s / 2, top + s * 0.4}, {cx, top}, {cx + s / 2, top + s * 0.4}, {cx, top + s * 0.25}};
    else
        sign = {{cx - s / 2, top + s * 0.4}, {cx + s / 2, top}, {cx + s / 4, top + s * 0.3}};
    p.drawPolygon(sign);
    const qreal small = frame.width() * 0.28;
    // A small suit sign, drawn upside down, sits at the bottom of the frame, 20% of its own size
    // above the edge.
    DrawSuit(p, suit, QRectF(cx - small / 2, frame.bottom() - small * 1.2, small, small), ink, true);
}

void DrawJoker(QPainter& p, int width, int height)
{
    const QColor purple(110, 40, 150);
    // The corner: a star where the rank stands and the word down the left strip.
    auto corner = [&]() {
        QPainterPath star;
        const QPointF c(6.5, 6);
        // Ten vertices at 36-degree steps, starting straight up, alternate between radius 5 and
        // 2.2 to make a five-pointed star.
        for (int i = 0; i < 10; ++i) {
            const qreal r = i % 2 ? 2.2 : 5;
            const qreal a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
            i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(purple);
        p.drawPath(star);
        QFont f("DejaVu Sans");
        f.setBold(true);
        f.setPixelSize(8);
        p.setFont(f);
        p.setPen(purple);
        const char* word = "JOKER";
        // One letter per row, 8.5 pixels apart from y = 13, runs down the left 12-pixel strip.
        for (int i = 0; i < 5; ++i)
            p.drawText(QRectF(1, 13 + i * 8.5, 11, 9), Qt::AlignCenter, QString(QChar(word[i])));
    };
    corner();
    p.save();
    p.translate(width, height);
    p.rotate(180);
    corner();
    p.restore();

    // A jester's cap: three points with bells over a band.
    // The cap and its caption keep clear of the 12-pixel strips on both sides,
    // which the table shows of a covered card: small cards get a smaller cap.
    const qreal cx = width / 2.0;
    const qreal cy = height / 2.0;
    const qreal room = width - 2 * 12.0;
    // The outer tips reach 0.55 s from the centre and their bells a further 0.09 s, so the cap is
    // 1.28 s wide. Dividing the room by 1.28 keeps it inside the strips. A 71-pixel card gets s =
    // min(35.5, 36.7) = 35.5. A 40-pixel card gets s = min(20, 12.5) = 12.5.
    const qreal s = qMin(width * 0.5, room / 1.28);
    const QColor colours[3] = {RedInk, QColor(30, 130, 60), purple};
    const QPointF tips[3] = {{cx - s * 0.55, cy - s * 0.55}, {cx, cy - s * 0.9}, {cx + s * 0.55, cy - s * 0.55}};
    for (int i = 0; i < 3; ++i) {
        QPainterPath point;
        // Each point's base runs from cx - 0.45 s + 0.3 s·i to cx - 0.15 s + 0.3 s·i, with one
        // curve up to its tip and one back down.
        point.moveTo(cx - s * 0.45 + i * s * 0.3, cy + s * 0.15);
        point.quadTo(QPointF(cx - s * 0.2 + i * s * 0.2, cy - s * 0.2), tips[i]);
        point.quadTo(QPointF(cx - s * 0.05 + i * s * 0.2, cy), QPointF(cx - s * 0.15 + i * s * 0.3, cy + s * 0.15));
        point.closeSubpath();
        p.setPen(QPen(BlackInk, 0.8));
        p.setBrush(colours[i]);
        p.drawPath(point);
        p.setBrush(QColor(240, 200, 40));
        p.drawEllipse(tips[i], s * 0.09, s * 0.09);
    }
    p.setBrush(QColor(240, 200, 40));
    p.drawRoundedRect(QRectF(cx - s * 0.5, cy + s * 0.12, s, s * 0.22), 2, 2);
    QFont f("DejaVu Sans");
    f.setBold(true);
    f.setPixelSize(qMax(7, qRound(width * 0.15)));
    p.setPen(purple);
    // The caption is at most 1.1 s and never wider than the room. It is drawn only when that width
    // is 24 pixels or more, so the 40-pixel card, at 13.75, has no caption.
    const qreal caption = qMin(s * 1.1, room);
    if (caption >= 24)
        DrawFittedText(p, "JOKER", f, cx - caption / 2, cy + s * 0.9, caption);
}

// The framed area of a back: a white rim around the design.
QRectF BackInner(int width, int height)
{
    // The design area is inset by 3 pixels on every side, inside the rim.
    return QRectF(3, 3, width - 6, height - 6);
}

void BackRim(QPainter& p, int width, int height)
{
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 3.5, 3.5);
}

void Leaf(QPainter& p, const QPointF& c, qreal len, qreal angle, const QColor& fill)
{
    // The leaf is centred on c and turned by angle degrees. Two quadratic curves form a pointed
    // oval len long, and a darker line runs along its middle.
    p.save();
    p.translate(c);
    p.rotate(angle);
    QPainterPath leaf;
    leaf.moveTo(-len / 2, 0);
    leaf.quadTo(0, -len * 0.4, len / 2, 0);
    leaf.quadTo(0, len * 0.4, -len / 2, 0);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(leaf);
    p.setPen(QPen(fill.darker(150), 0.6));
    p.drawLine(QPointF(-len / 2, 0), QPointF(len / 2, 0));
    p.restore();
}

void Fish(QPainter& p, const QPointF& c, qreal len, const QColor& body, bool left)
{
    p.save();
    p.translate(c);
    // The fish is drawn facing +x, with its tail at negative x. Mirroring the x axis makes it face
    // left.
    if (left)
        p.scale(-1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawEllipse(QPointF(0, 0), len * 0.35, len * 0.2);
    p.drawPolygon(QPolygonF({{-len * 0.28, 0}, {-len * 0.55, -len * 0.2}, {-len * 0.55, len * 0.2}}));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(len * 0.18, -len * 0.04), len * 0.06, len * 0.06);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(len * 0.19, -len * 0.04), len * 0.03, len * 0.03);
    p.restore();
}

// Each design is sized in fractions of r, so it scales with the card. The caller has already
// clipped the painter to r.
void DrawPattern(QPainter& p, int pattern, const QRectF& r)
{
    const qreal w = r.width();
    const qreal h = r.height();
    p.setPen(Qt::NoPen);
    switch (pattern) {
    case 0: { // beach: sky, sun, sea with waves, sand
        QLinearGradient sky(r.topLeft(), QPointF(r.left(), r.top() + h * 0.5));
        sky.setColorAt(0, QColor(110, 180, 240));
        sky.setColorAt(1, QColor(200, 230, 250));
        p.fillRect(r, sky);
        p.setBrush(QColor(255, 210, 60));
        p.drawEllipse(QPointF(r.left() + w * 0.7, r.top() + h * 0.2), w * 0.14, w * 0.14);
        p.fillRect(QRectF(r.left(), r.top() + h * 0.5, w, h * 0.28), QColor(30, 110, 190));
        p.setPen(QPen(QColor(230, 245, 255), 1));
        for (int row = 0; row < 3; ++row) {
            QPainterPath wave;
            const qreal y = r.top() + h * (0.55 + row * 0.08);
            wave.moveTo(r.left(), y);
            // Each wave row is four quadratic arcs, each w/4 wide, with the control point 3 pixels
            // above the line.
            for (qreal x = 0; x < w; x += w / 4)
                wave.quadTo(r.left() + x + w / 8, y - 3, r.left() + x + w / 4, y);
            p.drawPath(wave);
        }
        p.setPen(Qt::NoPen);
        p.fillRect(QRectF(r.left(), r.top() + h * 0.78, w, h * 0.22), QColor(236, 210, 150));
        p.setBrush(QColor(120, 80, 40));
        p.drawRect(QRectF(r.left() + w * 0.2, r.top() + h * 0.6, w * 0.05, h * 0.25));
        for (int i = 0; i < 4; ++i)
            Leaf(p, QPointF(r.left() + w * 0.225, r.top() + h * 0.6), w * 0.3, -160 + i * 45, QColor(40, 140, 60));
        break;
    }
    case 1: { // fish1: a shoal of small fish
        p.fillRect(r, QColor(18, 60, 130));
        int n = 0;
        // Rows are h/7 apart. Odd rows start further in and hold orange fish facing left.
        for (qreal y = r.top() + h * 0.08; y < r.bottom(); y += h / 7, ++n)
            for (qreal x = r.left() + (n % 2 ? w * 0.25 : w * 0.05); x < r.right(); x += w * 0.42)
                Fish(p, QPointF(x + w * 0.15, y), w * 0.3, n % 2 ? QColor(250, 150, 40) : QColor(250, 200, 60),
                     n % 2);
        break;
    }
    case 2: { // fish2: one striped fish and bubbles
        QLinearGradient sea(r.topLeft(), r.bottomLeft());
        sea.setColorAt(0, QColor(40, 170, 170));
        sea.setColorAt(1, QColor(10, 80, 100));
        p.fillRect(r, sea);
        Fish(p, r.center(), w * 0.9, QColor(240, 240, 240), false);
        p.setBrush(QColor(240, 120, 20));
        for (int i = -1; i <= 1; ++i)
            p.drawRect(QRectF(r.center().x() + i * w * 0.1 - w * 0.025, r.center().y() - w * 0.15, w * 0.05, w * 0.3));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(220, 250, 255), 1));
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QPointF(r.left() + w * (0.7 + 0.05 * (i % 2)), r.top() + h * (0.3 - i * 0.06)),
                          w * 0.03 + i, w * 0.03 + i);
        break;
    }
    case 3: { // leaves1: rows of green leaves
        p.fillRect(r, QColor(20, 80, 40));
        int n = 0;
        for (qreal y = r.top() + h * 0.06; y < r.bottom(); y += h / 8, ++n)
            for (qreal x = r.left() + (n % 2 ? w * 0.25 : 0); x < r.right() + w * 0.2; x += w * 0.5)
                Leaf(p, QPointF(x, y), w * 0.4, n % 2 ? 30 : -30, QColor(90, 180, 80));
        break;
    }
    case 4: { // leaves2: autumn leaves scattered
        p.fillRect(r, QColor(90, 50, 25));
        const QColor colours[3] = {QColor(230, 120, 30), QColor(200, 40, 30), QColor(240, 200, 60)};
        // A fixed seed and the wrapping unsigned arithmetic give the same 18 leaf positions on
        // every draw. Each leaf takes two steps, one for x and one for y, each a fraction from 0
        // to 0.999.
        unsigned seed = 7;
        for (int i = 0; i < 18; ++i) {
            seed = seed * 1103515245u + 12345u;
            const qreal fx = ((seed >> 8) % 1000) / 1000.0;
            seed = seed * 1103515245u + 12345u;
            const qreal fy = ((seed >> 8) % 1000) / 1000.0;
            Leaf(p, QPointF(r.left() + fx * w, r.top() + fy * h), w * 0.35, i * 47.0, colours[i % 3]);
        }
        break;
    }
    case 5: { // pattern1: a lattice of diamonds
        p.fillRect(r, QColor(150, 20, 30));
        p.setPen(QPen(QColor(250, 210, 200), 1));
        const qreal step = w / 4;
        // Lines shift by h horizontally over a height of h, so they run at 45 degrees both ways.
        // Starting at -h and ending past w + h covers the whole area, and the clip trims the ends.
        for (qreal d = -h; d < w + h; d += step) {
            p.drawLine(QPointF(r.left() + d, r.top()), QPointF(r.left() + d + h, r.bottom()));
            p.drawLine(QPointF(r.left() + d, r.top()), QPointF(r.left() + d - h, r.bottom()));
        }
        p.setPen(QPen(QColor(250, 210, 200), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(2, 2, -2, -2));
        break;
    }
    case 6: { // pattern2: rings in a grid
        p.fillRect(r, QColor(20, 40, 120));
        p.setBrush(Qt::NoBrush);
        const qreal step = w / 3;
        // Centres lie on a grid of w/3. Each holds three rings of 0.16, 0.32 and 0.48 step radius
        // in alternating colours. The grid runs one step past the edges so rings cut by the clip
        // still appear.
        for (qreal y = r.top(); y < r.bottom() + step; y += step)
            for (qreal x = r.left(); x < r.right() + step; x += step)
                for (int k = 1; k <= 3; ++k) {
                    p.setPen(QPen(k % 2 ? QColor(120, 170, 250) : QColor(230, 230, 250), 1));
                    p.drawEllipse(QPointF(x, y), step * 0.16 * k, step * 0.16 * k);
                }
        break;
    }
    case 7: { // robot
        p.fillRect(r, QColor(60, 90, 110));
        const qreal cx = r.center().x();
        // All robot parts are measured in u, a tenth of the width, from a top line at 20% of the
        // height.
        const qreal u = w / 10;
        p.setPen(QPen(QColor(30, 30, 30), 0.8));
        p.setBrush(QColor(200, 205, 210));
        p.drawRect(QRectF(cx - 2.5 * u, r.top() + h * 0.2, 5 * u, 3.5 * u));              // head
        p.drawRect(QRectF(cx - 3.5 * u, r.top() + h * 0.2 + 4 * u, 7 * u, 5 * u));        // body
        p.drawRect(QRectF(cx - 5 * u, r.top() + h * 0.2 + 4.5 * u, 1.3 * u, 4 * u));      // arms
        p.drawRect(QRectF(cx + 3.7 * u, r.top() + h * 0.2 + 4.5 * u, 1.3 * u, 4 * u));
        p.drawRect(QRectF(cx - 2.5 * u, r.top() + h * 0.2 + 9.2 * u, 1.5 * u, 3 * u));    // legs
        p.drawRect(QRectF(cx + 1 * u, r.top() + h * 0.2 + 9.2 * u, 1.5 * u, 3 * u));
        p.drawLine(QPointF(cx, r.top() + h * 0.2), QPointF(cx, r.top() + h * 0.2 - 1.5 * u));
        p.setBrush(QColor(240, 60, 60));
        p.drawEllipse(QPointF(cx, r.top() + h * 0.2 - 1.7 * u), 0.6 * u, 0.6 * u);
        p.setBrush(QColor(250, 220, 60));
        p.drawEllipse(QPointF(cx - 1.1 * u, r.top() + h * 0.2 + 1.5 * u), 0.7 * u, 0.7 * u);
        p.drawEllipse(QPointF(cx + 1.1 * u, r.top() + h * 0.2 + 1.5 * u), 0.7 * u, 0.7 * u);
        p.setBrush(QColor(80, 200, 120));
        p.drawRect(QRectF(cx - 1.5 * u, r.top() + h * 0.2 + 5.5 * u, 3 * u, 1.5 * u));
        break;
    }
    case 8: { // rose
        p.fillRect(r, QColor(60, 10, 30));
        const QPointF c(r.center().x(), r.top() + h * 0.38);
        p.setPen(QPen(QColor(40, 120, 50), 2));
        p.drawLine(c, QPointF(c.x(), r.bottom() - h * 0.08));
        Leaf(p, QPointF(c.x() - w * 0.12, r.top() + h * 0.7), w * 0.3, -30, QColor(60, 150, 60));
        Leaf(p, QPointF(c.x() + w * 0.12, r.top() + h * 0.62), w * 0.3, 30, QColor(60, 150, 60));
        p.setPen(QPen(QColor(120, 0, 20), 0.8));
        // The outer ring is drawn first, so each smaller ring covers the middle of the one before.
        // Each ring has five petals 72 degrees apart, turned 30 degrees further than the ring
        // before.
        for (int ring = 3; ring >= 1; --ring) {
            const qreal rr = w * 0.09 * ring;
            p.setBrush(QColor(200 + ring * 15, 30 + ring * 10, 50));
            for (int i = 0; i < 5; ++i) {
                const qreal a = (i * 72 + ring * 30) * M_PI / 180;
                p.drawEllipse(QPointF(c.x() + rr * 0.6 * std::cos(a), c.y() + rr * 0.6 * std::sin(a)), rr * 0.6,
                              rr * 0.6);
            }
        }
        break;
    }
    default: { // shell: a scallop with ribs
        p.fillRect(r, QColor(240, 225, 190));
        const QPointF hinge(r.center().x(), r.top() + h * 0.72);
        const qreal rad = w * 0.42;
        p.setPen(QPen(QColor(170, 90, 60), 0.8));
        for (int i = 0; i < 7; ++i) {
            p.setBrush(i % 2 ? QColor(245, 170, 130) : QColor(250, 195, 160));
            // drawPie takes angles in sixteenths of a degree: seven 20-degree slices cover 20 to
            // 160 degrees above the hinge.
            p.drawPie(QRectF(hinge.x() - rad, hinge.y() - rad, 2 * rad, 2 * rad), (20 + i * 20) * 16, 20 * 16);
        }
        p.setBrush(QColor(235, 150, 110));
        p.drawRect(QRectF(hinge.x() - w * 0.1, hinge.y(), w * 0.2, h * 0.06));
        break;
    }
    }
}

} // namespace

QColor ColorFromRef(std::uint32_t ref)
{
    // Red comes from the low byte, green from the next and blue from the third, and the top byte
    // is ignored. 0x00FF8000 gives red 0, green 128 and blue 255. RefFromColor packs the same way
    // and leaves the top byte at zero.
    return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                  static_cast<int>((ref >> 16) & 0xFF));
}

std::uint32_t RefFromColor(const QColor& color)
{
    return static_cast<std::uint32_t>(color.red() | color.green() << 8 | color.blue() << 16);
}

namespace {
void PaintCardFace(QPainter& p, int id, int width, int height)
{
    Prepare(p);
    DrawBlank(p, width, height);
    // Id 53 is the joker and has neither suit nor rank.
    if (id == 53) {
        DrawJoker(p, width, height);
        return;
    }
    // Ids 1 to 52 run through the suits in blocks of 13. Id 27 gives suit 2 (diamond) and face 0,
    // the "2". Suits 2 and 3 use red ink.
    const int suit = (id - 1) / 13;
    const int face = (id - 1) % 13;
    const QColor ink = suit >= 2 ? RedInk : BlackInk;
    DrawCornerIndexes(p, width, height, FaceTexts[face], suit, ink);
    // The ace shows one large suit sign 46% of the card's width. Faces 9 to 11 get the court
    // frame. Number cards narrower than SmallFaceWidth get the centre index instead of pips.
    if (face == 12) {
        const qreal s = width * 0.46;
        DrawSuit(p, suit, QRectF(width / 2.0 - s / 2, height / 2.0 - s / 2, s, s * 1.08), ink);
    } else if (face >= 9) {
        DrawCourt(p, face, suit, width, height, ink);
    } else if (width < SmallFaceWidth) {
        DrawCentreIndex(p, face, suit, width, height, ink);
    } else {
        DrawPips(p, face, suit, width, height, ink);
    }
}
} // namespace

QPixmap DrawCardFace(int id, int width, int height, qreal dpr)
{
    QPixmap pm = NewPixmap(width, height, dpr);
    QPainter p(&pm);
    PaintCardFace(p, id, width, height);
    return pm;
}

QImage DrawCardFaceImage(int id, int width, int height, qreal dpr)
{
    // This is the same painting as DrawCardFace, but into a premultiplied ARGB32 QImage of the
    // same pixel size and dpr.
    QImage image(qMax(1, qRound(width * dpr)), qMax(1, qRound(height * dpr)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    PaintCardFace(p, id, width, height);
    return image;
}

QPixmap DrawPlainCardBack(std::uint32_t color, int width, int height, qreal dpr)
{
    QPixmap pm = NewPixmap(width, height, dpr);
    QPainter p(&pm);
    Prepare(p);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(ColorFromRef(color));
    // A plain back is one colour inside a 1-pixel black border with 3-pixel corners, with no white
    // rim.
    p.drawRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 3, 3);
    return pm;
}

QPixmap DrawPatternBack(int pattern, int width, int height, qreal dpr)
{
    QPixmap pm = NewPixmap(width, height, dpr);
    QPainter p(&pm);
    Prepare(p);
    BackRim(p, width, height);
    const QRectF inner = BackInner(width, height);
    QPainterPath clip;
    clip.addRoundedRect(inner, 2, 2);
    // Clipping to the rounded inner rectangle keeps every design off the white rim. qBound maps a
    // pattern out of range to the nearest valid one, so -1 draws pattern 0.
    p.setClipPath(clip);
    DrawPattern(p, qBound(0, pattern, PatternCount - 1), inner);
    return pm;
}

QPixmap DrawFileBack(const TCardbackSetting& back, int width, int height, qreal dpr)
{
    QImageReader reader(back.Filename);
    // An empty file name or an unreadable picture falls back to the plain back in the setting's
    // colour. A picture that loads is stretched to the card without keeping its aspect ratio.
    const QImage picture = back.Filename.isEmpty() ? QImage() : reader.read();
    if (picture.isNull())
        return DrawPlainCardBack(back.Color, width, height, dpr);
    QPixmap pm = NewPixmap(width, height, dpr);
    QPainter p(&pm);
    Prepare(p);
    p.drawImage(QRectF(0, 0, width, height), picture);
    return pm;
}

QPixmap DrawCardBack(const TCardbackSetting& back, int width, int height, qreal dpr)
{
    // Type 1 is a drawn pattern, type 2 a picture file, and any other value a plain colour.
    switch (back.Type) {
    case 1:
        return DrawPatternBack(back.Pattern, width, height, dpr);
    case 2:
        return DrawFileBack(back, width, height, dpr);
    default:
        return DrawPlainCardBack(back.Color, width, height, dpr);
    }
}

QVector<QPixmap> BuildCardImages(int screenClass, const TCardbackSetting backs[2], qreal dpr)
{
    // An invalid screen class falls back to class 0, so the card size is always taken from a valid
    // entry.
    if (!ValidScreenClass(screenClass))
        screenClass = 0;
    const int w = CardSizes[screenClass].Width;
    const int h = CardSizes[screenClass].Height;
    QVector<QPixmap> images;
    images.reserve(CardImageCount);
    // Face id n lands at index n - 1, so the joker is at 52 and the two backs follow at 53 and 54.
    for (int id = 1; id <= 53; ++id)
        images.push_back(DrawCardFace(id, w, h, dpr));
    images.push_back(DrawCardBack(backs[0], w, h, dpr));
    images.push_back(DrawCardBack(backs[1], w, h, dpr));
    return images;
}
