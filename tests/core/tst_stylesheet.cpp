// The replaceable style sheet is read as Qt's style-sheet parser reads it: Qt decodes CSS
// escapes before it looks for url(, and sets widget properties a qproperty- declaration
// names, so a sheet that could name a picture past the check is not applied; nor is one
// that gives widgets sizes past the screen. The pictures it may name, each no larger than
// the screen, are written anew once each, within a byte bound, into one folder of the run
// folder that each start empties.
#include "base/picturecheck.h"
#include "core/globaldata.h"

#include "logcapture.h"
#include "lyingpicture.h"
#include "picturewriters.h"
#include "residentsize.h"
#include "testenv.h"
#include "testfiles.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
#include <QtTest>

namespace {

const char kSheet[] = "Resources/data/assets/qss/silvery.css";
// The colour of the true 16 x 16 picture jpegClaiming() encodes, and the probe's own.
const QColor kPictureColour = pictureColour();
const QColor kProbeColour(255, 0, 0);

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 12 && qAbs(a.green() - b.green()) <= 12 && qAbs(a.blue() - b.blue()) <= 12;
}

// What a label styled by the application sheet shows at its centre.
QColor probeCentre()
{
    QLabel probe;
    probe.setObjectName("probe");
    probe.resize(40, 40);
    const QImage shot = probe.grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

qint64 bytesUnder(const QString &folder)
{
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// The screen the program's sheet is bounded by, in device pixels.
QSize screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() * screen->devicePixelRatio() : QSize(1920, 1080);
}

// A PNG of size whose pixels are random, so its copy cannot be compressed below 3 bytes a
// pixel.
QByteArray randomPng(const QSize &size, quint32 seed)
{
    QImage picture(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y)
        random.fillRange(reinterpret_cast<quint32 *>(picture.scanLine(y)), size.width());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return picture.save(&buffer, "PNG", 0) ? bytes : QByteArray();
}

// The chunk types of a PNG file, in order.
QList<QByteArray> pngChunks(const QByteArray &png)
{
    QList<QByteArray> types;
    for (int at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        types.append(png.mid(at + 4, 4));
        at += 12 + int(length);
    }
    return types;
}

// What buttonsPeakKb answers when the sheet failed its test before any button was made.
constexpr qint64 kSheetFailed = -3;

// The peak resident growth while the application sheet is loaded and count push buttons
// are shown styled by it; *centre gets the middle of the first button. Unless sheetFits
// holds for the sheet loaded, no button is made (kSheetFailed): a sheet that slipped past
// its check would cost gigabytes for the buttons.
qint64 buttonsPeakKb(int count, QColor *centre, const std::function<bool()> &sheetFits = nullptr)
{
    const qint64 before = residentKb();
    const bool peak = resetPeakResident();
    GlobalData::instance()->loadStyleSheet();
    if (sheetFits && !sheetFits())
        return kSheetFailed;
    {
        QWidget window;
        window.resize(400, 400);
        QVector<QPushButton *> buttons;
        for (int i = 0; i < count; ++i) {
            buttons.append(new QPushButton(&window));
            buttons.last()->setGeometry(10, 10, 40, 40);
        }
        const QImage shot = buttons.first()->grab().toImage();
        *centre = shot.pixelColor(shot.width() / 2, shot.height() / 2);
    }
    return peak && before >= 0 ? peakResidentKb() - before : qint64(-1);
}

// The JPEG with a segment put right after its start marker.
QByteArray afterJpegStart(const QByteArray &jpeg, const QByteArray &segment)
{
    return jpeg.left(2) + segment + jpeg.mid(2);
}

} // namespace

class TestStyleSheet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void spellings_data();
    void spellings();
    void escapedLyingPicture_data();
    void escapedLyingPicture();
    void copiesBoundedAndFolderEmptiedAtStart();
    void folderLinkIsNotFollowed();
    void shippedSheetAppliedAsWritten();
    void sizes_data();
    void sizes();
    void buttonPictureWithinTheScreen_data();
    void buttonPictureWithinTheScreen();
    void copyWrittenWithoutText_data();
    void copyWrittenWithoutText();

