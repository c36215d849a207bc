// A picture file is checked by what it is: read once, its decoder named by its bytes
// (PNG, JPEG, BMP) whatever its name, its size as that decoder reads it, and a JPEG's scans
// counted as libjpeg meets them; what is decoded is the bytes checked.
#include "base/picturecheck.h"
#include "base/picturecontent.h"

#include "logcapture.h"
#include "lyingpicture.h"
#include "picturewriters.h"
#include "readbytes.h"
#include "residentsize.h"
#include "testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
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

QImage flatPicture(const QSize &size)
{
    QImage picture(size, QImage::Format_RGB888);
    picture.fill(pictureColour());
    return picture;
}

// A progressive JPEG of noise with a restart marker after every MCU, its last scan repeated
// to scans scans: after each restart marker come coded bytes, which a walker that took the
// marker for a segment would read as a length.
QByteArray restartsInScans(int scans)
{
    return jpegScansRepeated(libjpegPicture(noisePicture(QSize(64, 64)), JpegCoding::Progressive, 1), scans);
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
    void pngTextsAreLeftOut_data();
    void pngTextsAreLeftOut();
    void decoderBytes_data();
    void decoderBytes();
    void headerJudgedBeforeTheRest_data();
    void headerJudgedBeforeTheRest();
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
    QTest::newRow("progressive jpeg with restart markers")
        << libjpegPicture(flatPicture(QSize(64, 48)), JpegCoding::Progressive, 1) << "r.jpg" << QSize(64, 48) << ""
        << false << true;
    QTest::newRow("jpeg of 2,000 scans with restart markers")
        << restartsInScans(2000) << "r.jpg" << QSize() << "its JPEG data holds 2000 scans, more than 100" << true
        << true;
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

    // The image data hold what the header's rows take and no more: libpng inflates all
    // that follows the last row, however long. Each true PNG beside its twin whose stream
    // runs one byte, or 2 GB (2 MB of file), past its rows; depths and interlacing as
    // libpng writes them, so every row's bytes are counted as the decoder counts them.
    const QByteArray png = encodedPicture(QSize(16, 16), "png");
    const QString past = "its image data inflate past the %1 bytes its rows take";
    QTest::newRow("png, its rows deflated again") << pngWithDataPastRows(png, 0) << "d.png" << QSize(16, 16) << ""
                                                  << false << true;
    QTest::newRow("png whose image data run one byte past its rows")
        << pngWithDataPastRows(png, 1) << "d.png" << QSize() << past.arg(16 * (1 + 16 * 3)) << true << true;
    QTest::newRow("png whose image data run 2 GB past its rows")
        << pngWithDataPastRows(png, qint64(2) << 30) << "d.png" << QSize() << past.arg(16 * (1 + 16 * 3)) << true
        << true;
    struct Depth
    {
        const char *name;
        PngColour colourType;
        int bitDepth;
        int rowBytes; // of 37 x 11: a filter byte and the pixels' bytes, rounded up, a row
        int interlacedRowBytes; // the same for every row of the seven passes that hold pixels
    };
    const Depth depths[] = {
        {"1-bit palette", PngColour::Palette, 1, 66, 86},
        {"2-bit grey", PngColour::Grey, 2, 121, 137},
        {"4-bit palette", PngColour::Palette, 4, 220, 233},
        {"8-bit grey and alpha", PngColour::GreyAlpha, 8, 825, 836},
        {"16-bit rgba", PngColour::Rgba, 16, 3267, 3278},
    };
    for (const Depth &depth : depths) {
        for (const bool interlaced : {false, true}) {
            const QByteArray written = libpngPicture(37, 11, depth.colourType, depth.bitDepth, interlaced);
            const QString name = QString::fromLatin1(depth.name) + (interlaced ? ", interlaced" : "");
            QTest::addRow("%s png", qPrintable(name)) << written << "l.png" << QSize(37, 11) << "" << false << true;
            QTest::addRow("%s png, one byte past its rows", qPrintable(name))
                << pngWithDataPastRows(written, 1) << "l.png" << QSize()
                << past.arg(interlaced ? depth.interlacedRowBytes : depth.rowBytes) << true << true;
        }
    }
    QTest::newRow("png carrying a private chunk of 1 MiB") << pngWithPrivateChunk(png, 1 << 20) << "c.png"
                                                           << QSize(16, 16) << "" << false << true;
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
        // The pixels Qt's own reader decodes from the file (the flat colour of the true
        // pictures made here; libpng's rows of 0x55 in its own colour types).
        const QPoint centre(shown.width() / 2, shown.height() / 2);
        QCOMPARE(picture.pixelColor(centre), QImage(path).pixelColor(centre));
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

// A PNG's texts are never read: 20 compressed ones of 7.9 MB each (Qt would hold them twice,
// as UTF-16) in a file of 160 kB cost what the plain picture costs, which is drawn; so do
// plain texts.
void TestPictureCheck::pngTextsAreLeftOut_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("textBytes");
    QTest::newRow("zTXt") << QByteArray("zTXt") << 7900000;
    QTest::newRow("iTXt") << QByteArray("iTXt") << 7900000;
    QTest::newRow("tEXt") << QByteArray("tEXt") << 200000;
}

