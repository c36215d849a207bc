// Text bitmaps: the pixel-size limit and its messages, even sizes, the keyed-out black,
// transparent backgrounds, BMP files read back, and the raw 16-bit file word by word.
// Sizes are checked with the Liberation link (arial.ttf); glyph pixels are never pinned.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "wallsetup/creattextbmp.h"

#include "dbtestutil.h"
#include "hostilefont.h"
#include "infoprompt.h"
#include "logcapture.h"
#include "testenv.h"
#include "testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QScopedPointer>
#include <QtTest>

#include <cmath>

namespace {

const QString kFont = QStringLiteral("./Resources/assets/font/arial.ttf");
const int kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
const QSize kCaptionBound(1280, 720);

// The font the renderer uses for a font file, to measure texts the way it does.
QFont fontOf(const QString &file, int pixelSize)
{
    static QHash<QString, QStringList> loaded;
    if (!loaded.contains(file))
        loaded.insert(file, QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(file)));
    QFont font;
    const QStringList families = loaded.value(file);
    if (!families.isEmpty())
        font.setFamily(families.first());
    font.setPixelSize(pixelSize);
    return font;
}

bool anyPixelDiffers(const QImage &image, const QColor &from)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != from)
                return true;
    return false;
}

} // namespace

class TestCreatTextBmp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void pixelSizeLimit_data();
    void pixelSizeLimit();
    void textTallerThanTheBox();
    void sizesRoundUpToEven_data();
    void sizesRoundUpToEven();
    void textImageTakesTheTextSize();
    void blackIsKeyedOut_data();
    void blackIsKeyedOut();
    void transparentBackground();
    void bmpReadsBack();
    void refusedRenderingWritesNothing();
    void textPictureBound_data();
    void textPictureBound();
    void packageFontOfHostileMetrics_data();
    void packageFontOfHostileMetrics();
    void rawWords_data();
    void rawWords();
    void rawFile();

private:
    QScopedPointer<TestEnv> m_env;
    QScopedPointer<FreshDb> m_db;
    InfoPrompt m_prompt;
};

void TestCreatTextBmp::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    QVERIFY2(QFileInfo(kFont).isFile(), "the font links are made by the build");
    m_db.reset(new FreshDb);
    UIData::instance()->setLanguage(0);
    Prompt::install(&m_prompt);
}

void TestCreatTextBmp::init()
{
    m_prompt.shown.clear();
}

void TestCreatTextBmp::cleanupTestCase()
{
    Prompt::install(nullptr);
    m_db.reset();
    m_env.reset();
}

void TestCreatTextBmp::pixelSizeLimit_data()
{
    QTest::addColumn<int>("boxHeight");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QString>("message");
    QTest::newRow("200 takes 176") << 200 << 176 << "";
    QTest::newRow("200 refuses 177") << 200 << 177 << "提示|字体高度不能超过 :176";
    QTest::newRow("120 takes 105") << 120 << 105 << "";
    QTest::newRow("120 refuses 106") << 120 << 106 << "提示|字体高度不能超过 :105";
}

