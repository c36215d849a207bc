// A font file is registered only when its own numbers keep every glyph within the screen
// at the smallest size text pictures take: read once, checked, registered from the bytes
// checked, each face of a collection looked at.
#include "base/fontcheck.h"

#include "hostilefont.h"
#include "logcapture.h"
#include "testfiles.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

class TestFontCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_sans;
    QByteArray m_hei;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_sans = readFile(HostileFont::liberationSansPath());
        m_hei = readFile(HostileFont::microHeiPath());
        QVERIFY2(!m_sans.isEmpty() && !m_hei.isEmpty(), "fonts-liberation and fonts-wqy-microhei are build dependencies");
        QVERIFY(QGuiApplication::primaryScreen());
    }

    // Each file under its own name (the registration is kept per path).
    void files_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("registered");
        QTest::newRow("shipped font") << m_sans << true;
        QTest::newRow("shipped collection") << m_hei << true;
        QTest::newRow("16 units per em") << HostileFont::withUnitsPerEm(m_sans, 16) << false;
        QTest::newRow("collection, second face 16 units per em") << HostileFont::withUnitsPerEm(m_hei, 16, 1)
                                                                  << false;
        QTest::newRow("0 units per em") << HostileFont::withUnitsPerEm(m_sans, 0) << false;
        QTest::newRow("cut after its table directory") << m_sans.left(400) << false;
        QTest::newRow("no font") << QByteArray("<svg>not a font</svg>") << false;
        QByteArray many = m_hei;
        qToBigEndian<quint32>(100000, many.data() + 8);
        QTest::newRow("collection claiming 100000 faces") << many << false;
    }
    void files()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, registered);
        QVERIFY(!bytes.isEmpty());
        const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".ttf");
        QVERIFY(writeFile(path, bytes));
        LogCapture log;
        const QStringList families = checkedFontFamilies(path);
        QCOMPARE(!families.isEmpty(), registered);
        QCOMPARE(log.count("not registered"), registered ? 0 : 1);
        // Asked again (every rendering asks): the same answer, no second line.
        QCOMPARE(checkedFontFamilies(path), families);
        QCOMPARE(log.count("not registered"), registered ? 0 : 1);
        if (registered) {
            QFont font(families.first());
            font.setPixelSize(FontLimits::kSmallestPixelSize);
            QVERIFY(QFontMetrics(font).height() < 4 * FontLimits::kSmallestPixelSize);
        }
    }

    // The measure is the screen: the shipped font at the smallest size fits any real
    // one, not one of a few pixels; the hostile one fits no real screen.
    void againstTheScreen_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("refused");
        QTest::newRow("shipped font, small screen") << m_sans << QSize(640, 480) << false;
        QTest::newRow("shipped font, screen of 8 px") << m_sans << QSize(8, 8) << true;
        QTest::newRow("16 units per em, 4K screen") << HostileFont::withUnitsPerEm(m_sans, 16) << QSize(3840, 2160)
                                                    << true;
        QTest::newRow("collection, 4K screen") << m_hei << QSize(3840, 2160) << false;
    }
    void againstTheScreen()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, screen);
        QFETCH(bool, refused);
        QCOMPARE(!fontDataProblem(bytes, screen).isEmpty(), refused);
    }

    void missingFileIsSilent()
    {
        LogCapture log;
        QVERIFY(checkedFontFamilies(m_dir.filePath("absent.ttf")).isEmpty());
        QCOMPARE(log.lines(), QStringList());
    }
};

QTEST_MAIN(TestFontCheck)
#include "tst_fontcheck.moc"