void TestPictureCheck::pngTextsAreLeftOut()
{
    QFETCH(QByteArray, type);
    QFETCH(int, textBytes);
    const QString plain = m_dir.filePath("plain.png");
    const QString texts = m_dir.filePath("texts.png");
    QVERIFY(writeFile(plain, encodedPicture(QSize(16, 16), "png")));
    const QByteArray bytes = pngWithTexts(20, textBytes, type);
    QVERIFY(writeFile(texts, bytes));
    // The control: Qt's reader reads and keeps the texts (one small one here).
    const QString one = m_dir.filePath("one.png");
    QVERIFY(writeFile(one, pngWithTexts(1, 1000, type)));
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
    qInfo("%d-byte PNG of 20 %s texts: peak %+lld kB; plain: %+lld kB", int(bytes.size()), type.constData(), textsKb,
          plainKb);
    QCOMPARE(textsPicture.size(), QSize(16, 16));
    QVERIFY(near(textsPicture.pixelColor(8, 8), pictureColour()));
    QVERIFY(textsPicture.text().isEmpty());
    if (kResidentSizeMeaningful && plainKb >= 0 && textsKb >= 0)
        QVERIFY2(textsKb <= plainKb + 32 * 1024, qPrintable(QString("texts %1 kB, plain %2 kB").arg(textsKb).arg(plainKb)));
}

// The bound counts the bytes the decoder holds, from the header alone: an ordinary picture
// of the largest size takes 4 bytes a pixel; a 16-bit PNG takes 8; a progressive JPEG, or
// one coded in a scan per component, takes its coefficients besides (2 bytes each, 64 a
// block; 3 bytes a pixel in all at the 4:2:0 sampling libjpeg writes). The JPEGs of 8192
// pixels a side are small ones with their frame headers claiming that size, which is what
// the decoder allocates for; none is decoded here.
void TestPictureCheck::decoderBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qint64>("decoded"); // 0: passes
    const QSize side8k(8192, 8192);
    const QByteArray progressive = libjpegPicture(noisePicture(QSize(64, 64)), JpegCoding::Progressive, 1);
    const QByteArray perComponent = libjpegPicture(noisePicture(QSize(64, 64)), JpegCoding::ScanPerComponent, 4);
    QTest::newRow("8-bit rgba png of 8192 x 8192") << zeroPng(8192, 8192, 8) << side8k << qint64(0);
    QTest::newRow("16-bit rgba png of 8192 x 8192") << zeroPng(8192, 8192, 16) << side8k << qint64(8) * 8192 * 8192;
    QTest::newRow("16-bit png of 5792 x 5792, within") << zeroPng(5792, 5792, 16) << QSize(5792, 5792) << qint64(0);
    QTest::newRow("16-bit png of 5793 x 5793, past") << zeroPng(5793, 5793, 16) << QSize(5793, 5793)
                                                     << qint64(8) * 5793 * 5793;
    QTest::newRow("baseline jpeg of 8192 x 8192") << jpegFramed(jpegClaiming(16, 16), 8192, 8192) << side8k
                                                  << qint64(0);
    QTest::newRow("progressive jpeg of 8192 x 8192, 100 scans")
        << jpegFramed(jpegScansRepeated(progressive, 100), 8192, 8192) << side8k << qint64(7) * 8192 * 8192;
    QTest::newRow("progressive jpeg of 8192 x 8192, 10 scans")
        << jpegFramed(progressive, 8192, 8192) << side8k << qint64(7) * 8192 * 8192;
    QTest::newRow("progressive jpeg of 4096 x 4096") << jpegFramed(progressive, 4096, 4096) << QSize(4096, 4096)
                                                     << qint64(0);
    QTest::newRow("jpeg in a scan per component, 8192 x 8192")
        << jpegFramed(perComponent, 8192, 8192) << side8k << qint64(7) * 8192 * 8192;
}

