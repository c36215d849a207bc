// Pictures named by page files, by stored records, by the scene strip and by the
// replaceable style sheet are checked by their content before they are decoded: a 765-byte
// JPEG whose header claims 30000 x 30000, an icon whose directory says 256 x 256 but holds a
// PNG of 20000 x 20000, a JPEG of 2,000 scans and a GIF each cost what a true 16 x 16
// picture costs, give one log line, and their control is drawn without them; true PNG, BMP
// and progressive JPEG pictures, and a JPEG named .png, are drawn.
#include "base/picturecheck.h"
#include "core/globaldata.h"
#include "pages/pagewidget.h"
#include "scenes/scenelistframe.h"
#include "wall/canvashelpers.h"
#include "widgets/audiovolume.h"
#include "widgets/imglabel.h"
#include "widgets/myqbutton.h"
#include "widgets/sharedpicture.h"

#include "logcapture.h"
#include "lyingpicture.h"
#include "picturewriters.h"
#include "readbytes.h"
#include "residentsize.h"
#include "testenv.h"
#include "testfiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QLabel>
#include <QRegularExpression>
#include <QtEndian>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The colour of the true pictures jpegClaiming() and encodedPicture() encode.
const QColor kPictureColour = pictureColour();
// The controls' own background, shown where no picture is.
const QColor kControlColour(255, 0, 0);
const char kRefusal[] = "picture not shown";

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 12 && qAbs(a.green() - b.green()) <= 12 && qAbs(a.blue() - b.blue()) <= 12;
}

QString colourText(const QColor &c)
{
    return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// What a place shows: whether it holds a decoded picture, and the colour drawn where the
// picture goes (invalid where the place draws nothing of its own to probe).
struct Shown
{
    bool held = false;
    QColor colour;
};

// Builds the place with the picture file named name (in the folder the place reads) and
// reports what it shows.
using Place = std::function<Shown(const TestEnv &env, const QString &name)>;

QString pageWith(const TestEnv &env, const QByteArray &elements)
{
    const QString file = env.path("p/page.json");
    return writeFile(file, "{\"Control\":[" + elements + "]}") ? file : QString();
}

// A JPEG told apart from others by a comment segment holding seed.
QByteArray afterStartSegment(const QByteArray &jpeg, int seed)
{
    const QByteArray note = QByteArray::number(seed);
    QByteArray segment("\xFF\xFE", 2);
    segment += char((note.size() + 2) >> 8);
    segment += char((note.size() + 2) & 0xFF);
    return jpeg.left(2) + segment + note + jpeg.mid(2);
}

QColor centreOf(QWidget *widget)
{
    const QImage shot = widget->grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

// A page element of type with the picture under key and the control's own colour, built
// on a page of its own; probe reports what the control shows.
Shown pageControl(const TestEnv &env, const QByteArray &element, int controlId,
                  const std::function<Shown(QWidget *)> &probe)
{
    PageWidget page(1, 0, pageWith(env, R"({"type":"Page","w":800,"h":576,"normalBkColor":"#000000"},)" + element));
    QWidget *control = page.findControl(controlId);
    if (!control)
        return Shown();
    return probe(control);
}

Shown pageBackground(const TestEnv &env, const QString &name)
{
    PageWidget page(1, 0, pageWith(env, R"({"type":"Page","w":800,"h":576,"normal_image_path":")" + name.toUtf8() + "\"}"));
    page.resize(800, 576);
    return {!page.backgroundPicture().isNull(), centreOf(&page)};
}

// A page with neither colour nor picture shows the bundled main_bg.jpg, which a project
// package can replace.
Shown pageDefaultBackground(const TestEnv &env, const QString &name)
{
    const QString bundled = env.path(PageFileReader::kDefaultBackground);
    QFile::remove(bundled);
    if (!QDir().mkpath(QFileInfo(bundled).path()) || !QFile::copy(env.path("p/" + name), bundled))
        return Shown();
    PageWidget page(1, 0, pageWith(env, R"({"type":"Page","w":800,"h":576})"));
    page.resize(800, 576);
    const Shown shown{!page.backgroundPicture().isNull(), centreOf(&page)};
    QFile::remove(bundled);
    return shown;
}

// A control that draws its picture over its own colour: it holds the picture when the
// picture's colour shows.
Shown drawnControl(const TestEnv &env, const QByteArray &type, int controlId, const QString &name)
{
    return pageControl(env,
                       R"({"type":")" + type + R"(","name":"c","w":60,"h":40,"normalBkColor":"#ff0000",)"
                       R"("normal_image_path":")" + name.toUtf8() + "\"}",
                       controlId, [](QWidget *w) {
                           const QColor centre = centreOf(w);
                           return Shown{near(centre, kPictureColour), centre};
                       });
}

Shown button(const TestEnv &env, const QString &name)
{
    return drawnControl(env, "AudioModeButton", 41, name);
}

Shown label(const TestEnv &env, const QString &name)
{
    return drawnControl(env, "Label", 2, name);
}

Shown imageLabel(const TestEnv &env, const QString &name)
{
    return pageControl(env,
                       R"({"type":"ImageLabel","name":"i","w":40,"h":40,"normalBkColor":"#ff0000",)"
                       R"("normal_image_path":")" + name.toUtf8() + "\"}",
                       1, [](QWidget *w) {
                           auto *label = qobject_cast<ImgLabel *>(w);
                           return Shown{label && !label->picture().isNull(), QColor()};
                       });
}

Shown slider(const TestEnv &env, const QString &name)
{
    return pageControl(env,
                       R"({"type":"AudioVolumeWidget","name":"v","w":400,"h":60,)"
                       R"("normal_groove_pic":")" + name.toUtf8() + "\"}",
                       38, [](QWidget *w) {
                           auto *volume = qobject_cast<AudioVolume *>(w);
                           return Shown{volume && !volume->normalGroovePicture().isNull(), QColor()};
                       });
}

