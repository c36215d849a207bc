// The program's heap trim: it runs on a thread of its own, so a trim in progress keeps no
// queued call (a tap) of the GUI thread waiting, and its thread ends with its owner.
#include "app/heapsettings.h"

#include "hangguard.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class TestHeapTrim : public QObject
{
    Q_OBJECT
private slots:
    // A trim held in progress: the GUI thread runs a call queued meanwhile, and the trim
    // ran elsewhere. Then the application's trimmer goes with its owner, ending its thread.
    void trimRunsOffTheGuiThread()
    {
        std::mutex lock;
        std::condition_variable released;
        bool release = false;
        std::atomic<int> trims{0};
        std::atomic<bool> onGuiThread{false};
        const std::thread::id gui = std::this_thread::get_id();
        const HeapTrimmer *trimmer = startHeapTrimming(std::chrono::milliseconds(1), [&] {
            onGuiThread = onGuiThread || std::this_thread::get_id() == gui;
            ++trims;
            std::unique_lock<std::mutex> held(lock);
            released.wait_for(held, std::chrono::milliseconds(kHangGuardMs), [&] { return release; });
        });
        QVERIFY(trimmer);
        QTRY_VERIFY_WITH_TIMEOUT(trims.load() >= 1, kHangGuardMs);
        bool answered = false;
        QTimer::singleShot(0, this, [&] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, kHangGuardMs);
        QCOMPARE(trims.load(), 1); // still the first trim, held
        QVERIFY(!onGuiThread.load());
        {
            std::lock_guard<std::mutex> held(lock);
            release = true;
        }
        released.notify_all();
        QTRY_VERIFY_WITH_TIMEOUT(trims.load() >= 2, kHangGuardMs);
        QVERIFY(!onGuiThread.load());

        // Its owner is a child of the application object; deleting it joins the thread.
        QObject *owner = QCoreApplication::instance()->findChild<QObject *>(QStringLiteral("heapTrimmer"),
                                                                            Qt::FindDirectChildrenOnly);
        QVERIFY(owner);
        delete owner;
        const int after = trims.load();
        QTest::qWait(20);
        QCOMPARE(trims.load(), after);
    }

    // A trimmer asked to end while it sleeps until its next trim ends at once, not at the
    // end of its interval (a minute in the program).
    void endsWithoutWaitingForItsInterval()
    {
        std::atomic<int> trims{0};
        QElapsedTimer clock;
        clock.start();
        {
            HeapTrimmer trimmer(std::chrono::hours(1), [&] { ++trims; });
        }
        QVERIFY2(clock.elapsed() < kHangGuardMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(trims.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHeapTrim)
#include "tst_heaptrim.moc"
