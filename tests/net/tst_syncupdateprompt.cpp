// "updatedatabase" with the real question box (offscreen): a node that sends the request
// over and over gets one question, asked from the event loop rather than from inside the
// frame handler, while the changes behind it keep being stored. The fake node is on
// 127.0.0.70.
#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "net/synctcpjsondataproc.h"
#include "net/synctcpjsondataprocmanager.h"

#include "dbtestutil.h"
#include "fakemanagementnode.h"
#include "hangguard.h"
#include "logcapture.h"
#include "netns.h"
#include "syncpeers.h"
#include "wallrows.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

SyncTcpJsonDataProcManager *manager()
{
    return SyncTcpJsonDataProcManager::instance();
}

QList<QMessageBox *> openBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

// Where the stack stands in the caller, as an address (the stack grows down).
Q_NEVER_INLINE quintptr stackMark()
{
    volatile char here = 0;
    return reinterpret_cast<quintptr>(&here);
}

} // namespace

class TestSyncUpdatePrompt : public QObject
{
    Q_OBJECT

    std::unique_ptr<FreshDb> m_db;

private slots:
    void initTestCase()
    {
        GlobalData::instance();
        UIData::instance()->setVlanMode(0);
        Prompt::install(nullptr);
        SyncLinkTiming timing;
        timing.keepAliveMs = 600000;
        manager()->setTiming(timing);
    }
    void init()
    {
        m_db = std::make_unique<FreshDb>();
        QVERIFY(m_db->files.isValid());
        QCOMPARE(addWall(1), 0);
    }
    void cleanup()
    {
        for (QMessageBox *box : openBoxes())
            box->reject();
        QVERIFY(endAllSyncPeers());
        QTRY_COMPARE(manager()->waitingFrames(), 0);
        QVERIFY(dbMutexFree());
        m_db.reset();
    }

    // 50 requests give one question; the stack under the question does not grow with
    // them; a change sent after them is stored while the question is open.
    void fiftyRequestsAskOnce()
    {
        FakeManagementNode node("127.0.0.70");
        manager()->addManagerIp(node.ip());
        manager()->start(0);
        QVERIFY(node.waitForConnections(1));

        const quintptr base = stackMark();
        quintptr deepest = base;
        QMetaObject::Connection stored =
            connect(manager(), &SyncTcpJsonDataProcManager::signalOpenWindowProcess,
                    [&](QJsonObject &, int, int, QString) { deepest = qMin(deepest, stackMark()); });
        const auto windowStored = [&] {
            return m_db->mainRows("SELECT count(*) FROM dp_wall_window WHERE id = 5") == QStringList{"1"};
        };

        // The question runs its own event loop, which this test's waits are under: what
        // must be seen while it is open is seen by a timer, which then answers it.
        LogCapture log;
        int mostOpen = 0;
        QList<QPointer<QMessageBox>> seen;
        bool storedWhileOpen = false;
        int droppedWhileOpen = -1;
        QString text;
        QElapsedTimer openFor;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            const QList<QMessageBox *> boxes = openBoxes();
            mostOpen = qMax(mostOpen, boxes.size());
            for (QMessageBox *box : boxes) {
                if (!seen.contains(box))
                    seen << box;
            }
            if (boxes.size() != 1)
                return;
            if (!openFor.isValid())
                openFor.start();
            storedWhileOpen = windowStored();
            if (!storedWhileOpen && openFor.elapsed() < kHangGuardMs)
                return;
            droppedWhileOpen = log.count("updatedatabase dropped");
            text = boxes.first()->text();
            boxes.first()->button(QMessageBox::No)->click();
        });
        watch.start(5);

        for (int i = 0; i < 50; ++i)
            node.sendFrame(0x6300, "{\"cmd\":\"updatedatabase\"}");
        node.sendFrame(0x6300, "{\"cmd\":\"openwindow\",\"devid\":1,\"height\":4,\"id\":5,\"level\":1,\"suburl\":\"\","
                               "\"type\":3,\"url\":\"rtsp://10.0.0.5/main\",\"wallid\":1,\"walltype\":1,\"width\":3,"
                               "\"x\":1,\"y\":2}");

        QTRY_VERIFY_WITH_TIMEOUT(droppedWhileOpen >= 0, 2 * kHangGuardMs);
        QTRY_COMPARE(openBoxes().size(), 0);
        QTest::qWait(200);
        watch.stop();
        disconnect(stored);

        QVERIFY(storedWhileOpen);
        QCOMPARE(text, QString("有数据文件正在同步,是否立刻更新本机数据?"));
        QCOMPARE(droppedWhileOpen, 49);
        QCOMPARE(mostOpen, 1);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(manager()->updatePending(), 0);
        // The change ran in the question's event loop: a handful of calls deeper than the
        // test, not under 50 nested questions (each costs several KB of stack).
        const quintptr depth = base - deepest;
        qInfo("change stored %llu bytes below the test's frame", static_cast<unsigned long long>(depth));
        QVERIFY2(depth < 64 * 1024, qPrintable(QString::number(depth)));

        // Answered, a new request asks again.
        bool askedAgain = false;
        QTimer again;
        connect(&again, &QTimer::timeout, [&] {
            if (QMessageBox *box = openBoxes().value(0)) {
                askedAgain = true;
                box->button(QMessageBox::No)->click();
            }
        });
        again.start(5);
        node.sendFrame(0x6300, "{\"cmd\":\"updatedatabase\"}");
        QTRY_VERIFY_WITH_TIMEOUT(askedAgain, 10000);
        QTRY_COMPARE(openBoxes().size(), 0);
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestSyncUpdatePrompt, QApplication)
#include "tst_syncupdateprompt.moc"