// The stored wall and output backgrounds: a name from the database, read under the user
// folder by the loader both canvases share.
Shown storedBackground(const TestEnv &env, const QString &name)
{
    const QString bk = GlobalData::instance()->userDir() + "/bk";
    if (!QDir().mkpath(bk) || !QFile::copy(env.path("p/" + name), bk + '/' + name))
        return Shown();
    QString path;
    const bool named = CanvasHelpers::resolveUserPicture("bk/" + name, "wall 1", &path);
    const QImage picture = SharedPicture::of(path, QSize(16, 16)).pixmap().toImage();
    QFile::remove(bk + '/' + name);
    return {named && !picture.isNull(), picture.isNull() ? QColor() : picture.pixelColor(8, 8)};
}

// The scene strip's item: the picture its page names, drawn over the item's colour.
Shown sceneStripItem(const TestEnv &env, const QString &name)
{
    MySceneItemWidget item;
    item.setItemStyle("#ff0000", QString(), env.path("p/" + name), QString());
    item.resize(60, 40);
    const QColor centre = centreOf(&item);
    return Shown{near(centre, kPictureColour), centre};
}

// The application style sheet is a data file a package can replace; a picture it names
// is decoded by Qt whenever a widget is styled.
Shown styleSheet(const TestEnv &env, const QString &name)
{
    const QString sheet = env.path("Resources/data/assets/qss/silvery.css");
    if (!writeFile(sheet, "QLabel#probe { background: #ff0000; border-image: url(./p/" + name.toUtf8() + ") 0 0 0 0 stretch; }"))
        return Shown();
    GlobalData::instance()->loadStyleSheet();
    Shown shown;
    {
        QLabel probe;
        probe.setObjectName("probe");
        probe.resize(40, 40);
        shown.colour = centreOf(&probe);
    }
    shown.held = qApp->styleSheet().contains("url(\"");
    qApp->setStyleSheet(QString());
    return shown;
}

struct Build
{
    Shown shown;
    qint64 grownKb = -1; // peak resident growth while building; -1 where unknown
    qint64 ms = 0;
};

Build measured(const Place &place, const TestEnv &env, const QString &name)
{
    Build build;
    const qint64 before = residentKb();
    const bool peak = resetPeakResident();
    QElapsedTimer timer;
    timer.start();
    build.shown = place(env, name);
    build.ms = timer.elapsed();
    if (peak && before >= 0)
        build.grownKb = peakResidentKb() - before;
    return build;
}

} // namespace

