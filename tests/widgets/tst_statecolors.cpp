// The shade of a state's hue for the background it is drawn on: readable (4.5:1), the
// hue kept, the hue itself where it already reads.
#include "widgets/statecolors.h"
#include "widgets/styledpaint.h"

#include <QtTest>

class TestStateColors : public QObject
{
    Q_OBJECT
private slots:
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
    }
    void readableShade()
    {
        QFETCH(QColor, hue);
        QFETCH(QColor, background);
        QFETCH(bool, unchanged);
        const QColor shade = ::readableShade(hue, background);
        const double ratio = StyledPaint::contrastRatio(shade, background);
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

QTEST_MAIN(TestStateColors)
#include "tst_statecolors.moc"
