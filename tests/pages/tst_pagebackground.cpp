// The background page as the operator reaches it: the page's background button on a
// 2 x 2 wall whose cells are fake decoders on 127.0.182.2-.5, then import and apply in the
// page's pop-up; the page announces the stored paths and every decoder holds its piece.
#include "core/globaldata.h"
#include "db/wallnodetable.h"
#include "db/walltable.h"
#include "net/filetcpthread.h"
#include "wall/wallvirscreen.h"
#include "wallsetup/walllayoutframe.h"
#include "widgets/progressdialog.h"

#include "dbtestutil.h"
#include "fakenode.h"
#include "netns.h"
#include "popuppage.h"
#include "quadrantpicture.h"
#include "wallrows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <map>
#include <memory>

namespace {

const int kBlock = FakeNodeBlock::PageBackground;
const int kWall = 7;

QString host(int n)
{
    return FakeNode::address(kBlock, n);
}

} // namespace

class TestPageBackground : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void importAndApplyFromThePage();

private:
    QScopedPointer<TestEnv> m_env;
    QScopedPointer<FreshDb> m_db;
};

void TestPageBackground::initTestCase()
{
    // The user folder is read once, from HOME, when GlobalData is made.
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    QCOMPARE(GlobalData::instance()->userDir().left(m_env->homeDir().size()), m_env->homeDir());
    m_db.reset(new FreshDb);
}

void TestPageBackground::cleanupTestCase()
{
    m_db.reset();
}

void TestPageBackground::importAndApplyFromThePage()
{
    WallData wall = wall2x2(kWall);
    wall.node_type = 53;
    QCOMPARE(SQLiteDB::WallTable().insertOne(&wall), 0);
    std::map<int, std::unique_ptr<FakeNode>> nodes;
    const int cells[4][3] = {{2, 0, 0}, {3, 0, 1}, {4, 1, 0}, {5, 1, 1}};
    for (const auto &c : cells) {
        auto node = std::make_unique<FakeNode>(host(c[0]));
        QVERIFY(node->listenTcp(9720));
        QVERIFY(node->listenCommands());
        nodes[c[0]] = std::move(node);
        QCOMPARE(SQLiteDB::WallNodeTable().addWallNode(kWall, host(c[0]).toLatin1().constData(), c[1], c[2]), 0);
    }
    // Four colours: each cell's piece shows which quarter of the picture it holds.
    const QString file = QuadrantPicture::file(m_env->homeDir(), 320, 180);
    QVERIFY(QFileInfo::exists(file));

    PopupPage fixture(*m_env);
    PageWidget &page = *fixture.page;
    SET_WALL(fixture, 1, kWall);
    fixture.reportNode(host(2), 53);
    QSignalSpy set(&page, &PageWidget::signalSetBackground);
    page.slotOnBackgroundImageButtonClick();
    WallLayoutFrame *frame = fixture.popups<WallLayoutFrame>().value(0);
    QVERIFY(frame && frame->isVisible());
    WallVirScreen *preview = frame->layoutWidget()->preview();
    QCOMPARE(preview->wallId(), kWall);

    fixture.prompt.fileAnswer = file;
    frame->layoutWidget()->findChild<QPushButton *>("importBtn")->click();
    QCOMPARE(fixture.prompt.fileDialogs.size(), 1);
    QCOMPARE(preview->sourcePicture().size(), QSize(320, 180));

    bool timedOut = false;
    QTimer dog;
    dog.setSingleShot(true);
    connect(&dog, &QTimer::timeout, [&] {
        timedOut = true;
        preview->loadingDialog()->hide();
    });
    dog.start(120000); // a hang guard only: apply returns when the uploads end
    frame->layoutWidget()->findChild<QPushButton *>("applyBtn")->click();
    QVERIFY2(!timedOut, "the uploads never reported");
    QCOMPARE(fixture.messages(), QStringList{"提示|设置成功"});
    QCOMPARE(set.count(), 1);
    QCOMPARE(set.first(), (QList<QVariant>{1, kWall, QString(), "bk/wall_bk_7_.jpg", "bk/client_wall_bk_7_.jpg"}));
    const QString bk = GlobalData::instance()->userDir() + "/bk";
    for (const auto &c : cells) {
        FakeNode &node = *nodes[c[0]];
        QVERIFY(node.waitTcpClosed(9720, 1));
        QList<FakeFileFrame> got;
        for (const FakeTcpConnection &conn : node.tcpConnections(9720))
            got += FakeNode::decodeFiles(conn.bytes);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].command, quint32(0x6804));
        QCOMPARE(got[0].name, QStringLiteral("logo.jpg"));
        QFile piece(bk + QStringLiteral("/wall_bk_7_%1_%2_.jpg").arg(c[1]).arg(c[2]));
        QVERIFY(piece.open(QIODevice::ReadOnly));
        QCOMPARE(got[0].content, piece.readAll());
        const QImage shown = QImage::fromData(got[0].content, "JPG");
        QCOMPARE(shown.size(), QSize(1920, 1080));
        // The node of cell (row, col) holds that quarter of the picture, whole.
        const QColor expected = QuadrantPicture::kQuadrant[c[1]][c[2]];
        for (const QPoint &at : {QPoint(960, 540), QPoint(10, 10), QPoint(1910, 1070)})
            QVERIFY2(QuadrantPicture::near(shown.pixelColor(at), expected),
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(host(c[0])).arg(at.x()).arg(at.y())));
    }
    QVERIFY(frame->isVisible());
    QDir(GlobalData::instance()->userDir()).removeRecursively();
}

VELSTRO_ISOLATED_TEST_MAIN(TestPageBackground, QApplication)
#include "tst_pagebackground.moc"
