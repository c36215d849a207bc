// Writes the pictures the shipped pages name, beside each page folder given, and the
// default page background.
// Usage: gen_page_pics <background jpg> <page folder>...
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

// A dark blue-grey gradient with a faint grid, so a page without its own colour looks
// finished while controls stay readable on it.
QImage background()
{
    QImage img(1920, 1080, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 1080);
    g.setColorAt(0, QColor(0x22, 0x2a, 0x3a));
    g.setColorAt(1, QColor(0x0e, 0x11, 0x18));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(255, 255, 255, 14));
    for (int x = 0; x < 1920; x += 80)
        p.drawLine(x, 0, x, 1080);
    for (int y = 0; y < 1080; y += 80)
        p.drawLine(0, y, 1920, y);
    return img;
}

// Four overlapping tiles: a small wall of screens.
QImage logo()
{
    QImage img = canvas(280, 100);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[4] = {QColor("#3d6fd1"), QColor("#2fb38a"), QColor("#e0a030"), QColor("#d14f4f")};
    for (int i = 0; i < 4; ++i)
        p.fillRect(QRect(20 + (i % 2) * 44, 10 + (i / 2) * 42, 40, 38), colours[i]);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#e8ecf4"));
    for (int i = 0; i < 3; ++i)
        p.drawRoundedRect(QRectF(124, 18 + i * 24, 140 - i * 30, 14), 7, 7);
    return img;
}

QImage roundedTile(QColor fill, QColor edge)
{
    QImage img = canvas(160, 48);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(edge, 2));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(1, 1, 158, 46), 8, 8);
    return img;
}

QImage arrow(bool left, QColor fill)
{
    QImage img = canvas(40, 48);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    QPainterPath path;
    if (left) {
        path.moveTo(28, 10);
        path.lineTo(12, 24);
        path.lineTo(28, 38);
    } else {
        path.moveTo(12, 10);
        path.lineTo(28, 24);
        path.lineTo(12, 38);
    }
    path.closeSubpath();
    p.drawPath(path);
    return img;
}

QImage groove(QColor fill)
{
    QImage img = canvas(300, 12);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, 300, 12), 6, 6);
    return img;
}

QImage thumb(QColor fill)
{
    QImage img = canvas(40, 40);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2, 2, 36, 36));
    return img;
}

// The wall-audio mute button in one state: the whole button (a picture replaces its
// colour), the state's fill from the shipped pages with a white speaker, sounding or
// crossed out. Drawn at twice the design size of 160 x 45, so it stays sharp when scaled.
QImage speakerButton(QColor fill, bool muted)
{
    QImage img = canvas(320, 90);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, 320, 90), 8, 8);
    const QColor ink(Qt::white);
    const double cx = 155; // the glyph reaches from cx - 35 to cx + 45
    p.setBrush(ink);
    QPainterPath speaker;
    speaker.moveTo(cx - 35, 34);
    speaker.lineTo(cx - 21, 34);
    speaker.lineTo(cx - 3, 18);
    speaker.lineTo(cx - 3, 72);
    speaker.lineTo(cx - 21, 56);
    speaker.lineTo(cx - 35, 56);
    speaker.closeSubpath();
    p.drawPath(speaker);
    p.setBrush(Qt::NoBrush);
    if (muted) {
        p.setPen(QPen(ink, 7, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(cx + 11, 31), QPointF(cx + 39, 59));
        p.drawLine(QPointF(cx + 11, 59), QPointF(cx + 39, 31));
    } else {
        p.setPen(QPen(ink, 6, Qt::SolidLine, Qt::RoundCap));
        for (double r : {14.0, 27.0, 40.0})
            p.drawArc(QRectF(cx - 3 - r, 45 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        qWarning("usage: gen_page_pics <background jpg> <page folder>...");
        return 2;
    }
    const QString bgPath = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(bgPath).absolutePath());
    if (!background().save(bgPath, "JPG", 90))
        return 1;

    const QColor idle("#2a3142"), active("#325bab"), edge("#4a5570");
    const QList<QPair<QString, QImage>> pictures = {
        {"logo.png", logo()},
        {"item_normal.png", roundedTile(idle, edge)},
        {"item_press.png", roundedTile(active, QColor("#8fb0f0"))},
        {"prev_normal.png", arrow(true, QColor("#c8d0e0"))},
        {"prev_press.png", arrow(true, Qt::white)},
        {"next_normal.png", arrow(false, QColor("#c8d0e0"))},
        {"next_press.png", arrow(false, Qt::white)},
        {"groove_normal.png", groove(QColor("#4a5570"))},
        {"groove_active.png", groove(active)},
        {"thumb_normal.png", thumb(QColor("#c8d0e0"))},
        {"thumb_active.png", thumb(active)},
        // The mute button: status 1 ("normalBkColor") is sound on, status 0 muted.
        {"sound_on.png", speakerButton(QColor("#47519e"), false)},
        {"sound_muted.png", speakerButton(active, true)},
    };
    for (int i = 2; i < argc; ++i) {
        const QString dir = QString::fromLocal8Bit(argv[i]);
        QDir().mkpath(dir);
        for (const auto &picture : pictures)
            if (!picture.second.save(dir + '/' + picture.first, "PNG"))
                return 1;
    }
    return 0;
}