private:
    QString pictureFolder() const { return m_env->path("sheet_pictures"); }
    QScopedPointer<TestEnv> m_env;
};

void TestStyleSheet::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    QVERIFY(QDir().mkpath(m_env->path("p")));
    QVERIFY(writeFile(m_env->path("p/true.jpg"), jpegClaiming(16, 16)));
    QVERIFY(writeFile(m_env->path("p/lying.jpg"), jpegClaiming(30000, 30000)));
}

void TestStyleSheet::init()
{
    qApp->setStyleSheet(QString());
}

void TestStyleSheet::cleanupTestCase()
{
    qApp->setStyleSheet(QString());
    m_env.reset();
}

// Each way of naming the true picture: one Qt reads as url( past a literal search, one it
// reads otherwise, or one a check cannot read. A sheet that could name a file past the
// check is not applied (one line); one applied names only checked copies.
void TestStyleSheet::spellings_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<bool>("applied");
    QTest::newRow("u\\rl(") << QByteArray("image: u\\rl(p/true.jpg);") << false;
    QTest::newRow("\\url(") << QByteArray("image: \\url(p/true.jpg);") << false;
    QTest::newRow("\\75rl(") << QByteArray("image: \\75rl(p/true.jpg);") << false;
    QTest::newRow("\\75 rl(") << QByteArray("image: \\75 rl(p/true.jpg);") << false;
    QTest::newRow("u\\72 l(") << QByteArray("image: u\\72 l(p/true.jpg);") << false;
    QTest::newRow("u\\000072l(") << QByteArray("image: u\\000072l(p/true.jpg);") << false;
    QTest::newRow("url\\28") << QByteArray("image: url\\28p/true.jpg);") << false;
    QTest::newRow("escape in the name") << QByteArray("image: url(p/tru\\e.jpg);") << false;
    QTest::newRow("qproperty-pixmap") << QByteArray("qproperty-pixmap: url(p/true.jpg);") << false;
    QTest::newRow("qproperty-text markup")
        << QByteArray("qproperty-textFormat: RichText; qproperty-text: \"<img src='p/true.jpg'>\";") << false;
    QTest::newRow("QPROPERTY-TEXT") << QByteArray("QPROPERTY-TEXT: \"<img src='p/true.jpg'>\";") << false;
    QTest::newRow("url( unread") << QByteArray("image: url(p/true.jpg p/true.jpg);") << false;
    QTest::newRow("url(") << QByteArray("image: url(p/true.jpg);") << true;
    QTest::newRow("URL(") << QByteArray("image: URL(p/true.jpg);") << true;
    QTest::newRow("url( quoted, spaced") << QByteArray("image: url( 'p/true.jpg' );") << true;
    QTest::newRow("url( in a string") << QByteArray("image: url(\"p/true.jpg\"); font-family: 'url(p/true.jpg)';")
                                      << true;
    QTest::newRow("url( in a comment") << QByteArray("/* url(p/true.jpg) */ image: url(p/true.jpg);") << true;
    QTest::newRow("url( holding a comment")
        << QByteArray("image: url(p/true.jpg/*); min-height: 16000px; image: url(*/p/true.jpg);") << false;
    QTest::newRow("url( with a line break in its string") << QByteArray("image: url(\"p/true.jpg\n\");") << false;
}

