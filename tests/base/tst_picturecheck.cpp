// A picture file is checked by what it is: read once, its decoder named by its bytes
// (PNG, JPEG, BMP) whatever its name, its size as that decoder reads it, and a JPEG's scans
// counted as libjpeg meets them; what is decoded is the bytes checked.
#include "base/picturecheck.h"
#include "base/picturecontent.h"

#include "logcapture.h"
#include "lyingpicture.h"
#include "residentsize.h"
#include "testfiles.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 12 && qAbs(a.green() - b.green()) <= 12 && qAbs(a.blue() - b.blue()) <= 12;
}

// The marker segment of the given type and payload.
QByteArray segment(quint8 marker, const QByteArray &payload)
{
    QByteArray bytes("\xFF", 1);
    bytes += char(marker);
    bytes += char((payload.size() + 2) >> 8);
    bytes += char((payload.size() + 2) & 0xFF);
    return bytes + payload;
}

// Bytes inserted right after the JPEG's start marker.
QByteArray afterStart(const QByteArray &jpeg, const QByteArray &inserted)
{
    return jpeg.left(2) + inserted + jpeg.mid(2);
}

// A JPEG of 2,000 scans with a stray byte before each repeated scan: libjpeg skips such
// bytes with a warning and reads every scan.
QByteArray scansAfterStrayBytes()
{
    const QByteArray plain = encodedPicture(QSize(64, 64), "jpeg", true);
    const QByteArray many = jpegWithScans(QSize(64, 64), 2000);
    const int eoi = many.size() - 2;
    const int first = plain.size() - 2; // where the repeats begin
    const int group = (eoi - first) / (2000 - PictureContent::jpegScanCount(plain));
    QByteArray out = many.left(first);
    for (int at = first; at < eoi; at += group)
        out += QByteArray("\x12", 1) + many.mid(at, group);
    return out + many.mid(eoi);
}

} // namespace

class TestPictureCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void kinds_data();
    void kinds();
    void iconDirectoryLiesToQtsReader();
    void decodesTheBytesChecked();
    void fileAboveTheCapIsNotRead();
    void pngTextsAreLeftOut();
    void scanCount_data();
    void scanCount();

private:
    QTemporaryDir m_dir;
};

void TestPictureCheck::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// Each kind as a page, a control or a replay would meet it. shown: the size decoded, or
// invalid when refused; line: what the one refusal line says (empty: no line); costly: the
// refusal counts as too large for the import dialogs; headerPasses: Qt's own reader, left
// to choose, answers a size within the limits, so a check of the header alone lets it in.
void TestPictureCheck::kinds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("costly");
    QTest::addColumn<bool>("headerPasses");
    const QString kind = "it holds no PNG, JPEG or BMP picture";
    QTest::newRow("png") << encodedPicture(QSize(16, 16), "png") << "a.png" << QSize(16, 16) << "" << false << true;
    QTest::newRow("bmp") << encodedPicture(QSize(16, 16), "bmp") << "a.bmp" << QSize(16, 16) << "" << false << true;
    QTest::newRow("baseline jpeg") << encodedPicture(QSize(16, 16), "jpeg") << "a.jpg" << QSize(16, 16) << "" << false
                                   << true;
    QTest::newRow("progressive jpeg") << encodedPicture(QSize(64, 48), "jpeg", true) << "p.jpg" << QSize(64, 48) << ""
                                      << false << true;
    QTest::newRow("jpeg named .png") << encodedPicture(QSize(16, 16), "jpeg") << "j.png" << QSize(16, 16) << ""
                                     << false << true;
    QTest::newRow("png named .bmp") << encodedPicture(QSize(16, 16), "png") << "p.bmp" << QSize(16, 16) << "" << false
                                    << true;
    QTest::newRow("jpeg of 100 scans") << jpegWithScans(QSize(16, 16), 100) << "s.jpg" << QSize(16, 16) << "" << false
                                       << true;
    QTest::newRow("jpeg of 101 scans") << jpegWithScans(QSize(16, 16), 101) << "s.jpg" << QSize()
                                       << "its JPEG data holds 101 scans, more than 100" << true << true;
    QTest::newRow("jpeg of 2,000 scans") << jpegWithScans(QSize(64, 64), 2000) << "s.jpg" << QSize()
                                         << "its JPEG data holds 2000 scans, more than 100" << true << true;
    QTest::newRow("jpeg of 2,000 scans behind stray bytes")
        << scansAfterStrayBytes() << "s.jpg" << QSize() << "its JPEG data holds 2000 scans, more than 100" << true
        << true;
    QTest::newRow("lying jpeg") << jpegClaiming(30000, 30000) << "l.jpg" << QSize()
                                << "its header claims 30000 x 30000 pixels" << true << false;
    QTest::newRow("icon holding a 20000 x 20000 png")
        << icoHolding(pngClaiming(20000, 20000)) << "i.png" << QSize() << kind << false << true;
    QTest::newRow("icon named .ico") << icoHolding(encodedPicture(QSize(16, 16), "png")) << "i.ico" << QSize() << kind
                                     << false << true;
    QTest::newRow("gif") << smallGif() << "g.gif" << QSize() << kind << false << true;
    QTest::newRow("xpm named .png") << encodedPicture(QSize(16, 16), "xpm") << "x.png" << QSize() << kind << false
                                    << true;
    QTest::newRow("text") << QByteArray("not a picture") << "t.jpg" << QSize() << kind << false << false;
}

