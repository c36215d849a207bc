// What one widget adds up along each side of the screen from a style sheet: its content
// size, and the padding, border and margin of each of its two edges on that side. Each edge
// alone, by its own property and by its place in a shorthand, so that an edge counted
// twice, or not at all, or on the wrong side, fails a row.
#include "base/picturecheck.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QSize kScreen(1920, 1080);

} // namespace

class TestStyleSheetCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_copies;

private slots:
    void oneEdgeAddsUpAlongItsSide_data()
    {
        QTest::addColumn<QString>("edge");
        QTest::addColumn<bool>("across");
        QTest::addColumn<int>("past");
        // %1: the edge's size.
        const QVector<QPair<QString, bool>> edges{
            {"margin-left: %1px", true},
            {"margin-right: %1px", true},
            {"margin-top: %1px", false},
            {"margin-bottom: %1px", false},
            {"padding-left: %1px", true},
            {"padding-right: %1px", true},
            {"padding-top: %1px", false},
            {"padding-bottom: %1px", false},
            {"border-left-width: %1px", true},
            {"border-right-width: %1px", true},
            {"border-top-width: %1px", false},
            {"border-bottom-width: %1px", false},
            // Shorthands: top, right, bottom, left.
            {"margin: 0 0 0 %1px", true},
            {"margin: 0 %1px 0 0", true},
            {"margin: %1px 0 0 0", false},
            {"margin: 0 0 %1px 0", false},
            {"padding: 0 0 0 %1px", true},
            {"padding: 0 %1px 0 0", true},
            {"border-width: 0 0 0 %1px", true},
            {"border-width: 0 0 %1px 0", false},
        };
        for (const auto &edge : edges) {
            for (int past : {0, 1})
                QTest::addRow("%s, %s", qPrintable(edge.first.arg('N')), past ? "one past the side" : "to the side")
                    << edge.first << edge.second << past;
        }
    }
    // Content of the side less a third of it, and the one edge of a third: the sum meets
    // the side exactly (applied) or passes it by one pixel (not applied).
    void oneEdgeAddsUpAlongItsSide()
    {
        QFETCH(QString, edge);
        QFETCH(bool, across);
        QFETCH(int, past);
        const int side = across ? kScreen.width() : kScreen.height();
        const int part = side / 3;
        const QString sheet = QStringLiteral("QLabel { min-%1: %2px; %3; }")
                                  .arg(across ? "width" : "height")
                                  .arg(side - part + past)
                                  .arg(edge.arg(part));
        const QString checked = checkedStyleSheet(sheet, m_copies.path(), kScreen);
        QVERIFY2(checked.isNull() == bool(past), qPrintable(sheet));
        // The other side does not count it.
        const QString crossed = QStringLiteral("QLabel { min-%1: %2px; %3; }")
                                    .arg(across ? "height" : "width")
                                    .arg((across ? kScreen.height() : kScreen.width()) - part + past)
                                    .arg(edge.arg(part));
        QVERIFY2(!checkedStyleSheet(crossed, m_copies.path(), kScreen).isNull(), qPrintable(crossed));
    }
};

QTEST_GUILESS_MAIN(TestStyleSheetCheck)
#include "tst_stylesheetcheck.moc"
