// The contrast of two colours and the one rule that picks the ink for a background: the
// figures against known pairs, the ink that reads better of the two offered whichever is
// named first, black or white agreeing with it, and the shade of a hue that reads on a
// background (4.5:1), the hue kept, the hue itself where it already reads.
#include "base/colorcontrast.h"

#include <QtTest>

class TestColorContrast : public QObject
{
    Q_OBJECT
private slots:
    void ratios_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("same colour") << QColor("#336699") << QColor("#336699") << 1.0;
        QTest::newRow("grey circle on near white") << QColor("#c0c4cc") << QColor("#f2f2f2") << 1.56;
        QTest::newRow("white on the KVM blue") << QColor(Qt::white) << QColor("#336699") << 6.00;
        QTest::newRow("red on navy") << QColor("#ff0000") << QColor("#3d4783") << 2.16;
        QTest::newRow("order does not matter") << QColor("#3d4783") << QColor("#ff0000") << 2.16;
    }
    void ratios()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QCOMPARE(qRound(contrastRatio(a, b) * 100), qRound(ratio * 100));
    }

    void readableInk_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("one");
        QTest::addColumn<QColor>("other");
        QTest::addColumn<QColor>("expected");
        const QColor white(Qt::white), black(Qt::black), darkGrey(0x40, 0x40, 0x40);
        QTest::newRow("KVM blue: white cross") << QColor("#336699") << white << darkGrey << white;
        QTest::newRow("light panel: dark cross") << QColor(250, 250, 250) << white << darkGrey << darkGrey;
        QTest::newRow("dark panel: white cross") << QColor(36, 41, 51) << darkGrey << white << white;
        QTest::newRow("yellow: black text") << QColor(Qt::yellow) << white << black << black;
        QTest::newRow("navy: white text") << QColor("#3d4783") << black << white << white;
        // Just above the middle grey where both read alike: black by a little.
        QTest::newRow("grey 0x76: black") << QColor(0x76, 0x76, 0x76) << white << black << black;
        QTest::newRow("grey 0x75: white") << QColor(0x75, 0x75, 0x75) << black << white << white;
    }
    void readableInk()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, one);
        QFETCH(QColor, other);
        QFETCH(QColor, expected);
        QCOMPARE(::readableInk(background, one, other), expected);
        QCOMPARE(::readableInk(background, other, one), expected);
    }

    // Every grey background, each pair of inks the program offers, both orders: one answer,
    // the ink that stands out more.
    void oneAnswerWhateverTheOrder()
    {
        const QVector<QPair<QColor, QColor>> pairs{{Qt::white, Qt::black}, {Qt::white, QColor(0x40, 0x40, 0x40)}};
        for (int v = 0; v < 256; ++v) {
            const QColor background(v, v, v);
            for (const auto &pair : pairs) {
                const QColor a = ::readableInk(background, pair.first, pair.second);
                QCOMPARE(a, ::readableInk(background, pair.second, pair.first));
                QVERIFY(contrastRatio(a, background) >= contrastRatio(a == pair.first ? pair.second : pair.first, background));
            }
        }
    }

    // Black or white is the rule itself, and a ratio no shade of a hue reaches ends there.
    void blackOrWhiteAndShadeAgree()
    {
        for (int v = 0; v < 256; ++v) {
            const QColor background(v, v / 2, 255 - v);
            const QColor ink = readableBlackOrWhite(background);
            QCOMPARE(ink, ::readableInk(background, QColor(Qt::white), QColor(Qt::black)));
            QCOMPARE(::readableShade(QColor(255, 0, 0), background, 30), ink);
        }
    }

    void readableShade_data()
    {
        QTest::addColumn<QColor>("hue");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("green on navy reads as it is") << QColor(0, 255, 0) << QColor(61, 71, 131) << true;
        QTest::newRow("red on navy, lighter") << QColor(255, 0, 0) << QColor(61, 71, 131) << false;
        QTest::newRow("red on light grey, darker") << QColor(255, 0, 0) << QColor("#f5f5f5") << false;
        QTest::newRow("magenta on light grey, darker") << QColor(255, 0, 255) << QColor("#f5f5f5") << false;
        // Darker than its background: on the way to white the contrast first falls.
        QTest::newRow("dark blue on dark grey") << QColor(0, 0, 128) << QColor(48, 48, 48) << false;
        QTest::newRow("yellow on white, darker") << QColor(255, 255, 0) << QColor(Qt::white) << false;
        QTest::newRow("mid blue under white text, darker") << QColor("#47809e") << QColor(Qt::white) << false;
        QTest::newRow("olive under white text, darker") << QColor("#999e47") << QColor(Qt::white) << false;
    }
    void readableShade()
    {
        QFETCH(QColor, hue);
        QFETCH(QColor, background);
        QFETCH(bool, unchanged);
        const QColor shade = ::readableShade(hue, background);
        const double ratio = contrastRatio(shade, background);
        const QString figure = QStringLiteral("%1 on %2: %3 at %4:1")
                                   .arg(hue.name(), background.name(), shade.name()).arg(ratio, 0, 'f', 2);
        QVERIFY2(ratio >= kReadableTextRatio, qPrintable(figure));
        QVERIFY2((shade == hue) == unchanged, qPrintable(figure));
        QVERIFY2(qAbs(shade.hsvHue() - hue.hsvHue()) <= 3, qPrintable(figure));
        QVERIFY2(shade.hsvSaturation() >= 60, qPrintable(figure));
    }

    // A ratio no shade reaches gives white or black, whichever stands out more.
    void unreachableRatio()
    {
        QCOMPARE(::readableShade(QColor(255, 0, 0), QColor(Qt::black), 30), QColor(Qt::white));
        QCOMPARE(::readableShade(QColor(255, 0, 0), QColor(Qt::white), 30), QColor(Qt::black));
    }
};

QTEST_MAIN(TestColorContrast)
#include "tst_colorcontrast.moc"