void TestCreatTextBmp::pixelSizeLimit()
{
    QFETCH(int, boxHeight);
    QFETCH(int, pixelSize);
    QFETCH(QString, message);
    CreatTextBmp bmp;
    const bool ok = bmp.createOsdImage(200, boxHeight, kFont, pixelSize, "Ab", Qt::white, Qt::red, false, kCentre);
    QCoreApplication::processEvents();
    QCOMPARE(ok, message.isEmpty());
    QCOMPARE(m_prompt.shown, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(bmp.image().isNull(), !ok);
}

// A box whose limit lets the pixel size through while the text is taller than the box:
// refused with the text's height and width; a box exactly as tall takes it. Fonts
// whose line is taller than 1 / 0.88 of their pixel size have such boxes.
void TestCreatTextBmp::textTallerThanTheBox()
{
    const QString text = QStringLiteral("Ágy字");
    QString file;
    int pixel = 0, box = 0;
    QRect bounds;
    for (const char *name : {"arial.ttf", "msyh.ttf", "simkai.ttf", "stfansong.ttf", "stxingka.ttf"}) {
        const QString path = QStringLiteral("./Resources/assets/font/") + name;
        for (int p = 40; p < 400 && !pixel; ++p) {
            const int h = int(std::ceil(p / 0.88));
            bounds = QFontMetrics(fontOf(path, p)).boundingRect(text);
            if (CreatTextBmp::pixelSizeLimit(h) >= p && h < bounds.height()) {
                pixel = p;
                box = h;
                file = path;
            }
        }
        if (pixel)
            break;
    }
    if (!pixel)
        QSKIP("no linked font has a line taller than a box its limit accepts");
    CreatTextBmp bmp;
    QVERIFY(!bmp.createOsdImage(400, box, file, pixel, text, Qt::white, Qt::red, false, kCentre));
    QCoreApplication::processEvents();
    QCOMPARE(m_prompt.shown, QStringList{QStringLiteral("提示|字体高度超出实际高度: %1 :%2")
                                             .arg(bounds.height())
                                             .arg(bounds.width())});
    m_prompt.shown.clear();
    QVERIFY(bmp.createOsdImage(400, bounds.height(), file, pixel, text, Qt::white, Qt::red, false, kCentre));
    QCoreApplication::processEvents();
    QVERIFY(m_prompt.shown.isEmpty());
}

void TestCreatTextBmp::sizesRoundUpToEven_data()
{
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("image");
    QTest::newRow("201 x 51") << QSize(201, 51) << QSize(202, 52);
    QTest::newRow("200 x 120") << QSize(200, 120) << QSize(200, 120);
}

void TestCreatTextBmp::sizesRoundUpToEven()
{
    QFETCH(QSize, box);
    QFETCH(QSize, image);
    CreatTextBmp bmp;
    QVERIFY(bmp.createOsdImage(box.width(), box.height(), kFont, 20, "Ab", Qt::white, Qt::red, false, kCentre));
    QCOMPARE(QSize(bmp.width(), bmp.height()), image);
    QCOMPARE(bmp.image().size(), image);
}

void TestCreatTextBmp::textImageTakesTheTextSize()
{
    for (const QString &text : {QStringLiteral("Caption"), QStringLiteral("iii"), QStringLiteral("W W W")}) {
        const QRect bounds = QFontMetrics(fontOf(kFont, 33)).boundingRect(text);
        CreatTextBmp bmp;
        QVERIFY(bmp.createTextImage(kFont, QSize(33, 99), text, Qt::white, QColor(0, 0, 255, 128), kCaptionBound));
        const QSize expected(((bounds.width() + 8) + 1) & ~1, (bounds.height() + 1) & ~1);
        QCOMPARE(bmp.image().size(), expected);
        QCOMPARE(bmp.image().format(), QImage::Format_RGBA8888);
        QCOMPARE(bmp.image().pixelColor(0, 0), QColor(0, 0, 255, 128));
        QVERIFY(anyPixelDiffers(bmp.image(), QColor(0, 0, 255, 128)));
    }
}

void TestCreatTextBmp::blackIsKeyedOut_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("painted");
    QTest::newRow("black") << QColor(0, 0, 0) << QColor(0, 0, 1, 255);
    QTest::newRow("transparent black") << QColor(0, 0, 0, 0) << QColor(0, 0, 1, 255);
    QTest::newRow("near black stays") << QColor(0, 0, 2) << QColor(0, 0, 2);
    QTest::newRow("red stays") << QColor(255, 0, 0) << QColor(255, 0, 0);
}