Q_DECLARE_METATYPE(Place)

class TestPagePictures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void places_data();
    void places();
    void refusalLoggedOncePerFile();
    void styleSheetKeepsResourcesAndDropsOthers();
    void oneDecodePerFileAndSize_data();
    void oneDecodePerFileAndSize();
    void failedDecodeTriedOnce_data();
    void failedDecodeTriedOnce();
    void buttonsKeepTheirLooks();
    void pageSetPicturesBounded_data();
    void pageSetPicturesBounded();

private:
    QScopedPointer<TestEnv> m_env;
};

void TestPagePictures::initTestCase()
{
    // The user folder is read from HOME when GlobalData is made.
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    QVERIFY(GlobalData::instance()->userDir().startsWith(m_env->homeDir()));
    QVERIFY(QDir().mkpath(m_env->path("p")));
}

void TestPagePictures::cleanupTestCase()
{
    m_env.reset();
}

// The files each place meets: refused ones (line: what their one refusal line says) and
// true ones, shown.
struct Picture
{
    const char *name;
    const char *suffix;
    std::function<QByteArray()> bytes;
    const char *line; // empty: shown
};

const Picture kPictures[] = {
    {"lying jpeg", "jpg", [] { return jpegClaiming(30000, 30000); }, "its header claims 30000 x 30000 pixels"},
    {"icon holding a 20000 x 20000 png", "png", [] { return icoHolding(pngClaiming(20000, 20000)); },
     "it holds no PNG, JPEG or BMP picture"},
    {"jpeg of 2,000 scans", "jpg", [] { return jpegWithScans(QSize(64, 64), 2000); },
     "its JPEG data holds 2000 scans"},
    {"gif", "gif", [] { return smallGif(); }, "it holds no PNG, JPEG or BMP picture"},
    // Within the pixel limit, but twice the bytes an ordinary picture of that size takes in
    // its decoder: 8 a pixel, or 4 and the coefficients of every scan (the JPEG claims the
    // size in its frame header, which is what libjpeg allocates for).
    {"16-bit png of 8192 x 8192", "png",
     [] {
         static const QByteArray png = zeroPng(8192, 8192, 16);
         return png;
     },
     "decoding its 8192 x 8192 pixels takes 536870912 bytes"},
    {"progressive jpeg of 8192 x 8192, 100 scans", "jpg",
     [] { return jpegFramed(jpegWithScans(QSize(16, 16), 100), 8192, 8192); },
     "decoding its 8192 x 8192 pixels takes 469762048 bytes"},
    {"progressive jpeg", "jpg", [] { return encodedPicture(QSize(16, 16), "jpeg", true); }, ""},
    {"jpeg named .png", "png", [] { return encodedPicture(QSize(16, 16), "jpeg"); }, ""},
    {"png", "png", [] { return encodedPicture(QSize(16, 16), "png"); }, ""},
    {"bmp", "bmp", [] { return encodedPicture(QSize(16, 16), "bmp"); }, ""},
};

void TestPagePictures::places_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<bool>("probed"); // the place draws the picture where it can be probed
    QTest::addColumn<QColor>("without"); // what it draws there without it; invalid: not probed
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line"); // empty: the picture is shown
    struct Where
    {
        const char *name;
        Place place;
        bool probed;
        QColor without;
    };
    const Where places[] = {
        {"page background", pageBackground, true, QColor()},
        {"page default main_bg.jpg", pageDefaultBackground, true, QColor()},
        {"button picture", button, true, kControlColour},
        {"image label", imageLabel, false, QColor()},
        {"label picture", label, true, kControlColour},
        {"slider groove", slider, false, QColor()},
        {"stored wall background", storedBackground, true, QColor()},
        {"scene strip item", sceneStripItem, true, kControlColour},
        {"style sheet picture", styleSheet, true, kControlColour},
    };
    for (const Where &where : places) {
        for (const Picture &picture : kPictures) {
            QTest::addRow("%s, %s", where.name, picture.name)
                << where.place << where.probed << where.without << QString::fromLatin1(picture.suffix)
                << picture.bytes() << QString::fromLatin1(picture.line);
        }
    }
}

