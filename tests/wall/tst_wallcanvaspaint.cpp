// The wall canvas drawn as the operator sees it: a 2 x 2 wall on a backdrop with its
// dashed split lines, screen-cell borders, the bound cells' labels and node icons, and
// the green frame; the picture is kept. Decoders are fake nodes on 127.0.65.x:6004.
#include "wall/screen.h"

#include "core/uidata.h"
#include "db/walltable.h"
#include "db/wallnodetable.h"
#include "net/devsmantain.h"
#include "net/noderecords.h"

#include "artifacts.h"
#include "dbtestutil.h"
#include "fakenode.h"
#include "grabprobe.h"
#include "netns.h"
#include "testenv.h"
#include "wallrows.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

constexpr int kBlock = FakeNodeBlock::WallCanvas;
constexpr int kWallId = 5;
const QColor kBackdrop(16, 19, 24);
const QColor kLabel(0xc4, 0xc4, 0xc4);

QString addr(int host)
{
    return FakeNode::address(kBlock, host);
}

// The icon as the canvas draws it, at 32 x 32 over the backdrop.
QImage iconOnBackdrop(const QPixmap &icon)
{
    QImage out(32, 32, QImage::Format_RGB32);
    out.fill(kBackdrop);
    QPainter painter(&out);
    painter.drawPixmap(QRect(0, 0, 32, 32), icon);
    return out;
}

// Largest channel difference between two same-sized pictures.
int maxDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                              std::abs(p.blue() - q.blue())});
        }
    return worst;
}

} // namespace

class TestWallCanvasPaint : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void paintedCanvas();

private:
    std::unique_ptr<TestEnv> m_env;
    std::vector<std::unique_ptr<FakeNode>> m_nodes;
};

void TestWallCanvasPaint::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    for (int host : {11, 12}) {
        m_nodes.emplace_back(new FakeNode(addr(host)));
        QVERIFY(m_nodes.back()->listenCommands());
    }
}

void TestWallCanvasPaint::cleanupTestCase()
{
    m_nodes.clear();
    m_env.reset();
}

void TestWallCanvasPaint::paintedCanvas()
{
    FreshDb db;
    WallData wall = wall2x2(kWallId);
    wall.grid_row = 4;
    wall.grid_col = 4;
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    SQLiteDB::WallNodeTable nodes;
    QCOMPARE(nodes.addWallNode(kWallId, addr(11).toUtf8().constData(), 0, 0), 0);
    QCOMPARE(nodes.addWallNode(kWallId, addr(12).toUtf8().constData(), 1, 1), 0);
    QCOMPARE(db.mainExec(QString("INSERT INTO dp_output_id (id, ip, name) VALUES (1, '%1', 'Decoder A')").arg(addr(11))),
             0);
    const int showGrid = UIData::instance()->getShowWallNodeGrid();
    UIData::instance()->setShowWallNodeGrid(1);
    auto restore = qScopeGuard([showGrid] { UIData::instance()->setShowWallNodeGrid(showGrid); });

    QScopedPointer<QWidget> backdrop(makeBackdrop(kBackdrop, QSize(960, 540)));
    auto *screen = new Screen(backdrop.data());
    screen->setWallInfo(wall);
    screen->setGeometry(0, 0, 960, 540);
    QVector<DevNetState> states(2);
    std::strncpy(states[0].ip, addr(11).toUtf8().constData(), sizeof states[0].ip - 1);
    states[0].state = 1;
    std::strncpy(states[1].ip, addr(12).toUtf8().constData(), sizeof states[1].ip - 1);
    states[1].state = 0;
    emit DevsMantain::instance()->updateDevsState(states);
    backdrop->show();
    QVERIFY(QTest::qWaitForWindowExposed(backdrop.data()));
    // The first layout told both decoders of the (no) stored windows.
    QVERIFY(m_nodes[0]->waitCommands(1));
    QVERIFY(m_nodes[1]->waitCommands(1));
    // The input guard of the first second is gone before the picture is taken.
    QTRY_VERIFY_WITH_TIMEOUT(screen->inputGuard->isHidden(), 5000);
    const QImage shot = backdrop->grab().toImage();
    QVERIFY(keepArtifact(shot, "wall_canvas_painted.png"));
    QCOMPARE(shot.size(), QSize(960, 540));

    // The frame.
    QCOMPARE(shot.pixelColor(0, 0), QColor(0, 255, 0));
    QCOMPARE(shot.pixelColor(959, 539), QColor(0, 255, 0));

    // A split line (x = 240): dashes of (200, 200, 200) with backdrop between them.
    const QColor border = blendOver(QColor(100, 100, 100, 200), kBackdrop);
    int dashes = 0;
    int gaps = 0;
    int borders = 0;
    for (int y = 2; y < 538; ++y) {
        dashes += shot.pixelColor(240, y) == QColor(200, 200, 200);
        gaps += shot.pixelColor(240, y) == kBackdrop;
        borders += colorNear(shot.pixelColor(480, y), border, 2);
    }
    QVERIFY2(dashes > 100, qPrintable(QString::number(dashes)));
    QVERIFY2(gaps > 100, qPrintable(QString::number(gaps)));
    // The screen-cell border (x = 480) lies on a split line: border grey over the gaps.
    QVERIFY2(borders > 100, qPrintable(QString::number(borders)));

    // Labels: label-coloured ink near the centre of the bound cells only, off the lines.
    const QVector<QRect> cellRects{QRect(0, 0, 480, 270), QRect(480, 0, 480, 270), QRect(0, 270, 480, 270),
                                   QRect(480, 270, 480, 270)};
    const bool bound[] = {true, false, false, true};
    auto labelInk = [&](const QRect &cell) {
        int ink = 0;
        const QRect middle(cell.center() - QPoint(100, 20), QSize(200, 40));
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x) {
                if (x % 240 == 0 || y % 135 == 0)
                    continue; // split lines and borders
                ink += colorNear(shot.pixelColor(x, y), kLabel, 10);
            }
        return ink;
    };
    for (int i = 0; i < 4; ++i) {
        const int ink = labelInk(cellRects[i]);
        QVERIFY2(bound[i] ? ink > 5 : ink == 0, qPrintable(QString("cell %1: %2").arg(i).arg(ink)));
    }

    // Icons: 32 x 32 at (left + 5, top + 5) of the bound cells; on line and off line differ.
    const QImage online = iconOnBackdrop(screen->nodeOnlineIcon);
    const QImage offline = iconOnBackdrop(screen->nodeOfflineIcon);
    QVERIFY(maxDifference(online, offline) > 40);
    QImage plain(32, 32, QImage::Format_RGB32);
    plain.fill(kBackdrop);
    auto iconAt = [&](int i) {
        return shot.copy(QRect(cellRects[i].topLeft() + QPoint(5, 5), QSize(32, 32))).convertToFormat(QImage::Format_RGB32);
    };
    QVERIFY2(maxDifference(iconAt(0), online) <= 2, "on-line icon in the named cell");
    QVERIFY2(maxDifference(iconAt(3), offline) <= 2, "off-line icon in the address-only cell");
    QVERIFY2(maxDifference(iconAt(1), plain) == 0, "no icon in an unbound cell");
    QVERIFY2(maxDifference(iconAt(2), plain) == 0, "no icon in an unbound cell");
}

VELSTRO_ISOLATED_TEST_MAIN(TestWallCanvasPaint, QApplication)
#include "tst_wallcanvaspaint.moc"