void TestStyleSheet::spellings()
{
    QFETCH(QByteArray, declaration);
    QFETCH(bool, applied);
    QVERIFY(writeFile(m_env->path(kSheet), "QLabel#probe { background: #ff0000; " + declaration + " }"));
    LogCapture log;
    GlobalData::instance()->loadStyleSheet();
    const QString sheet = qApp->styleSheet();
    const QColor shown = probeCentre();
    if (!applied) {
        QVERIFY2(!near(shown, kPictureColour), "the picture was drawn");
        QCOMPARE(sheet, QString());
        QCOMPARE(log.count("style sheet not applied"), 1);
        return;
    }
    QCOMPARE(log.count("style sheet not applied"), 0);
    // Every url( Qt could read names a checked copy, and the copy is drawn; one in a string
    // or a comment is text, and stays as written.
    QVERIFY(!sheet.contains('\\'));
    QString read = sheet;
    for (const QString &text : {QStringLiteral("'url(p/true.jpg)'"), QStringLiteral("/* url(p/true.jpg) */")}) {
        if (declaration.contains(text.toLatin1()))
            QVERIFY2(sheet.contains(text), qPrintable(sheet));
        read.remove(text);
    }
    static const QRegularExpression url(R"(url\(([^)]*)\))", QRegularExpression::CaseInsensitiveOption);
    auto urls = url.globalMatch(read);
    int named = 0;
    while (urls.hasNext()) {
        const QString name = urls.next().captured(1);
        QVERIFY2(name.startsWith('"' + pictureFolder() + '/'), qPrintable(name));
        ++named;
    }
    QVERIFY(named >= 1);
    QCOMPARE(QDir(pictureFolder()).entryList(QDir::Files).size(), 1);
    QVERIFY2(near(shown, kPictureColour), qPrintable(shown.name()));
}

// The issue's sheet: the lying JPEG named through an escape costs what the true picture
// named plainly costs (measured in the same run), with one log line.
void TestStyleSheet::escapedLyingPicture_data()
{
    QTest::addColumn<QByteArray>("spelling");
    QTest::newRow("u\\rl(") << QByteArray("u\\rl(");
    QTest::newRow("\\url(") << QByteArray("\\url(");
}

void TestStyleSheet::escapedLyingPicture()
{
    QFETCH(QByteArray, spelling);
    const auto startWith = [&](const QByteArray &use) {
        if (!writeFile(m_env->path(kSheet), "QLabel#probe { background: #ff0000; border-image: " + use + ") 0 0 0 0 stretch; }"))
            return qint64(-2);
        const qint64 before = residentKb();
        const bool peak = resetPeakResident();
        GlobalData::instance()->loadStyleSheet();
        probeCentre();
        return peak && before >= 0 ? peakResidentKb() - before : qint64(-1);
    };
    startWith("url(p/true.jpg"); // the first build's one-time costs count for neither
    LogCapture log;
    const qint64 good = startWith("url(p/true.jpg");
    QCOMPARE(log.count("not applied"), 0);
    QVERIFY(qApp->styleSheet().contains(pictureFolder()));
    const qint64 bad = startWith(spelling + "p/lying.jpg");
    QCOMPARE(log.count("style sheet not applied, it holds a backslash escape"), 1);
    QCOMPARE(log.lines().filter("not ").size(), 1);
    qInfo("lying JPEG named by %s: peak %+lld kB; true picture named by url(: peak %+lld kB", spelling.constData(), bad,
          good);
    if (kResidentSizeMeaningful && bad >= 0 && good >= 0)
        QVERIFY2(bad <= good + 32 * 1024, qPrintable(QString("lying %1 kB, true %2 kB").arg(bad).arg(good)));
}

