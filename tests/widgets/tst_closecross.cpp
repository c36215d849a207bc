// The close cross drawn for a background: on every background, the mid greys where
// neither white nor dark grey stands out much included, it reaches 3:1, drawn on a
// button face of that colour.
#include "widgets/closecross.h"

#include "grabprobe.h"

#include <QLabel>
#include <QtTest>

class TestCloseCross : public QObject
{
    Q_OBJECT
private slots:
    void reads_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::newRow("KVM bar blue") << QColor(0x33, 0x66, 0x99);
        QTest::newRow("light panel") << QColor(250, 250, 250);
        QTest::newRow("dark panel") << QColor(36, 41, 51);
        // The row name takes the grey in base 16, so 0x60 gives "grey 60".
        for (int grey : {0x60, 0x70, 0x77, 0x80, 0x90, 0xa0})
            QTest::newRow(qPrintable(QStringLiteral("grey %1").arg(grey, 0, 16))) << QColor(grey, grey, grey);
        QTest::newRow("saturated red") << QColor(255, 0, 0);
    }
    void reads()
    {
        QFETCH(QColor, background);
        Staged<QLabel> staged(background, QSize(80, 80), QRect(10, 10, 60, 60));
        staged.widget->setPixmap(closeCrossIcon(background).pixmap(60, 60));
        QVERIFY(QTest::qWaitForWindowExposed(staged.backdrop.data()));
        flushEvents();
        const QImage shot = staged.grab().convertToFormat(QImage::Format_RGB32);
        QColor back, ink;
        // inkContrast hands back the background and ink colours it found. The background then
        // decides which pixels count as the mark: those at 3:1 or more against it.
        const double ratio = inkContrast(shot, shot.rect(), &back, &ink);
        const QRect marked = inkBounds(shot, [&back](const QColor &c) { return contrastRatio(c, back) >= 3; });
        const QString figure = QStringLiteral("%1 on %2: %3:1, mark %4x%5")
                                   .arg(ink.name(), back.name()).arg(ratio, 0, 'f', 2)
                                   .arg(marked.width()).arg(marked.height());
        // If the colour found behind the mark were not the one asked for, the ratio would have
        // been measured against the wrong surface.
        QCOMPARE(back, background);
        QVERIFY2(ratio >= 3, qPrintable(figure));
        // A ratio alone could come from one speck; the mark must also span half of the 60 pixel
        // icon in both directions.
        QVERIFY2(marked.width() >= 30 && marked.height() >= 30, qPrintable(figure));
    }
};

QTEST_MAIN(TestCloseCross)
#include "tst_closecross.moc"