void TestPictureCheck::decoderBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    QFETCH(qint64, decoded);
    QVERIFY(!bytes.isEmpty());
    const QString path = m_dir.filePath("cost.pic");
    QVERIFY(writeFile(path, bytes));
    // The control: Qt's reader answers the size, within the pixel limit.
    QCOMPARE(QImageReader(path).size(), size);
    QVERIFY(qint64(size.width()) * size.height() <= PictureLimits::kMaxPixels);
    LogCapture log;
    bool tooLarge = false;
    const CheckedPictureFile file = checkedPictureFile(path, "probe refused", &tooLarge);
    if (decoded == 0) {
        QCOMPARE(file.size(), size);
        QVERIFY(!tooLarge);
        QCOMPARE(log.count("probe refused"), 0);
        return;
    }
    QVERIFY(!file.isValid());
    QVERIFY(tooLarge);
    QCOMPARE(log.count(QString("probe refused, decoding its %1 x %2 pixels takes %3 bytes, more than %4: ")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(decoded)
                           .arg(PictureLimits::kMaxDecodedBytes)),
             1);
}

// A large file is judged on its opening bytes: one of another kind, whose header is past
// the limits, or longer than its header's pixels can need (a true 16 x 16 picture carrying a
// private chunk or a tail of 250 MB) is refused having read a few kilobytes (its hole costs
// reading time, not disk). One refused for what only its whole length shows is read once,
// and not again until it changes. The control row, a picture whose header claims enough
// pixels for its length, is read whole: the probe sees reads.
void TestPictureCheck::headerJudgedBeforeTheRest_data()
{
    QTest::addColumn<QByteArray>("opening");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QByteArray>("tail"); // written at the file's end, after the hole
    QTest::addColumn<QString>("line"); // empty: shown
    QTest::addColumn<bool>("readWholeOnce");
    const qint64 large = 200 * 1024 * 1024;
    QTest::newRow("junk") << QByteArray("not a picture at all") << large << QByteArray()
                          << "it holds no PNG, JPEG or BMP picture" << false;
    QTest::newRow("16-bit png of 8192 x 8192") << zeroPng(8192, 8192, 16) << large << QByteArray() << "decoding its"
                                               << false;
    QTest::newRow("lying jpeg") << jpegClaiming(30000, 30000) << large << QByteArray() << "its header claims" << false;
    QTest::newRow("progressive jpeg of 8192 x 8192")
        << jpegFramed(encodedPicture(QSize(16, 16), "jpeg", true), 8192, 8192) << large << QByteArray()
        << "decoding its" << false;
    // The chunk's length names the hole; its CRC and the picture's image data follow it.
    const QByteArray png = encodedPicture(QSize(16, 16), "png");
    const qint64 chunkBytes = 250 * 1024 * 1024;
    QByteArray chunkHeader(4, '\0');
    qToBigEndian<quint32>(quint32(chunkBytes), chunkHeader.data());
    const QString longer = "the file holds %1 bytes, more than the %2 its 16 x 16 pixels can need";
    const qint64 pngLength = png.size() + 12 + chunkBytes;
    const qint64 pngRows = 16 * (1 + 16 * 3);
    QTest::newRow("16 x 16 png carrying a private chunk of 250 MB")
        << png.left(33) + chunkHeader + "prVt" << pngLength << QByteArray(4, '\0') + png.mid(33)
        << longer.arg(pngLength).arg(pngRows + pngRows / 8 + 64 * 1024 + PictureContent::kMaxMetadataBytes) << false;
    const qint64 jpegSamples = 16 * 16 + 2 * 8 * 8; // 4:2:0
    QTest::newRow("16 x 16 jpeg followed by 250 MB")
        << encodedPicture(QSize(16, 16), "jpeg") << chunkBytes << QByteArray()
        << longer.arg(chunkBytes).arg(4 * jpegSamples + jpegSamples / 2 + 64 * 1024 + PictureContent::kMaxMetadataBytes)
        << false;
    QTest::newRow("16 x 16 bmp followed by 250 MB")
        << encodedPicture(QSize(16, 16), "bmp") << chunkBytes << QByteArray()
        << longer.arg(chunkBytes).arg(16 * 16 * 3 + 2 + (16 * 16 * 3 + 2) / 8 + 64 * 1024 + PictureContent::kMaxMetadataBytes)
        << false;
    // Headers of 4096 x 4096 pixels, whose coded data may take 64 MB: read whole.
    QTest::newRow("jpeg of 2,000 scans")
        << jpegFramed(jpegWithScans(QSize(64, 64), 2000), 4096, 4096) << qint64(64 * 1024 * 1024) << QByteArray()
        << "its JPEG data holds 2000 scans" << true;
    QTest::newRow("control: a jpeg of 4096 x 4096")
        << jpegFramed(encodedPicture(QSize(16, 16), "jpeg"), 4096, 4096) << qint64(64 * 1024 * 1024) << QByteArray()
        << "" << true;
}