// Each place first with a true 16 x 16 JPEG (drawn), then with the row's picture: a true
// one is drawn like it; a refused one is not decoded: one log line, the place drawn
// without it, and the peak resident size near the true picture's, measured in the same run.
void TestPagePictures::places()
{
    QFETCH(Place, place);
    QFETCH(bool, probed);
    QFETCH(QColor, without);
    QFETCH(QString, suffix);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    const bool shown = line.isEmpty();
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
    const QString trueName = tag + "_true.jpg";
    const QString rowName = tag + "_row." + suffix;
    QVERIFY(!bytes.isEmpty());
    QVERIFY(writeFile(m_env->path("p/" + trueName), jpegClaiming(16, 16)));
    QVERIFY(writeFile(m_env->path("p/" + rowName), bytes));
    QCOMPARE(QImage(m_env->path("p/" + trueName)).size(), QSize(16, 16));

    // Once before measuring, so the first build's one-time costs count for neither.
    place(*m_env, trueName);
    Build good;
    Build row;
    int goodLines = 0;
    QStringList rowLines;
    {
        LogCapture log;
        good = measured(place, *m_env, trueName);
        goodLines = log.count(kRefusal);
        log.clear();
        row = measured(place, *m_env, rowName);
        rowLines = log.lines().filter(kRefusal);
    }
    qInfo("%s: %d bytes: %lld ms, peak %+lld kB; true 16 x 16: %lld ms, peak %+lld kB", qPrintable(tag),
          int(bytes.size()), row.ms, row.grownKb, good.ms, good.grownKb);

    QVERIFY(good.shown.held);
    if (probed)
        QVERIFY2(near(good.shown.colour, kPictureColour), qPrintable(colourText(good.shown.colour)));
    QCOMPARE(goodLines, 0);
    if (shown) {
        QVERIFY(row.shown.held);
        if (probed)
            QVERIFY2(near(row.shown.colour, kPictureColour), qPrintable(colourText(row.shown.colour)));
        QCOMPARE(rowLines.size(), 0);
        return;
    }
    QVERIFY(!row.shown.held);
    if (without.isValid())
        QVERIFY2(near(row.shown.colour, without), qPrintable(colourText(row.shown.colour)));
    QCOMPARE(rowLines.size(), 1);
    QVERIFY2(rowLines[0].contains(line), qPrintable(rowLines[0]));
    // Decoding the lying claims would take 1.6 to 3.6 GB; the margin only absorbs the
    // allocator's noise.
    if (kResidentSizeMeaningful && row.grownKb >= 0 && good.grownKb >= 0)
        QVERIFY2(row.grownKb <= good.grownKb + 32 * 1024,
                 qPrintable(QString("refused %1 kB, true %2 kB").arg(row.grownKb).arg(good.grownKb)));
}

// A control asks for its picture at every press and hover: the refusal is logged once per
// file, and again only when the file changes.
void TestPagePictures::refusalLoggedOncePerFile()
{
    const QString path = m_env->path("p/again.jpg");
    QVERIFY(writeFile(path, jpegClaiming(20000, 20000)));
    LogCapture log;
    for (int i = 0; i < 5; ++i)
        QVERIFY(checkedPicture(path).isNull());
    QCOMPARE(log.count(kRefusal), 1);
    QVERIFY(writeFile(path, jpegClaiming(20000, 20001)));
    QVERIFY(checkedPicture(path).isNull());
    QCOMPARE(log.count(kRefusal), 2);
    QVERIFY(writeFile(path, jpegClaiming(16, 16)));
    QCOMPARE(checkedPicture(path).size(), QSize(16, 16));
    QCOMPARE(log.count(kRefusal), 2);
}

