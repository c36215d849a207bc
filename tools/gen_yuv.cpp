// Writes the two placeholder pictures shown in video windows without a picture:
// 256 x 144 planar YUV 4:2:0 (Y plane, then U, then V), 55,296 bytes each.
// Usage: gen_yuv <output folder>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 144;

// Dark picture with a framed caption: recognisable at a glance, and the luma of the
// corners (16) and of the frame (235) is fixed so tests can check the pattern.
QImage makePicture(const QString &caption, QColor accent)
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 0));
    QPainter p(&img);
    p.setPen(QPen(Qt::white, 2));
    p.drawRect(QRect(24, 40, kWidth - 48, kHeight - 80));
    p.fillRect(QRect(26, 42, kWidth - 52, kHeight - 84), accent);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(24, 40, kWidth - 48, kHeight - 80), Qt::AlignCenter, caption);
    p.end();
    return img;
}

int clampByte(double v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : int(v + 0.5));
}

QByteArray toYuv420(const QImage &img)
{
    QByteArray out(kWidth * kHeight * 3 / 2, 0);
    auto *y = reinterpret_cast<unsigned char *>(out.data());
    unsigned char *u = y + kWidth * kHeight;
    unsigned char *v = u + kWidth * kHeight / 4;
    // BT.601 studio range.
    for (int row = 0; row < kHeight; ++row)
        for (int col = 0; col < kWidth; ++col) {
            const QRgb c = img.pixel(col, row);
            y[row * kWidth + col] = static_cast<unsigned char>(
                clampByte(16 + 0.257 * qRed(c) + 0.504 * qGreen(c) + 0.098 * qBlue(c)));
        }
    for (int row = 0; row < kHeight / 2; ++row)
        for (int col = 0; col < kWidth / 2; ++col) {
            double r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const QRgb c = img.pixel(col * 2 + dx, row * 2 + dy);
                    r += qRed(c) / 4.0;
                    g += qGreen(c) / 4.0;
                    b += qBlue(c) / 4.0;
                }
            u[row * kWidth / 2 + col] = static_cast<unsigned char>(clampByte(128 - 0.148 * r - 0.291 * g + 0.439 * b));
            v[row * kWidth / 2 + col] = static_cast<unsigned char>(clampByte(128 + 0.439 * r - 0.368 * g - 0.071 * b));
        }
    return out;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: gen_yuv <output folder>");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    if (!writeFile(dir + "/noinput.yuv", toYuv420(makePicture(QStringLiteral("NO INPUT"), QColor(20, 40, 110)))))
        return 1;
    if (!writeFile(dir + "/offline.yuv", toYuv420(makePicture(QStringLiteral("OFFLINE"), QColor(110, 20, 20)))))
        return 1;
    return 0;
}