// Fifty url()s of one picture and fifty more pictures of the screen's size: each distinct
// picture is copied once, the copies stay within the bound (the pictures past it are left
// out, one line), and a start after a stop that left copies behind empties the folder
// first.
void TestStyleSheet::copiesBoundedAndFolderEmptiedAtStart()
{
    const QSize screen = screenSize();
    const int pictures = 1 + int(StyleSheetLimits::kMaxPictureBytes / (3 * qint64(screen.width()) * screen.height()));
    QByteArray sheet;
    for (int i = 0; i <= pictures; ++i)
        QVERIFY(writeFile(m_env->path(QString("p/big%1.png").arg(i)), randomPng(screen, quint32(i + 1))));
    for (int i = 0; i < 50; ++i)
        sheet += "QLabel#a" + QByteArray::number(i) + " { border-image: url(p/big0.png); }\n";
    for (int i = 1; i <= pictures; ++i)
        sheet += "QLabel#b" + QByteArray::number(i) + " { border-image: url(p/big" + QByteArray::number(i) + ".png); }\n";
    QVERIFY(writeFile(m_env->path(kSheet), sheet));

    // What a stop by SIGTERM leaves: the copies of the last start.
    QVERIFY(QDir().mkpath(pictureFolder() + "/old"));
    QVERIFY(writeFile(pictureFolder() + "/old/left.bmp", QByteArray(1024 * 1024, 'x')));
    QVERIFY(writeFile(pictureFolder() + "/sheet_picture_999.png", QByteArray(1024 * 1024, 'x')));

    for (int start = 0; start < 2; ++start) {
        LogCapture log;
        GlobalData::instance()->loadStyleSheet();
        const qint64 copied = bytesUnder(pictureFolder());
        const QStringList copies = QDir(pictureFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        qInfo("start %d: %d copies, %lld bytes", start + 1, int(copies.size()), copied);
        QVERIFY2(copied <= StyleSheetLimits::kMaxPictureBytes, qPrintable(QString::number(copied)));
        QVERIFY2(copied > StyleSheetLimits::kMaxPictureBytes / 2, qPrintable(QString::number(copied)));
        QStringList expected;
        for (int i = 0; i < copies.size(); ++i)
            expected << QString("sheet_picture_%1.png").arg(i);
        QCOMPARE(QSet<QString>(copies.begin(), copies.end()), QSet<QString>(expected.begin(), expected.end()));
        const int left = pictures + 1 - int(copies.size());
        QVERIFY(left >= 1);
        QCOMPARE(log.count(QString("style sheet pictures not shown, past the 67108864 bytes one sheet may copy: %1, "
                                   "the first p/big%2.png")
                               .arg(left)
                               .arg(copies.size())),
                 1);
        QCOMPARE(log.lines().filter("not shown").size(), 1);
        const QString applied = qApp->styleSheet();
        QCOMPARE(applied.count(pictureFolder() + "/sheet_picture_0.png\""), 50);
        QCOMPARE(applied.count("url()"), left);
    }
    QFile::remove(m_env->path(kSheet));
    for (int i = 0; i <= pictures; ++i)
        QFile::remove(m_env->path(QString("p/big%1.png").arg(i)));
}

// A link where the folder should be loses only the link: the folder it names keeps its
// files, and the copies go into a real folder.
void TestStyleSheet::folderLinkIsNotFollowed()
{
    QDir(pictureFolder()).removeRecursively();
    QVERIFY(QDir().mkpath(m_env->path("elsewhere")));
    QVERIFY(writeFile(m_env->path("elsewhere/keep.txt"), "keep"));
    QVERIFY(QFile::link(m_env->path("elsewhere"), pictureFolder()));
    QVERIFY(writeFile(m_env->path(kSheet), "QLabel#probe { image: url(p/true.jpg); }"));
    GlobalData::instance()->loadStyleSheet();
    QVERIFY(QFile::exists(m_env->path("elsewhere/keep.txt")));
    QVERIFY(!QFileInfo(pictureFolder()).isSymLink());
    QCOMPARE(QDir(pictureFolder()).entryList(QDir::Files), QStringList{"sheet_picture_0.png"});
    QCOMPARE(QDir(m_env->path("elsewhere")).entryList(QDir::Files), QStringList{"keep.txt"});
}

// The shipped sheet names no picture: it is applied as written, and nothing is logged.
void TestStyleSheet::shippedSheetAppliedAsWritten()
{
    const QByteArray shipped = readFile(TestEnv::sourceDir() + '/' + kSheet);
    QVERIFY(shipped.size() > 1000);
    QVERIFY(writeFile(m_env->path(kSheet), shipped));
    LogCapture log;
    GlobalData::instance()->loadStyleSheet();
    QCOMPARE(qApp->styleSheet().toLatin1(), shipped);
    QCOMPARE(log.lines().filter("not ").size(), 0);
}

// Sizes past the screen that Qt gives the styled widgets, in each spelling Qt reads, and
// their harmless twins. The control applies each declaration itself to a label and to the
// tabs of a tab bar (width and height size sub-controls): Qt makes one of them larger than
// the screen where the check does not apply the sheet. A negative margin is judged by its
// size too, though Qt draws it outwards.
void TestStyleSheet::sizes_data()
{
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("qtLarger");
    QTest::newRow("min sizes") << QByteArray("min-width:16000px;min-height:16000px;") << false << true;
    QTest::newRow("min sizes, small") << QByteArray("min-width:24px;min-height:24px;") << true << false;
    QTest::newRow("upper case, spaced") << QByteArray("MIN-WIDTH : 16000PX ;") << false << true;
    QTest::newRow("no unit") << QByteArray("min-height: 16000;") << false << true;
    QTest::newRow("unit apart") << QByteArray("min-width: 16000 px;") << false << true;
    QTest::newRow("exponent") << QByteArray("min-width: 1.6e4px;") << false << true;
    QTest::newRow("exponent, small") << QByteArray("min-width: 1.6e1px;") << true << false;
    QTest::newRow("width") << QByteArray("width: 16000px;") << false << true;
    QTest::newRow("a size in a comment") << QByteArray("min-width: 24px /* not 16000px */;") << true << false;
    QTest::newRow("height split by a comment") << QByteArray("height: /* tall */ 16000px;") << false << true;
    QTest::newRow("font-size in pt") << QByteArray("font-size: 500pt;") << false << true;
    QTest::newRow("font-size in pt, small") << QByteArray("font-size: 12pt;") << true << false;
    QTest::newRow("font shorthand") << QByteArray("font: bold 16000px;") << false << true;
    QTest::newRow("padding in em") << QByteArray("padding: 0 0 0 500em;") << false << true;
    QTest::newRow("padding in em, small") << QByteArray("padding: 0 0 0 1em;") << true << false;
    QTest::newRow("margin") << QByteArray("margin: 16000px;") << false << true;
    QTest::newRow("margin, negative") << QByteArray("margin: -16000px;") << false << false;
    QTest::newRow("border width") << QByteArray("border: 16000px solid #123456;") << false << true;
    QTest::newRow("border, colour digits") << QByteArray("border: 1px solid #990000;") << true << false;
    QTest::newRow("colours and weights") << QByteArray("color: rgb(255, 250, 240); font-weight: 900;") << true
                                         << false;
    // Every unit Qt reads: a percentage is pixels to it, a quoted number and "inf" too; a
    // width in points is no length at all.
    QTest::newRow("percent") << QByteArray("min-width: 16000%;") << false << true;
    QTest::newRow("percent, small") << QByteArray("min-width: 50%;") << true << false;
    QTest::newRow("a quoted number") << QByteArray("min-width: \"16000\";") << false << true;
    QTest::newRow("inf") << QByteArray("min-height: inf;") << false << true;
    QTest::newRow("exponent as a unit") << QByteArray("min-height: 1e4;") << false << true;
    QTest::newRow("a width in points, which Qt reads as none") << QByteArray("min-width: 16000pt;") << true << false;
    QTest::newRow("padding in percent") << QByteArray("padding: 0 16000%;") << false << true;

    // Strings and comments cut as Qt's scanner cuts them: "/*" and "*/" inside a string
    // open and close no comment, a quote inside a comment opens no string, a string ends
    // at a line break; so declarations between them count. Each beside its small twin.
    QTest::newRow("sizes between strings holding /* and */")
        << QByteArray("font-family:\"/*\";min-width:16000px;min-height:16000px;font-family:\"*/\";") << false << true;
    QTest::newRow("sizes between strings holding /* and */, small")
        << QByteArray("font-family:\"/*\";min-width:24px;min-height:24px;font-family:\"*/\";") << true << false;
    QTest::newRow("sizes between single-quoted strings")
        << QByteArray("font-family:'/*';min-width:16000px;font-family:'*/';") << false << true;
    QTest::newRow("sizes between single-quoted strings, small")
        << QByteArray("font-family:'/*';min-width:24px;font-family:'*/';") << true << false;
    QTest::newRow("percentages between selectors holding /* and */")
        << QByteArray("min-width: 1px } QLabel[x=\"/*\"] { min-width: 1px } QLabel#probe, QTabBar#probe::tab "
                      "{ min-width: 16000%; min-height: 16000% } QLabel[y='*/'] { min-width: 1px")
        << false << true;
    QTest::newRow("percentages between selectors holding /* and */, small")
        << QByteArray("min-width: 1px } QLabel[x=\"/*\"] { min-width: 1px } QLabel#probe, QTabBar#probe::tab "
                      "{ min-width: 50%; min-height: 50% } QLabel[y='*/'] { min-width: 1px")
        << true << false;
    QTest::newRow("a size between comments holding a quote")
        << QByteArray("min-width: 24px /* \" */; min-height: 16000px; /* \" */") << false << true;
    QTest::newRow("a size after a string a line break ends")
        << QByteArray("font-family: \"a\n; min-height: 16000px;") << false << true;
    QTest::newRow("a size in a string, a semicolon and braces in it too")
        << QByteArray("font-family: \"a; min-height: 16000px; } { \"; min-height: 24px;") << true << false;
    // A url( inside a string is no url Qt reads: rewriting it would open what the check
    // read as a comment.
    QTest::newRow("a size in a comment opened after a url( in a string")
        << QByteArray("font-family: \"url(\"/*\")\"; min-height: 16000px; font-family: \"*/\"\";") << true << false;

    // What one widget adds up in each direction: its content size, then padding, border
    // and margin of both edges, each within the screen. Rows at the screen's side and one
    // pixel past it, across and down, so bounds taken the wrong way round fail a row.
    const QSize screen = screenSize();
    // content + 2 x (padding a tenth of the total + border 20 + margin 30); the padding
    // down in percent, which Qt reads as pixels.
    const auto addingUpTo = [](int total, bool across) {
        const int padding = total / 10;
        const QString edges = across ? QStringLiteral("0 %1") : QStringLiteral("%1 0");
        return QStringLiteral("min-%1: %2px; padding: %3; border: 20px solid red; margin: %4;")
            .arg(across ? "width" : "height")
            .arg(total - 2 * (padding + 20 + 30))
            .arg(edges.arg(QString::number(padding) + (across ? "px" : "%")))
            .arg(edges.arg("30px"))
            .toLatin1();
    };
    const auto across = [&](int total) { return addingUpTo(total, true); };
    const auto down = [&](int total) { return addingUpTo(total, false); };
    QTest::newRow("adds up across to the screen's width") << across(screen.width()) << true << false;
    QTest::newRow("adds up across to one pixel past it") << across(screen.width() + 1) << false << true;
    QTest::newRow("adds up down to the screen's height") << down(screen.height()) << true << false;
    QTest::newRow("adds up down to one pixel past it") << down(screen.height() + 1) << false << true;
    QTest::newRow("min-width of the screen's width")
        << QStringLiteral("min-width: %1px;").arg(screen.width()).toLatin1() << true << false;
    QTest::newRow("min-height of the screen's height")
        << QStringLiteral("min-height: %1px;").arg(screen.height()).toLatin1() << true << false;
    QTest::newRow("min-height one past the screen's height")
        << QStringLiteral("min-height: %1px;").arg(screen.height() + 1).toLatin1() << false << true;
    // A screen's minimum size, then padding, border and margin of a third of it each.
    QTest::newRow("each within the screen, together past it")
        << QStringLiteral("min-width: %1px; padding-left: %2px; border-right: %2px solid; margin-left: %2px;")
               .arg(screen.width())
               .arg(screen.width() / 3)
               .toLatin1()
        << false << true;
    // Rules that style one widget add up as one: Qt merges them.
    QTest::newRow("two rules of one widget")
        << QStringLiteral("min-width: %1px } QLabel#probe, QTabBar#probe::tab { padding-right: %1px;")
               .arg(screen.width() / 2 + 1)
               .toLatin1()
        << false << true;
}

void TestStyleSheet::sizes()
{
    QFETCH(QByteArray, declaration);
    QFETCH(bool, applied);
    QFETCH(bool, qtLarger);
    const QSize screen = screenSize();
    const QByteArray sheet = "QLabel#probe, QTabBar#probe::tab { " + declaration + " }";
    // The control: the label and the tab bar as Qt styles them.
    qApp->setStyleSheet(QString::fromLatin1(sheet));
    {
        QLabel label("x");
        label.setObjectName("probe");
        QTabBar tabs;
        tabs.setObjectName("probe");
        tabs.addTab("x");
        QSize largest;
        for (QWidget *probe : {static_cast<QWidget *>(&label), static_cast<QWidget *>(&tabs)}) {
            probe->ensurePolished();
            largest = largest.expandedTo(probe->minimumSize()).expandedTo(probe->sizeHint());
        }
        QCOMPARE(largest.width() > screen.width() || largest.height() > screen.height(), qtLarger);
    }
    qApp->setStyleSheet(QString());

    QVERIFY(writeFile(m_env->path(kSheet), sheet));
    LogCapture log;
    GlobalData::instance()->loadStyleSheet();
    if (applied) {
        QCOMPARE(qApp->styleSheet().toLatin1(), sheet);
        QCOMPARE(log.lines().filter("not applied").size(), 0);
        return;
    }
    QCOMPARE(qApp->styleSheet(), QString());
    const QStringList lines = log.lines().filter("style sheet not applied, it holds ");
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].contains(QString("larger than the screen's %1 x %2").arg(screen.width()).arg(screen.height())),
             qPrintable(lines[0]));
}