// The sheet names checked copies in the client's own folder: a compiled-in resource stays,
// a missing file, a device and a lying picture become url(), the rest of the sheet is kept.
void TestPagePictures::styleSheetKeepsResourcesAndDropsOthers()
{
    QTemporaryDir own;
    QVERIFY(own.isValid());
    QVERIFY(writeFile(m_env->path("p/ok.jpg"), jpegClaiming(16, 16)));
    QVERIFY(writeFile(m_env->path("p/big.jpg"), jpegClaiming(30000, 30000)));
    const QString sheet = "A { image: url(:/Resources/img/icon/message_fill-1.png); }\n"
                          "B { border-image: url( 'p/ok.jpg' ) 1 1 1 1; }\n"
                          "C { background: URL(p/missing.jpg); }\n"
                          "D { image: url(/dev/zero); }\n"
                          "E { image: url(\"p/big.jpg\"); color: red; }";
    LogCapture log;
    const QString checked = checkedStyleSheet(sheet, own.path(), QSize(1920, 1080));
    const QString copy = own.path() + "/sheet_picture_0.png";
    QCOMPARE(checked, "A { image: url(:/Resources/img/icon/message_fill-1.png); }\n"
                      "B { border-image: url(\"" + copy + "\") 1 1 1 1; }\n"
                      "C { background: url(); }\n"
                      "D { image: url(); }\n"
                      "E { image: url(); color: red; }");
    QCOMPARE(QImage(copy).size(), QSize(16, 16));
    QCOMPARE(log.count("style sheet picture not shown, its header claims 30000 x 30000 pixels: p/big.jpg"), 1);
    QCOMPARE(QDir(own.path()).entryList(QDir::Files), QStringList{"sheet_picture_0.png"});
}

namespace {

// A page of count image labels of size, the n-th naming names[n % names.size()].
QByteArray imageLabels(int count, const QSize &size, const QStringList &names)
{
    QByteArray elements = R"({"type":"Page","w":800,"h":576,"normalBkColor":"#000000"})";
    for (int i = 0; i < count; ++i)
        elements += QStringLiteral(R"(,{"type":"ImageLabel","name":"i%1","x":%2,"y":%3,"w":%4,"h":%5,)"
                                   R"("normal_image_path":"%6"})")
                        .arg(i)
                        .arg(i % 8 * 2)
                        .arg(i / 8 * 2)
                        .arg(size.width())
                        .arg(size.height())
                        .arg(names[i % names.size()])
                        .toUtf8();
    return elements;
}

QList<ImgLabel *> labelsOf(QWidget *page)
{
    return page->findChildren<ImgLabel *>();
}

// A PNG of 16 x 16 pixels of one colour, its bytes told apart by seed.
QByteArray smallPng(int seed)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(seed % 256, (seed / 256) % 256, 77));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Eight image labels naming one file share one decode, made at their size: one 8192 x 8192
// PNG of 260 kB costs what a 16 x 16 one costs beside it in the same run (a decode each
// would hold 2 GB; one decode at its own size 256 MB).
void TestPagePictures::oneDecodePerFileAndSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("8-bit png of 8192 x 8192") << zeroPng(8192, 8192, 8);
    QTest::newRow("jpeg of 8192 x 8192") << jpegFramed(encodedPicture(QSize(16, 16), "jpeg"), 8192, 8192);
}

void TestPagePictures::oneDecodePerFileAndSize()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeFile(m_env->path("p/large.pic"), bytes));
    QVERIFY(writeFile(m_env->path("p/twin.png"), smallPng(1)));
    const QSize shown(40, 30);
    const auto build = [&](const QString &name, qint64 *grownKb, int *decodes) {
        const int before = PictureBudget::decodes();
        const qint64 resident = residentKb();
        const bool peak = resetPeakResident();
        auto page = std::make_unique<PageWidget>(1, 0, pageWith(*m_env, imageLabels(8, shown, {name})));
        *grownKb = peak && resident >= 0 ? peakResidentKb() - resident : -1;
        *decodes = PictureBudget::decodes() - before;
        return page;
    };
    qint64 twinKb = 0;
    qint64 largeKb = 0;
    int twinDecodes = 0;
    int largeDecodes = 0;
    {
        const auto twin = build("twin.png", &twinKb, &twinDecodes);
    }
    const auto page = build("large.pic", &largeKb, &largeDecodes);
    qInfo("%s: peak %+lld kB, %d decodes; 16 x 16 twin: peak %+lld kB, %d decodes", QTest::currentDataTag(), largeKb,
          largeDecodes, twinKb, twinDecodes);
    QCOMPARE(twinDecodes, 1);
    QCOMPARE(largeDecodes, 1);
    const QList<ImgLabel *> labels = labelsOf(page.get());
    QCOMPARE(labels.size(), 8);
    for (ImgLabel *label : labels) {
        QCOMPARE(label->picture().size(), shown);
        QCOMPARE(label->picture().cacheKey(), labels.first()->picture().cacheKey());
    }
    if (kResidentSizeMeaningful && largeKb >= 0 && twinKb >= 0)
        QVERIFY2(largeKb <= twinKb + 32 * 1024, qPrintable(QString("large %1 kB, twin %2 kB").arg(largeKb).arg(twinKb)));
}