void TestCreatTextBmp::blackIsKeyedOut()
{
    QFETCH(QColor, background);
    QFETCH(QColor, painted);
    CreatTextBmp bmp;
    QVERIFY(bmp.createOsdImage(100, 60, kFont, 20, "I", Qt::white, background, false, kCentre));
    QCOMPARE(bmp.image().pixelColor(0, 0), painted);
    QCOMPARE(bmp.image().pixelColor(99, 59), painted);
    // Black text is keyed out as well: it still shows on a red background.
    CreatTextBmp dark;
    QVERIFY(dark.createOsdImage(100, 60, kFont, 40, "HH", QColor(0, 0, 0), Qt::red, false, kCentre));
    QVERIFY(anyPixelDiffers(dark.image(), Qt::red));
    bool keyed = false;
    for (int y = 0; y < 60 && !keyed; ++y)
        for (int x = 0; x < 100 && !keyed; ++x)
            keyed = dark.image().pixelColor(x, y) == QColor(0, 0, 1);
    QVERIFY(keyed);
}

// With the transparent flag only the glyphs are painted: everything else stays at alpha 0.
void TestCreatTextBmp::transparentBackground()
{
    CreatTextBmp bmp;
    QVERIFY(bmp.createOsdImage(120, 60, kFont, 40, "I", Qt::white, Qt::blue, true, kCentre));
    const QImage &image = bmp.image();
    int painted = 0;
    int minX = image.width(), maxX = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() == 0)
                continue;
            ++painted;
            minX = qMin(minX, x);
            maxX = qMax(maxX, x);
        }
    }
    QVERIFY(painted > 0);
    // An "I" is a narrow stem in the middle; the blue background shows nowhere.
    QVERIFY(maxX - minX < 20);
    QVERIFY(minX > 40 && maxX < 80);
    CreatTextBmp blank;
    QVERIFY(blank.createOsdImage(120, 60, kFont, 40, " ", Qt::white, Qt::blue, true, kCentre));
    QVERIFY(!anyPixelDiffers(blank.image(), QColor(0, 0, 0, 0)));
}

void TestCreatTextBmp::bmpReadsBack()
{
    CreatTextBmp bmp;
    QVERIFY(bmp.createOsdImage(201, 51, kFont, 20, "Ab", Qt::white, QColor(0, 0, 0), false, kCentre));
    const QString path = m_env->path("out.bmp");
    QCOMPARE(bmp.saveBmp(path), 0);
    QImage back(path);
    QVERIFY(!back.isNull());
    QCOMPARE(back.size(), QSize(202, 52));
    QCOMPARE(back.pixelColor(0, 0), QColor(0, 0, 1));
    QVERIFY(anyPixelDiffers(back, QColor(0, 0, 1)));
}

void TestCreatTextBmp::refusedRenderingWritesNothing()
{
    CreatTextBmp bmp;
    QVERIFY(!bmp.createOsdImage(200, 200, kFont, 177, "Ab", Qt::white, Qt::red, false, kCentre));
    const QString path = m_env->path("refused.bmp");
    QCOMPARE(bmp.saveBmp(path), 0);
    QVERIFY(!QFileInfo::exists(path));
}

// The text's picture size is measured against the bound before any picture is made: at
// the bound it is made, one pixel past it in either direction it is not.
void TestCreatTextBmp::textPictureBound_data()
{
    QTest::addColumn<QSize>("slack");
    QTest::addColumn<bool>("made");
    QTest::newRow("at the bound") << QSize(0, 0) << true;
    QTest::newRow("one pixel too wide") << QSize(-1, 0) << false;
    QTest::newRow("one pixel too tall") << QSize(0, -1) << false;
}

void TestCreatTextBmp::textPictureBound()
{
    QFETCH(QSize, slack);
    QFETCH(bool, made);
    const QString text = QStringLiteral("Caption text");
    const QRect bounds = QFontMetrics(fontOf(kFont, 40)).boundingRect(text);
    const QSize picture(((bounds.width() + 8) + 1) & ~1, (bounds.height() + 1) & ~1);
    CreatTextBmp bmp;
    LogCapture log;
    QCOMPARE(bmp.createTextImage(kFont, QSize(40, 40), text, Qt::white, Qt::blue, picture + slack), made);
    QCOMPARE(bmp.image().isNull(), !made);
    QCOMPARE(bmp.width(), made ? picture.width() : 0);
    QCOMPARE(log.count("not made"), made ? 0 : 1);
    const QString path = m_env->path("bound.bmp");
    QFile::remove(path);
    bmp.saveBmp(path);
    QCOMPARE(QFileInfo::exists(path), made);
    // A long caption in the largest font takes more than the caption bound: no picture.
    CreatTextBmp longCaption;
    QVERIFY(!longCaption.createTextImage(kFont, QSize(200, 200), QString(40, QChar(0x5B57)), Qt::white, Qt::blue,
                                         kCaptionBound));
    QVERIFY(longCaption.image().isNull());
}