void TestPictureCheck::kinds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QSize, shown);
    QFETCH(QString, line);
    QFETCH(bool, costly);
    QFETCH(bool, headerPasses);
    QVERIFY(!bytes.isEmpty());
    const QString path = m_dir.filePath(name);
    QVERIFY(writeFile(path, bytes));

    // The control: what a reader left to choose makes of the file.
    QImageReader qtReader(path);
    const QSize header = qtReader.size();
    QCOMPARE(header.isValid() && header.width() <= PictureLimits::kMaxSide
                 && header.height() <= PictureLimits::kMaxSide,
             headerPasses);

    LogCapture log;
    bool tooLarge = false;
    const CheckedPictureFile file = checkedPictureFile(path, "probe refused", &tooLarge);
    QCOMPARE(file.size(), shown);
    QCOMPARE(tooLarge, costly);
    const QStringList lines = log.lines().filter("probe refused");
    if (line.isEmpty()) {
        QCOMPARE(lines.size(), 0);
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith("probe refused, " + line + ": "), qPrintable(lines[0]));
        QVERIFY2(lines[0].endsWith(name), qPrintable(lines[0]));
    }

    QImage picture;
    const PictureRead read = readCheckedPicture(path, &picture);
    QCOMPARE(read, shown.isValid() ? PictureRead::Loaded : costly ? PictureRead::TooLarge : PictureRead::Unreadable);
    QCOMPARE(checkedPictureSize(path, "probe refused"), shown);
    const QImage decoded = checkedPicture(path);
    QCOMPARE(decoded.isNull(), !shown.isValid());
    if (shown.isValid()) {
        QCOMPARE(picture.size(), shown);
        QCOMPARE(decoded.size(), shown);
        QVERIFY(near(picture.pixelColor(shown.width() / 2, shown.height() / 2), pictureColour()));
        QCOMPARE(file.decode().size(), shown);
    } else {
        QVERIFY(file.decode().isNull());
    }
}

// The control of the icon rows: Qt's reader answers the icon directory's 256 x 256 and
// decodes the 600 x 400 PNG it holds; the check refuses the icon.
void TestPictureCheck::iconDirectoryLiesToQtsReader()
{
    const QString path = m_dir.filePath("lies.ico");
    QVERIFY(writeFile(path, icoHolding(encodedPicture(QSize(600, 400), "png"))));
    QImageReader reader(path);
    QCOMPARE(reader.size(), QSize(256, 256));
    QCOMPARE(reader.read().size(), QSize(600, 400));
    LogCapture log;
    QVERIFY(!checkedPictureFile(path, "probe refused").isValid());
    QCOMPARE(log.count("probe refused, it holds no PNG, JPEG or BMP picture"), 1);
}

// The file is read once: replaced on disk after the check (by a picture that would be
// refused, or one of another size), the bytes decoded are still those checked.
void TestPictureCheck::decodesTheBytesChecked()
{
    const QString path = m_dir.filePath("swapped.png");
    QVERIFY(writeFile(path, encodedPicture(QSize(16, 16), "png")));
    const CheckedPictureFile file = checkedPictureFile(path, "probe refused");
    QCOMPARE(file.size(), QSize(16, 16));
    QCOMPARE(file.format(), QByteArray("png"));
    QVERIFY(writeFile(path, icoHolding(encodedPicture(QSize(600, 400), "png"))));
    QCOMPARE(file.decode().size(), QSize(16, 16));
    QVERIFY(writeFile(path, encodedPicture(QSize(32, 8), "bmp")));
    const QImage part = file.decode([](QImageReader &reader) {
        reader.setClipRect(QRect(0, 0, 8, 8));
        reader.setScaledSize(QSize(4, 4));
    });
    QCOMPARE(part.size(), QSize(4, 4));
    QVERIFY(near(part.pixelColor(2, 2), pictureColour()));
}