namespace {

// The PNG's chunks as (offset, length of data) pairs, in order.
QVector<QPair<int, int>> pngChunkPlaces(const QByteArray &png)
{
    QVector<QPair<int, int>> places;
    for (int at = 8; at + 12 <= png.size();) {
        const int length = int(qFromBigEndian<quint32>(png.constData() + at));
        places.append({at, length});
        at += 12 + length;
    }
    return places;
}

// The PNG with the CRC of its last image data chunk spoilt: libpng fails at that chunk's
// end, after inflating all of it.
QByteArray lastIdatCrcSpoilt(QByteArray png)
{
    int crcAt = -1;
    for (const auto &place : pngChunkPlaces(png))
        if (png.mid(place.first + 4, 4) == "IDAT")
            crcAt = place.first + 8 + place.second;
    if (crcAt >= 0)
        png[crcAt] = char(png[crcAt] ^ 0x5A);
    return png;
}

// A page of image labels naming one file, each of its own size.
QByteArray labelsOfSizes(const QVector<QSize> &sizes, const QString &name)
{
    QByteArray elements = R"({"type":"Page","w":800,"h":576,"normalBkColor":"#000000"})";
    for (int i = 0; i < sizes.size(); ++i)
        elements += QStringLiteral(R"(,{"type":"ImageLabel","name":"s%1","x":%2,"y":0,"w":%3,"h":%4,)"
                                   R"("normal_image_path":"%5"})")
                        .arg(i)
                        .arg(i * 2)
                        .arg(sizes[i].width())
                        .arg(sizes[i].height())
                        .arg(name)
                        .toUtf8();
    return elements;
}

} // namespace

// A picture whose stream is damaged near its end passes every check and fails only in its
// decoder, after all the work. Its failed decode is remembered for that version of the
// file: 8 labels of one size, then 8 labels of 8 sizes beside them, then a page of 8 again
// after both are gone, try one decode in all (the sound twin decodes once for each size it
// is shown at), with one line; checkedPicture, readCheckedPicture and a checked file's own
// decode try none again. The failed decode's pixels are charged while controls name the
// file. Written anew, the file is decoded again.
void TestPagePictures::failedDecodeTriedOnce_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("damaged");
    const QByteArray sound = zeroPng(2048, 2048, 8);
    QTest::newRow("png whose last IDAT CRC is spoilt") << lastIdatCrcSpoilt(sound) << true;
    QTest::newRow("png whose stream ends 64 bytes short") << sound.left(sound.size() - 64) << true;
    QTest::newRow("twin: the sound png") << sound << false;
}

