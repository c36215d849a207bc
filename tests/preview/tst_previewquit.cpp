// A program that quits while a preview stream is still opening, or just after the last
// view of a stream left while its threads are still ending: the stream registry ends
// every stream thread before the application object goes, so none reads settings or
// files while Qt tears them down. Each run is a child process of this test (the same
// binary), quitting at a different moment of the stream's start.
#include "preview/videoclientbase.h"
#include "preview/videoclientmanager.h"

#include "fakeencoder.h"
#include "smallclip.h"
#include "streamsink.h"
#include "testenv.h"
#include "threadcount.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

const char kChildArgument[] = "--quit-while-opening";
// The child's view leaves its stream in the same turn of the event loop as the quit.
const char kLeaveArgument[] = "--quit-after-last-view";

// Log lines written once the application object had gone: a stream thread still at work.
std::atomic<bool> g_applicationGone{false};
std::atomic<int> g_lateLines{0};
QtMessageHandler g_defaultHandler = nullptr;

void noteLateLines(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (g_applicationGone.load())
        g_lateLines.fetch_add(1);
    g_defaultHandler(type, context, text);
}

// The child: one stream from the encoder at ip, a quit after delayMs from the event
// loop, as the program quits; with leave, the stream's only view leaves just before the
// quit, so its threads are still ending when the quit comes. Exit code 0 when no stream
// thread was at work once the application object had gone (its decode and receive
// threads log as they end), 3 when one was.
int quitWhileOpening(int argc, char *argv[], bool leave)
{
    const QString ip = QString::fromLatin1(argv[2]);
    const int delayMs = std::atoi(argv[3]);
    g_defaultHandler = qInstallMessageHandler(&noteLateLines);
    {
        QCoreApplication app(argc, argv);
        StreamSink sink(false);
        SinkRegistration registration(&sink, QStringLiteral("quit"), 1, 2, false, ip);
        QTimer::singleShot(delayMs, &app, [&app, &registration, leave] {
            if (leave)
                registration.unregister();
            app.quit();
        });
        app.exec();
    }
    g_applicationGone.store(true);
    // A thread whose run() has returned may still be on its way out of the system.
    QDeadlineTimer settle(5000);
    while (liveClientThreads() > 0 && !settle.hasExpired())
        QThread::msleep(5);
    const int late = g_lateLines.load();
    const int left = liveClientThreads();
    std::printf("stream log lines after the application object: %d, stream threads left: %d\n", late, left);
    std::fflush(stdout);
    return late == 0 && left == 0 ? 0 : 3;
}

} // namespace

class TestPreviewQuit : public QObject
{
    Q_OBJECT
private slots:
    void quitWhileStreamOpens_data();
    void quitWhileStreamOpens();
};

void TestPreviewQuit::quitWhileStreamOpens_data()
{
    QTest::addColumn<QString>("childArgument");
    QTest::addColumn<int>("runs");
    QTest::newRow("the stream's view stays") << QString::fromLatin1(kChildArgument) << 40;
    QTest::newRow("the last view leaves just before") << QString::fromLatin1(kLeaveArgument) << 20;
}

// Many starts, each quitting 0 to 30 ms after its stream began (the encoder holds every
// stream before its first picture): each child ends normally with no stream thread left,
// and no sanitizer report.
void TestPreviewQuit::quitWhileStreamOpens()
{
    QFETCH(QString, childArgument);
    QFETCH(int, runs);
    TestEnv env; // the children's working folder, with the settings their streams read
    QVERIFY(env.isValid());
    FakeEncoder encoder(QStringLiteral("127.0.0.47"));
    QVERIFY(encoder.listen());
    encoder.setPlaylist(FakeEncoder::pictures(SmallClip::h264().packets, 0, 25, 320, 180));
    encoder.setPaced(true);
    encoder.setHeld(true);

    QElapsedTimer clock;
    clock.start();
    for (int run = 0; run < runs; ++run) {
        const int delayMs = (run % 7) * 5;
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {childArgument, encoder.ip(), QString::number(delayMs)});
        QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished(5000);
            QFAIL(qPrintable(QStringLiteral("run %1 did not end").arg(run)));
        }
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(child.readAllStandardError());
        const QString what =
            QStringLiteral("run %1 (quit after %2 ms): %3\n%4").arg(run).arg(delayMs).arg(out, err.right(3000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, qPrintable(what));
        QVERIFY2(child.exitCode() == 0, qPrintable(what));
        QVERIFY2(!err.contains(QLatin1String("Sanitizer")), qPrintable(what));
    }
    // The streams did reach the encoder: the quits came while they were opening.
    QVERIFY(encoder.connections() > 0);
    qInfo("%d starts, %d streams connected, %lld ms", runs, encoder.connections(), clock.elapsed());
}

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], kChildArgument) == 0)
        return quitWhileOpening(argc, argv, false);
    if (argc == 4 && std::strcmp(argv[1], kLeaveArgument) == 0)
        return quitWhileOpening(argc, argv, true);
    QCoreApplication app(argc, argv);
    TestPreviewQuit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_previewquit.moc"