// A picture the sheet names for every push button: one larger than the screen is refused
// by its header (one line) and never decoded, at what a small picture costs in the same
// run; one within the screen is drawn on every button.
void TestStyleSheet::buttonPictureWithinTheScreen_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("line"); // empty: drawn
    const QSize screen = screenSize();
    QTest::newRow("8-bit png of 8192 x 8192")
        << zeroPng(8192, 8192, 8)
        << QString("style sheet picture not shown, its 8192 x 8192 pixels are more than the screen's %1 x %2: p/button.png")
               .arg(screen.width())
               .arg(screen.height());
    QTest::newRow("png one pixel wider than the screen")
        << encodedPicture(QSize(screen.width() + 1, screen.height()), "png")
        << QString("style sheet picture not shown, its %1 x %2 pixels are more than the screen's %3 x %2: p/button.png")
               .arg(screen.width() + 1)
               .arg(screen.height())
               .arg(screen.width());
    QTest::newRow("png of the screen's size") << encodedPicture(screen, "png") << "";
}

void TestStyleSheet::buttonPictureWithinTheScreen()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, line);
    QVERIFY(writeFile(m_env->path("p/small.png"), encodedPicture(QSize(16, 16), "png")));
    QVERIFY(writeFile(m_env->path("p/button.png"), bytes));
    const auto sheetFor = [&](const QByteArray &name) {
        return writeFile(m_env->path(kSheet), "QPushButton { border-image: url(p/" + name + ") 0 0 0 0 stretch; }");
    };
    QColor centre;
    QVERIFY(sheetFor("small.png"));
    buttonsPeakKb(50, &centre); // the first build's one-time costs count for neither
    LogCapture log;
    const qint64 small = buttonsPeakKb(50, &centre);
    QVERIFY2(near(centre, pictureColour()), qPrintable(centre.name()));
    QVERIFY(sheetFor("button.png"));
    const qint64 row = buttonsPeakKb(50, &centre, [&] { return line.isEmpty() || qApp->styleSheet().contains("url()"); });
    QVERIFY2(row != kSheetFailed, "the picture was not refused");
    qInfo("%s: 50 buttons, peak %+lld kB; a 16 x 16 picture: %+lld kB", QTest::currentDataTag(), row, small);
    if (line.isEmpty()) {
        QCOMPARE(log.lines().filter("not shown").size(), 0);
        QVERIFY2(near(centre, pictureColour()), qPrintable(centre.name()));
        return;
    }
    QCOMPARE(log.lines().filter("not shown"), QStringList{line});
    QVERIFY(qApp->styleSheet().contains("url()"));
    QVERIFY(!near(centre, pictureColour()));
    if (kResidentSizeMeaningful && row >= 0 && small >= 0)
        QVERIFY2(row <= small + 32 * 1024, qPrintable(QString("refused %1 kB, small %2 kB").arg(row).arg(small)));
}