void TestPagePictures::failedDecodeTriedOnce()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, damaged);
    static int serial = 0;
    const QString name = QStringLiteral("damaged_%1.png").arg(++serial);
    const QString path = m_env->path("p/" + name);
    QVERIFY(writeFile(path, bytes));
    const QSize shown(40, 30);
    const QVector<QSize> sizes{shown, {41, 30}, {42, 30}, {43, 30}, {44, 30}, {45, 30}, {46, 30}, {47, 30}};
    // Checked before any decode, as the wall's background replay checks a file once and
    // decodes a part of it for every cell.
    const CheckedPictureFile early = checkedPictureFile(path, "background picture skipped");
    QVERIFY(early.isValid());
    const qint64 pixelsBefore = PictureBudget::heldDecodedPixels();
    const int storeBefore = PictureBudget::decodes();
    const int before = pictureDecodesStarted();
    QCoreApplication::processEvents();
    LogCapture log;
    int picturesShown = 0;
    const auto countShown = [&](QWidget *page) {
        for (ImgLabel *label : labelsOf(page))
            picturesShown += label->picture().isNull() ? 0 : 1;
    };
    {
        PageWidget one(1, 0, pageWith(*m_env, imageLabels(8, shown, {name})));
        countShown(&one);
        // Charged while the labels name the file, whether or not its decode failed.
        QCOMPARE(PictureBudget::heldDecodedPixels() - pixelsBefore, qint64(2048) * 2048);
        PageWidget eight(1, 0, pageWith(*m_env, labelsOfSizes(sizes, name)));
        countShown(&eight);
    }
    QCOMPARE(PictureBudget::heldDecodedPixels(), pixelsBefore);
    {
        PageWidget again(1, 0, pageWith(*m_env, imageLabels(8, shown, {name})));
        countShown(&again);
    }
    const int byPages = pictureDecodesStarted() - before;
    qInfo("%s: %d decodes started for 24 labels, %d of them shown", QTest::currentDataTag(), byPages, picturesShown);
    QCOMPARE(PictureBudget::decodes() - storeBefore, byPages);
    QCOMPARE(byPages, damaged ? 1 : 1 + 7 + 1);
    QCOMPARE(picturesShown, damaged ? 0 : 24);

    // The other roads to a decode.
    QImage read;
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(checkedPicture(path).isNull(), damaged);
        QCOMPARE(checkedPixmap(path).isNull(), damaged);
        QCOMPARE(readCheckedPicture(path, &read), damaged ? PictureRead::Unreadable : PictureRead::Loaded);
        QCOMPARE(checkedPictureFile(path, "background picture skipped").decode().isNull(), damaged);
        const auto corner = [](QImageReader &reader) { reader.setClipRect(QRect(0, 0, 64, 64)); };
        QCOMPARE(early.decode(corner).isNull(), damaged);
    }
    const int byOthers = pictureDecodesStarted() - before - byPages;
    QCOMPARE(byOthers, damaged ? 0 : 8 * 5);
    const QString line = "picture not shown, its picture data could not be decoded";
    QCOMPARE(log.count(line), damaged ? 1 : 0);

    // The file changed: tried again.
    QVERIFY(writeFile(path, zeroPng(16, 16, 8)));
    QCOMPARE(checkedPicture(path).size(), QSize(16, 16));
}

// A button's looks are decoded when its page is built and kept: pressing, releasing,
// selecting and hovering it reads no file and decodes nothing, and shows each look.
void TestPagePictures::buttonsKeepTheirLooks()
{
    if (bytesReadSoFar() < 0)
        QSKIP("/proc/self/io is not readable here");
    // Pictures of 1 MB or more each, so one read at a press shows.
    const QByteArray normal = pngWithPrivateChunk(encodedPicture(QSize(64, 32), "png"), 1 << 20);
    QImage pressedPicture(64, 32, QImage::Format_RGB32);
    pressedPicture.fill(QColor(200, 40, 40));
    QByteArray pressed;
    QBuffer buffer(&pressed);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(pressedPicture.save(&buffer, "PNG"));
    pressed = pngWithPrivateChunk(pressed, 1 << 20);
    QVERIFY(writeFile(m_env->path("p/normal.png"), normal));
    QVERIFY(writeFile(m_env->path("p/pressed.png"), pressed));
    const int before = PictureBudget::decodes();
    PageWidget page(1, 0,
                    pageWith(*m_env, R"({"type":"Page","w":800,"h":576,"normalBkColor":"#000000"},)"
                                     R"({"type":"CleanButton","name":"b","x":10,"y":10,"w":120,"h":60,)"
                                     R"("normal_image_path":"normal.png","press_image_path":"pressed.png"})"));
    QCOMPARE(PictureBudget::decodes() - before, 2);
    auto *button = qobject_cast<MyQButton *>(page.findControl(14));
    QVERIFY(button);
    QVERIFY(near(centreOf(button), kPictureColour));

    const int decoded = PictureBudget::decodes();
    const qint64 read = bytesReadSoFar();
    for (int i = 0; i < 10; ++i) {
        button->onPress();
        QVERIFY(near(centreOf(button), QColor(200, 40, 40)));
        button->onRelease();
        QVERIFY(near(centreOf(button), kPictureColour));
        button->onSelect(true);
        button->onSelect(false);
        QEvent enter(QEvent::HoverEnter);
        QEvent leave(QEvent::HoverLeave);
        QCoreApplication::sendEvent(button, &enter);
        QCoreApplication::sendEvent(button, &leave);
    }
    const qint64 readByClicks = bytesReadSoFar() - read;
    qInfo("10 rounds of press, release, select and hover: %lld bytes read", readByClicks);
    QCOMPARE(PictureBudget::decodes(), decoded);
    QVERIFY2(readByClicks < normal.size(), qPrintable(QString::number(readByClicks)));
}