void TestPictureCheck::headerJudgedBeforeTheRest()
{
    QFETCH(QByteArray, opening);
    QFETCH(qint64, length);
    QFETCH(QByteArray, tail);
    QFETCH(QString, line);
    QFETCH(bool, readWholeOnce);
    if (bytesReadSoFar() < 0)
        QSKIP("/proc/self/io is not readable here");
    const QString path = m_dir.filePath("large.pic");
    QVERIFY(!opening.isEmpty());
    QVERIFY(writeFile(path, opening));
    QVERIFY(QFile::resize(path, length - tail.size()));
    if (!tail.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(tail), qint64(tail.size()));
    }
    QCOMPARE(QFileInfo(path).size(), length);
    const qint64 few = 4 * 1024 * 1024;
    const auto ask = [&](int *lines) {
        LogCapture log;
        const qint64 before = bytesReadSoFar();
        const QSize size = checkedPictureSize(path, "probe refused");
        const qint64 read = bytesReadSoFar() - before;
        *lines = log.lines().filter("probe refused, " + line).size();
        return qMakePair(size, read);
    };
    int lines = 0;
    const auto first = ask(&lines);
    qInfo("%s: first ask read %lld bytes of %lld", QTest::currentDataTag(), first.second, length);
    QCOMPARE(first.first.isValid(), line.isEmpty());
    QCOMPARE(lines, line.isEmpty() ? 0 : 1);
    if (!readWholeOnce) {
        QVERIFY2(first.second < few, qPrintable(QString::number(first.second)));
        return;
    }
    QVERIFY2(first.second >= length, qPrintable(QString::number(first.second)));
    const auto again = ask(&lines);
    if (line.isEmpty()) {
        QVERIFY(again.second >= length); // a shown picture is read to be shown
        return;
    }
    QVERIFY2(again.second < few, qPrintable(QString::number(again.second)));
    QCOMPARE(lines, 1);
    // Changed, it is read again.
    QVERIFY(writeFile(path, opening));
    QVERIFY(QFile::resize(path, length - 1));
    const auto changed = ask(&lines);
    QVERIFY2(changed.second >= length - 1, qPrintable(QString::number(changed.second)));
    QCOMPARE(lines, 1);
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
    const QImage noisy = noisePicture(QSize(64, 64));
    const QByteArray restartsBaseline = libjpegPicture(noisy, JpegCoding::Baseline, 1);
    QVERIFY(restartsBaseline.contains(QByteArray("\xFF\xD0", 2)) && restartsBaseline.contains(QByteArray("\xFF\x00", 2)));
    QTest::newRow("restart markers and stuffed bytes, baseline") << restartsBaseline << 1 << true;
    QTest::newRow("restart markers, progressive")
        << libjpegPicture(noisy, JpegCoding::Progressive, 1) << 10 << true;
    QTest::newRow("restart markers, a scan per component")
        << libjpegPicture(noisy, JpegCoding::ScanPerComponent, 2) << 3 << true;
    QTest::newRow("restart markers in 2,000 scans") << restartsInScans(2000) << 2000 << true;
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