// The copy is written from the picture's pixels: a 1.5 MB PNG of 200 text chunks (and one
// of the other text kinds) gives a copy with no text, which costs what the same picture
// without texts costs and is drawn. A JPEG named is copied as a PNG too.
void TestStyleSheet::copyWrittenWithoutText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("200 zTXt chunks") << pngWithTexts(200, 7900000, "zTXt");
    QTest::newRow("200 iTXt chunks") << pngWithTexts(200, 7900000, "iTXt");
    QTest::newRow("20 tEXt chunks") << pngWithTexts(20, 100000, "tEXt");
    QTest::newRow("jpeg with a comment") << afterJpegStart(encodedPicture(QSize(16, 16), "jpeg"), QByteArray("\xFF\xFE\x00\x06note", 8));
    QTest::newRow("twin: png without text") << encodedPicture(QSize(16, 16), "png");
}

void TestStyleSheet::copyWrittenWithoutText()
{
    QFETCH(QByteArray, bytes);
    qInfo("%d bytes", int(bytes.size()));
    QVERIFY(writeFile(m_env->path("p/plain.png"), encodedPicture(QSize(16, 16), "png")));
    QVERIFY(writeFile(m_env->path("p/texts.png"), bytes));
    const QString copyPath = pictureFolder() + "/sheet_picture_0.png";
    // The copy: a PNG of IHDR, pixel data and IEND, 8 bits a channel, no text.
    const auto plainCopy = [&] {
        const QByteArray copy = readFile(copyPath);
        const QList<QByteArray> chunks = pngChunks(copy);
        bool plain = !chunks.isEmpty() && chunks.first() == "IHDR" && chunks.last() == "IEND" && copy.size() < 4096
                     && copy.at(24) == char(8);
        for (const QByteArray &type : chunks)
            plain = plain && type != "tEXt" && type != "zTXt" && type != "iTXt";
        if (!plain)
            qWarning("copy of %d bytes, chunks %s", int(copy.size()), chunks.join(' ').constData());
        return plain;
    };
    const auto start = [&](const QByteArray &name, QColor *centre) {
        if (!writeFile(m_env->path(kSheet), "QPushButton { border-image: url(p/" + name + ") 0 0 0 0 stretch; }"))
            return qint64(-2);
        return buttonsPeakKb(50, centre, plainCopy);
    };
    QColor centre;
    start("plain.png", &centre);
    const qint64 plain = start("plain.png", &centre);
    LogCapture log;
    const qint64 texts = start("texts.png", &centre);
    QVERIFY2(texts != kSheetFailed, "the copy is not a plain PNG");
    qInfo("50 buttons: peak %+lld kB; without texts: %+lld kB", texts, plain);
    QCOMPARE(log.lines().filter("not ").size(), 0);
    QVERIFY2(near(centre, pictureColour()), qPrintable(centre.name()));
    QVERIFY(QImage(copyPath).text().isEmpty());
    if (kResidentSizeMeaningful && texts >= 0 && plain >= 0)
        QVERIFY2(texts <= plain + 32 * 1024, qPrintable(QString("texts %1 kB, plain %2 kB").arg(texts).arg(plain)));
}

QTEST_MAIN(TestStyleSheet)
#include "tst_stylesheet.moc"