// The pictures a page set holds at once are bounded as a total: labels of the page's size
// naming distinct files take at most the budget's bytes, and labels at a small size naming
// distinct pictures of 8192 x 8192 let their decoders pass over at most its pixels; the
// rest are left out, with one line. The twins name one file, shared: all shown, no line.
void TestPagePictures::pageSetPicturesBounded_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("labels");
    QTest::addColumn<bool>("distinct");
    QTest::addColumn<bool>("large"); // the files claim 8192 x 8192, else 16 x 16
    const QSize page(800, 576);
    // Every label's picture is shown at its size: how many fit.
    const int fit = int(PictureBudget::maxHeldBytes() / (qint64(page.width()) * page.height() * 4));
    QTest::newRow("distinct files at the page's size") << page << fit + 4 << true << false;
    QTest::newRow("twin: one file at the page's size") << page << fit + 4 << false << false;
    QTest::newRow("distinct large pictures, shown small") << QSize(40, 30) << 4 << true << true;
    QTest::newRow("twin: one large picture, shown small") << QSize(40, 30) << 4 << false << true;
}

void TestPagePictures::pageSetPicturesBounded()
{
    QFETCH(QSize, size);
    QFETCH(int, labels);
    QFETCH(bool, distinct);
    QFETCH(bool, large);
    QStringList names;
    for (int i = 0; i < (distinct ? labels : 1); ++i) {
        const QString name = QStringLiteral("set_%1_%2.pic").arg(large).arg(i);
        const QByteArray bytes =
            large ? jpegFramed(afterStartSegment(encodedPicture(QSize(16, 16), "jpeg"), i), 8192, 8192) : smallPng(i);
        QVERIFY(writeFile(m_env->path("p/" + name), bytes));
        names << name;
    }
    const qint64 heldBefore = PictureBudget::heldBytes();
    QCoreApplication::processEvents(); // no line of an earlier test pending
    LogCapture log;
    int shown = 0;
    {
        PageWidget page(1, 0, pageWith(*m_env, imageLabels(labels, size, names)));
        for (ImgLabel *label : labelsOf(&page))
            shown += label->picture().isNull() ? 0 : 1;
        qInfo("%d of %d labels shown, %lld bytes and %lld decoded pixels held", shown, labels,
              PictureBudget::heldBytes(), PictureBudget::heldDecodedPixels());
        QVERIFY(PictureBudget::heldBytes() <= PictureBudget::maxHeldBytes());
        QVERIFY(PictureBudget::heldDecodedPixels() <= PictureBudget::maxDecodedPixels());
        if (!distinct) {
            QCOMPARE(shown, labels);
        } else {
            QVERIFY(shown > 0);
            QVERIFY(shown < labels);
        }
        const QString line = "pictures not shown, past the";
        if (distinct)
            QTRY_COMPARE(log.count(line), 1);
        QTest::qWait(0);
        QCOMPARE(log.count(line), distinct ? 1 : 0);
        if (distinct)
            QVERIFY(log.lines().filter(line).first().contains(QStringLiteral(": %1, the first").arg(labels - shown)));
    }
    // Let go with the page.
    QCOMPARE(PictureBudget::heldBytes(), heldBefore);
}

QTEST_MAIN(TestPagePictures)
#include "tst_pagepictures.moc"