// A file above the cap is refused by its size, before a byte of it is read (a sparse file
// of 257 MiB costs nothing here); a pipe in a picture's place is no file, and never waited on.
void TestPictureCheck::fileAboveTheCapIsNotRead()
{
    const QString path = m_dir.filePath("big.bmp");
    QVERIFY(writeFile(path, encodedPicture(QSize(16, 16), "bmp")));
    QVERIFY(QFile::resize(path, PictureLimits::kMaxFileBytes + 1));
    LogCapture log;
    bool tooLarge = false;
    QVERIFY(!checkedPictureFile(path, "probe refused", &tooLarge).isValid());
    QVERIFY(tooLarge);
    QCOMPARE(log.count(QString("probe refused, the file holds more than %1 bytes").arg(PictureLimits::kMaxFileBytes)),
             1);

    const QString pipe = m_dir.filePath("pipe.png");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    log.clear();
    QVERIFY(!checkedPictureFile(pipe, "probe refused").isValid());
    QVERIFY(checkedPicture(pipe).isNull());
    QCOMPARE(log.count("probe refused"), 0);
}

// A PNG's compressed texts are never inflated: 20 of 7.9 MB each (Qt would hold them twice,
// as UTF-16) in a file of 160 kB cost what the plain picture costs, which is drawn.
void TestPictureCheck::pngTextsAreLeftOut()
{
    const QString plain = m_dir.filePath("plain.png");
    const QString texts = m_dir.filePath("texts.png");
    QVERIFY(writeFile(plain, encodedPicture(QSize(16, 16), "png")));
    const QByteArray bytes = pngWithTexts(20, 7900000);
    QVERIFY(writeFile(texts, bytes));
    // The control: Qt's reader inflates and keeps the texts (one small one here).
    const QString one = m_dir.filePath("one.png");
    QVERIFY(writeFile(one, pngWithTexts(1, 1000)));
    QCOMPARE(QImage(one).text("key0").size(), 1000);
    QCOMPARE(checkedPicture(one).text("key0").size(), 0);

    const auto grownKb = [](const QString &path, QImage *out) {
        const qint64 before = residentKb();
        const bool peak = resetPeakResident();
        *out = checkedPicture(path);
        return peak && before >= 0 ? peakResidentKb() - before : -1;
    };
    QImage plainPicture;
    QImage textsPicture;
    const qint64 plainKb = grownKb(plain, &plainPicture);
    const qint64 textsKb = grownKb(texts, &textsPicture);
    qInfo("%d-byte PNG of 20 texts: peak %+lld kB; plain: %+lld kB", int(bytes.size()), textsKb, plainKb);
    QCOMPARE(textsPicture.size(), QSize(16, 16));
    QVERIFY(near(textsPicture.pixelColor(8, 8), pictureColour()));
    QVERIFY(textsPicture.text().isEmpty());
    if (kResidentSizeMeaningful && plainKb >= 0 && textsKb >= 0)
        QVERIFY2(textsKb <= plainKb + 32 * 1024, qPrintable(QString("texts %1 kB, plain %2 kB").arg(textsKb).arg(plainKb)));
}

// The scans libjpeg meets, counted by walking the segments as it does.
void TestPictureCheck::scanCount_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("scans");
    QTest::addColumn<bool>("decodes"); // libjpeg decodes it: its scans are real
    const QByteArray baseline = encodedPicture(QSize(16, 16), "jpeg");
    const QByteArray scanLike("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    QTest::newRow("baseline") << baseline << 1 << true;
    QTest::newRow("progressive, libjpeg's script") << encodedPicture(QSize(16, 16), "jpeg", true) << 10 << true;
    QTest::newRow("scan markers inside a comment are no scans")
        << afterStart(baseline, segment(0xFE, scanLike.repeated(200))) << 1 << true;
    QTest::newRow("scans after the image's end are never read")
        << baseline + jpegWithScans(QSize(16, 16), 300).mid(2) << 1 << true;
    QTest::newRow("stray bytes before each scan") << scansAfterStrayBytes() << 2000 << true;
    QImage noise(64, 64, QImage::Format_RGB888);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 91) % 256, (x * x + y * 7) % 256, (x * y * 13) % 256));
    QByteArray coded;
    QBuffer buffer(&coded);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(noise.save(&buffer, "JPG", 100));
    QVERIFY2(coded.indexOf(QByteArray("\xFF\x00", 2)) > 0, "the coded data holds no stuffed 0xFF");
    QTest::newRow("coded 0xFF 0x00 is data") << coded << 1 << true;
    QTest::newRow("no jpeg") << encodedPicture(QSize(16, 16), "png") << 0 << false;
}

void TestPictureCheck::scanCount()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, scans);
    QFETCH(bool, decodes);
    QCOMPARE(PictureContent::jpegScanCount(bytes), scans);
    if (decodes)
        QVERIFY(!QImage::fromData(bytes, "JPG").isNull());
}

QTEST_MAIN(TestPictureCheck)
#include "tst_picturecheck.moc"
