// The replaceable style sheet is read as Qt's style-sheet parser reads it: Qt decodes CSS
// escapes before it looks for url(, and sets widget properties a qproperty- declaration
// names, so a sheet that could name a picture past the check is not applied; the pictures
// it may name are copied once each, within a byte bound, into one folder of the run folder
// that each start empties.
#include "base/picturecheck.h"
#include "core/globaldata.h"

#include "logcapture.h"
#include "lyingpicture.h"
#include "residentsize.h"
#include "testenv.h"
#include "testfiles.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QtTest>

namespace {

const char kSheet[] = "Resources/data/assets/qss/silvery.css";
// The colour of the true 16 x 16 picture jpegClaiming() encodes, and the probe's own.
const QColor kPictureColour(30, 90, 128);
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

// A true picture file of about bytes bytes (an uncompressed BMP, whose header's size is
// the picture it holds).
bool writeLargePicture(const QString &path, qint64 bytes, int shade)
{
    const int width = 2000;
    QImage picture(width, int(bytes / (width * 3)), QImage::Format_RGB888);
    picture.fill(QColor(shade, 0, 0));
    return picture.save(path, "BMP");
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
    // Every url( Qt could read names a checked copy, and the copy is drawn.
    QVERIFY(!sheet.contains('\\'));
    static const QRegularExpression url(R"(url\(([^)]*)\))", QRegularExpression::CaseInsensitiveOption);
    auto urls = url.globalMatch(sheet);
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

// Fifty url()s of one 20 MB picture and three more such pictures: each distinct picture is
// copied once, the copies stay within the bound (the picture past it is left out, one
// line), and a start after a stop that left copies behind empties the folder first.
void TestStyleSheet::copiesBoundedAndFolderEmptiedAtStart()
{
    const qint64 size = 20 * 1024 * 1024;
    QByteArray sheet;
    for (int i = 0; i < 4; ++i)
        QVERIFY(writeLargePicture(m_env->path(QString("p/big%1.bmp").arg(i)), size, 40 + i));
    for (int i = 0; i < 50; ++i)
        sheet += "QLabel#a" + QByteArray::number(i) + " { border-image: url(p/big0.bmp); }\n";
    for (int i = 1; i < 4; ++i)
        sheet += "QLabel#b" + QByteArray::number(i) + " { border-image: url(p/big" + QByteArray::number(i) + ".bmp); }\n";
    QVERIFY(writeFile(m_env->path(kSheet), sheet));

    // What a stop by SIGTERM leaves: the copies of the last start.
    QVERIFY(QDir().mkpath(pictureFolder() + "/old"));
    QVERIFY(writeFile(pictureFolder() + "/old/left.bmp", QByteArray(1024 * 1024, 'x')));
    QVERIFY(writeFile(pictureFolder() + "/sheet_picture_9.jpg", QByteArray(1024 * 1024, 'x')));

    for (int start = 0; start < 2; ++start) {
        LogCapture log;
        GlobalData::instance()->loadStyleSheet();
        const qint64 copied = bytesUnder(pictureFolder());
        qInfo("start %d: %lld bytes of picture copies", start + 1, copied);
        QVERIFY2(copied <= StyleSheetLimits::kMaxPictureBytes, qPrintable(QString::number(copied)));
        const QStringList copies = QDir(pictureFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(copies, (QStringList{"sheet_picture_0.bmp", "sheet_picture_1.bmp", "sheet_picture_2.bmp"}));
        QCOMPARE(log.count("style sheet pictures not shown, past the 67108864 bytes one sheet may copy: 1, the first p/big3.bmp"),
                 1);
        QCOMPARE(log.lines().filter("not shown").size(), 1);
        const QString applied = qApp->styleSheet();
        QCOMPARE(applied.count(pictureFolder() + "/sheet_picture_0.bmp"), 50);
        QCOMPARE(applied.count("url()"), 1);
    }
    QFile::remove(m_env->path(kSheet));
    for (int i = 0; i < 4; ++i)
        QFile::remove(m_env->path(QString("p/big%1.bmp").arg(i)));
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
    QCOMPARE(QDir(pictureFolder()).entryList(QDir::Files), QStringList{"sheet_picture_0.jpg"});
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

QTEST_MAIN(TestStyleSheet)
#include "tst_stylesheet.moc"