// A font file a package brought whose head table says 16 units per em draws each glyph
// over a hundred times its size: it is not registered (one line), and the caption and
// subtitle pictures are made as with a missing font file, at the size they take.
void TestCreatTextBmp::packageFontOfHostileMetrics_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("26 px, the caption's default") << 26;
    QTest::newRow("48 px") << 48;
}

void TestCreatTextBmp::packageFontOfHostileMetrics()
{
    QFETCH(int, pixelSize);
    const QString hostile = m_env->path(QStringLiteral("hostile%1.ttf").arg(pixelSize));
    QVERIFY(writeFile(hostile, HostileFont::withUnitsPerEm(readFile(HostileFont::liberationSansPath()), 16)));
    const QString missing = m_env->path("no-such-font.ttf");
    const QString text = QStringLiteral("Caption 123");

    LogCapture log;
    CreatTextBmp fromPackage;
    QVERIFY(fromPackage.createTextImage(hostile, QSize(pixelSize, pixelSize), text, Qt::white, Qt::blue,
                                        kCaptionBound));
    QCOMPARE(log.count("not registered"), 1);
    CreatTextBmp fallback;
    QVERIFY(fallback.createTextImage(missing, QSize(pixelSize, pixelSize), text, Qt::white, Qt::blue, kCaptionBound));
    QCOMPARE(fromPackage.image().size(), fallback.image().size());

    CreatTextBmp subtitle;
    QVERIFY(subtitle.createOsdImage(400, 100, hostile, pixelSize, text, Qt::white, Qt::red, false, kCentre));
    QCOMPARE(subtitle.image().size(), QSize(400, 100));
    QCOMPARE(log.count("not registered"), 1);
    QCOMPARE(m_prompt.shown.size(), 0);
}

void TestCreatTextBmp::rawWords_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<int>("word");
    QTest::newRow("opaque white") << QColor(255, 255, 255) << 0xFFFF;
    QTest::newRow("opaque red") << QColor(255, 0, 0) << 0xFC00;
    QTest::newRow("255, 128, 7") << QColor(255, 128, 7) << 0xFC07;
    QTest::newRow("alpha 0 clears bit 15") << QColor(255, 255, 255, 0) << 0x7FFF;
    QTest::newRow("low five bits, not high") << QColor(0xF8, 0x80, 0x1F) << (0x8000 | 0x18 << 10 | 0x1F);
    QTest::newRow("red 0x08") << QColor(0x08, 0, 0, 1) << 0xA000;
}

void TestCreatTextBmp::rawWords()
{
    QFETCH(QColor, color);
    QFETCH(int, word);
    QCOMPARE(int(CreatTextBmp::rawWord(color)), word);
}

// A hand-built 2 x 2 picture: rows from the top, pixels from the left, low byte first.
void TestCreatTextBmp::rawFile()
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixelColor(0, 0, QColor(255, 255, 255));
    image.setPixelColor(1, 0, QColor(255, 0, 0));
    image.setPixelColor(0, 1, QColor(255, 128, 7));
    image.setPixelColor(1, 1, QColor(255, 255, 255, 0));
    const QString path = m_env->path("caption.bin");
    QVERIFY(writeFile(path, QByteArray(100, 'x'))); // an older, longer file is truncated
    CreatTextBmp bmp;
    QCOMPARE(bmp.saveBinFile(image, path), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray::fromHex("FFFF" "00FC" "07FC" "FF7F"));
}

QTEST_MAIN(TestCreatTextBmp)
#include "tst_creattextbmp.moc"
