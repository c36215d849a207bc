// The file upload worker against fake nodes on 127.0.24.x, port 9720.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "net/filetcpthread.h"

#include "besidesleep.h"
#include "fakenode.h"
#include "hangguard.h"
#include "logcapture.h"
#include "stallwatch.h"
#include "testenv.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "netns.h"

#include <QtTest>

namespace {

const int kBlock = FakeNodeBlock::FileUpload;
const quint16 kPort = 9720;

int threadCount()
{
    return QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Bytes with line feeds at odd places, so cutting at them would show.
QByteArray content(int size, char seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = (i % 37 == 5) ? '\n' : char(seed + i * 7);
    return b;
}

// 24 MiB of content(1 MiB, seed) blocks: more than the loopback buffers hold, so a node
// that stops reading or resets is met part way through.
bool writeLargeFile(const QString &path, char seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block = content(1 << 20, seed);
    for (int i = 0; i < 24; ++i)
        if (f.write(block) != block.size())
            return false;
    return true;
}

// Collects finish() on the test thread, in emission order.
class FinishLog : public QObject
{
public:
    explicit FinishLog(FileTcpThread *worker)
    {
        connect(worker, &FileTcpThread::finish, this, [this](bool ok) { m_text += ok ? 'T' : 'F'; });
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

// One picture job to ip, started the way every owner starts a worker.
void startOnePicture(FileTcpThread &worker, const QString &file, const QString &ip)
{
    worker.addFile(FileTcpJob::make(0x6804, file));
    worker.setFinishWhenEmpty(1);
    worker.StartThread(ip, kPort);
}

// Waits for the worker's thread to end and for its queued signals to arrive.
bool waitEnded(FileTcpThread &worker, int timeoutMs)
{
    const bool ended = QTest::qWaitFor([&] { return worker.isFinished(); }, timeoutMs);
    QCoreApplication::processEvents();
    return ended;
}

} // namespace

class TestFileTcpThread : public QObject
{
    Q_OBJECT
private:
    TestEnv m_env{false}; // HOME and the working folder in temp folders
    QTemporaryDir m_dir;
    int m_threadsBefore = 0;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        GlobalData::instance();
        UIData::instance()->setVlanMode(0);
    }
    void init() { m_threadsBefore = threadCount(); }
    void cleanup()
    {
        // Every worker of the test has ended; only the fakes' threads may have gone too.
        QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= m_threadsBefore, kHangGuardMs);
    }

    void headerBytes_data()
    {
        QTest::addColumn<quint32>("command");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<quint32>("size");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("picture, 5 bytes")
            << 0x6804u << QByteArray("logo.jpg") << 5u
            << QByteArray::fromHex("00000000" "04680000" "00000000" "49000000" "00000000"
                                   "6c6f676f2e6a7067" "0000000000000000")
                   + QByteArray(48, '\0') + QByteArray::fromHex("05000000");
        QTest::newRow("bitmap, empty")
            << 0x6802u << QByteArray("osd.bmp") << 0u
            << QByteArray::fromHex("00000000" "02680000" "00000000" "44000000" "00000000"
                                   "6f73642e626d70")
                   + QByteArray(57, '\0') + QByteArray::fromHex("00000000");
        QTest::newRow("largest size")
            << 0x68A0u << QByteArray("db") << 0xFFFFFFBBu
            << QByteArray::fromHex("00000000" "a0680000" "00000000" "ffffffff" "00000000" "6462")
                   + QByteArray(62, '\0') + QByteArray::fromHex("bbffffff");
        QTest::newRow("name cut to 63 bytes")
            << 0x6800u << QByteArray(70, 'n') << 1u
            << QByteArray::fromHex("00000000" "00680000" "00000000" "45000000" "00000000")
                   + QByteArray(63, 'n') + QByteArray(1, '\0') + QByteArray::fromHex("01000000");
    }
    void headerBytes()
    {
        QFETCH(quint32, command);
        QFETCH(QByteArray, name);
        QFETCH(quint32, size);
        QFETCH(QByteArray, expected);
        QCOMPARE(expected.size(), 88);
        QCOMPARE(FileMsgHeader::encode(command, name, size).toHex(), expected.toHex());
    }

    void jobPathCopy()
    {
        const FileTcpJob shortJob = FileTcpJob::make(0x6804, QStringLiteral("/tmp/bild ä.jpg"));
        QCOMPARE(shortJob.command, 0x6804u);
        QCOMPARE(shortJob.pathText(), QStringLiteral("/tmp/bild ä.jpg"));

        const FileTcpJob longJob = FileTcpJob::make(0x6802, QString(300, 'p'));
        QCOMPARE(longJob.pathText(), QString(255, 'p'));
        for (int i = 255; i < FileTcpJob::kPathSize; ++i)
            QCOMPARE(int(longJob.path[i]), 0);
    }

    // One worker with finish-when-empty 1, as every owner runs it.
    void uploads_data()
    {
        QTest::addColumn<QString>("node");       // listening, refused, backlog-full
        QTest::addColumn<QStringList>("jobs");   // "<command hex>:<file>", files a, b, empty, missing
        QTest::addColumn<QString>("emitted");    // finish values in order
        QTest::addColumn<QStringList>("sent");   // per connection: "<command hex>:<name>:<file>" or ""
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");

        QTest::newRow("picture") << "listening" << QStringList{"6804:a"} << "TF"
                                 << QStringList{"6804:logo.jpg:a"} << 0 << 3000;
        QTest::newRow("bitmap") << "listening" << QStringList{"6802:b"} << "TF"
                                << QStringList{"6802:osd.bmp:b"} << 0 << 3000;
        QTest::newRow("empty file") << "listening" << QStringList{"6804:empty"} << "TF"
                                    << QStringList{"6804:logo.jpg:empty"} << 0 << 3000;
        QTest::newRow("missing file") << "listening" << QStringList{"6804:missing"} << "F"
                                      << QStringList{""} << 0 << 3000;
        QTest::newRow("unknown command") << "listening" << QStringList{"6800:a"} << "F"
                                         << QStringList{""} << 0 << 3000;
        QTest::newRow("connect refused") << "refused" << QStringList{"6804:a", "6802:b"} << "F"
                                         << QStringList{} << 0 << 1000;
        QTest::newRow("connect timeout") << "backlog-full" << QStringList{"6804:a", "6802:b"} << "F"
                                         << QStringList{} << 450 << 1400;
        QTest::newRow("two jobs, two connections")
            << "listening" << QStringList{"6804:a", "6802:b"} << "TTF"
            << QStringList{"6804:logo.jpg:a", "6802:osd.bmp:b"} << 0 << 3000;
        // A missing file leaves its connection open, and the next file takes it.
        QTest::newRow("missing, then picture")
            << "listening" << QStringList{"6804:missing", "6804:b"} << "TF"
            << QStringList{"6804:logo.jpg:b"} << 0 << 3000;
        QTest::newRow("unknown command, then bitmap")
            << "listening" << QStringList{"6800:a", "6802:b"} << "TF"
            << QStringList{"", "6802:osd.bmp:b"} << 0 << 3000;
    }
    void uploads()
    {
        QFETCH(QString, node);
        QFETCH(QStringList, jobs);
        QFETCH(QString, emitted);
        QFETCH(QStringList, sent);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);

        const QHash<QString, QByteArray> files{
            {"a", content(200000, 'a')}, {"b", content(3001, 'b')}, {"empty", QByteArray()}};
        for (auto it = files.begin(); it != files.end(); ++it)
            QVERIFY(writeFile(path(it.key()), it.value()));

        FakeNode fake(FakeNode::address(kBlock, 2));
        const FakeNode::TcpMode mode = node == "refused"        ? FakeNode::TcpMode::NotListening
                                       : node == "backlog-full" ? FakeNode::TcpMode::BacklogFull
                                                                : FakeNode::TcpMode::Listening;
        QVERIFY(fake.listenTcp(kPort, mode));

        LogCapture log;
        FileTcpThread worker;
        FinishLog finish(&worker);
        for (const QString &job : jobs) {
            const QStringList parts = job.split(':');
            worker.addFile(FileTcpJob::make(parts[0].toUInt(nullptr, 16), path(parts[1])));
        }
        worker.setHost(fake.ip(), kPort);
        worker.setFinishWhenEmpty(1);
        // Timed from before the start, so load only lengthens it; the upper bound grows by
        // how late a thread sleeping as long beside the run woke.
        bool ended = false;
        const BesideSleep run = timeBesideSleep(maxMs, [&] {
            worker.StartThread();
            ended = waitEnded(worker, kHangGuardMs);
        });
        QVERIFY(ended);
        QCOMPARE(finish.text(), emitted);
        QVERIFY2(run.tookMs >= minMs && run.within(), run.text().constData());
        QCOMPARE(log.count("FileTcpThread::run() exit--------->"), 1);

        QVERIFY(fake.waitTcpClosed(kPort, sent.size()));
        const QList<FakeTcpConnection> conns = fake.tcpConnections(kPort);
        QCOMPARE(conns.size(), sent.size());
        for (int i = 0; i < sent.size(); ++i) {
            const QByteArray bytes = conns.at(i).bytes;
            if (sent.at(i).isEmpty()) {
                QCOMPARE(bytes.size(), 0);
                continue;
            }
            const QStringList want = sent.at(i).split(':');
            const QByteArray source = files.value(want[2]);
            QCOMPARE(bytes.size(), 88 + source.size());
            bool complete = false;
            const QList<FakeFileFrame> decoded = FakeNode::decodeFiles(bytes, &complete);
            QVERIFY(complete);
            QCOMPARE(decoded.size(), 1);
            QCOMPARE(decoded.at(0).command, want[0].toUInt(nullptr, 16));
            QCOMPARE(decoded.at(0).name, want[1]);
            QCOMPARE(decoded.at(0).size, quint32(source.size()));
            QCOMPARE(decoded.at(0).length, quint32(source.size()) + 68u);
            QVERIFY(decoded.at(0).content == source);
            QCOMPARE(bytes.mid(0, 4).toHex(), QByteArray("00000000"));
            QCOMPARE(bytes.mid(8, 4).toHex() + bytes.mid(16, 4).toHex(), QByteArray("0000000000000000"));
        }
        worker.StopThread();
    }

    // The jobs behind a failed connect stay queued until StopThread drops them.
    void connectFailureKeepsQueue()
    {
        QVERIFY(writeFile(path("a"), content(1000, 'a')));
        QVERIFY(writeFile(path("b"), content(2000, 'b')));
        QVERIFY(writeFile(path("c"), content(10, 'c')));
        FakeNode fake(FakeNode::address(kBlock, 3));

        FileTcpThread worker;
        FinishLog finish(&worker);
        worker.addFile(FileTcpJob::make(0x6804, path("a")));
        worker.addFile(FileTcpJob::make(0x6802, path("b")));
        worker.addFile(FileTcpJob::make(0x6804, path("c")));
        worker.setFinishWhenEmpty(1);
        worker.StartThread(fake.ip(), kPort);
        QVERIFY(waitEnded(worker, 3000));
        QCOMPARE(finish.text(), QString("F"));

        // The node comes up: a second start sends what stayed, in order.
        QVERIFY(fake.listenTcp(kPort));
        worker.StartThread();
        QVERIFY(waitEnded(worker, 5000));
        QCOMPARE(finish.text(), QString("FTTF"));
        QVERIFY(fake.waitTcpClosed(kPort, 2));
        const QList<FakeTcpConnection> conns = fake.tcpConnections(kPort);
        QCOMPARE(conns.size(), 2);
        QCOMPARE(FakeNode::decodeFiles(conns.at(0).bytes).value(0).content, content(2000, 'b'));
        QCOMPARE(FakeNode::decodeFiles(conns.at(1).bytes).value(0).content, content(10, 'c'));

        // StopThread empties the queue.
        worker.addFile(FileTcpJob::make(0x6804, path("a")));
        worker.StopThread();
        worker.StartThread();
        QVERIFY(waitEnded(worker, 3000));
        QCOMPARE(finish.text(), QString("FTTFF"));
        QCOMPARE(fake.tcpConnections(kPort).size(), 2);
    }

    // Without finish-when-empty the worker idles and takes jobs added while it runs.
    void idleWorkerTakesLateJobs()
    {
        QVERIFY(writeFile(path("late"), content(5000, 'l')));
        FakeNode fake(FakeNode::address(kBlock, 4));
        QVERIFY(fake.listenTcp(kPort));
        FileTcpThread worker;
        FinishLog finish(&worker);
        worker.StartThread(fake.ip(), kPort);
        QTest::qWait(50);
        QVERIFY(worker.isRunning());
        worker.addFile(FileTcpJob::make(0x6802, path("late")));
        QTRY_COMPARE_WITH_TIMEOUT(finish.text(), QString("T"), kHangGuardMs);
        QVERIFY(worker.isRunning());
        QVERIFY(fake.waitTcpClosed(kPort, 1));
        QCOMPARE(FakeNode::decodeFiles(fake.tcpConnections(kPort).value(0).bytes).value(0).name,
                 QString("osd.bmp"));

        // Timed beside a sleeping thread of the same run: load delays both alike.
        const BesideSleep stop = timeBesideSleep(500, [&] { worker.StopThread(); });
        QVERIFY2(stop.within(), stop.text().constData());
        QVERIFY(worker.isFinished());
        QCoreApplication::processEvents();
        QCOMPARE(finish.text(), QString("T")); // no final finish without finish-when-empty
    }

    void stopNeverStarted()
    {
        FileTcpThread worker;
        worker.addFile(FileTcpJob::make(0x6804, path("a")));
        // No thread to wait for: a stop that waits for one would take its whole timeout
        // (timed beside a sleeping thread of the same run, which load delays alike).
        const BesideSleep stop = timeBesideSleep(1000, [&] { worker.StopThread(); });
        QVERIFY2(stop.within(), stop.text().constData());
        QVERIFY(!worker.isRunning());
    }

    // A node that stops reading, or resets the connection, part way through a file: the
    // file fails in bounded time instead of holding the worker.
    void nodeBreaksMidFile_data()
    {
        QTest::addColumn<int>("cut");
        QTest::newRow("stops reading") << int(FakeNode::TcpCut::StopReading);
        QTest::newRow("resets") << int(FakeNode::TcpCut::Reset);
    }
    void nodeBreaksMidFile()
    {
        QFETCH(int, cut);
        const QString big = path("big");
        QVERIFY(writeLargeFile(big, 'x'));
        FakeNode fake(FakeNode::address(kBlock, 5));
        QVERIFY(fake.listenTcp(kPort));
        fake.setTcpCut(kPort, FakeNode::TcpCut(cut), 100000);

        FileTcpThread worker;
        FinishLog finish(&worker);
        StallWatch stall;
        QElapsedTimer clock;
        clock.start();
        startOnePicture(worker, big, fake.ip());
        // A node that stops reading ends the file after 6-10 s on an idle machine (sends
        // time out after 3 s each, the system buffers taking a little between them); a send
        // without its time-out never ends. Waited for with the hang guard, bounded between.
        QVERIFY(waitEnded(worker, kHangGuardMs));
        const qint64 took = clock.elapsed();
        stall.stop();
        QVERIFY2(took < 20000 + stall.stalledMs(), QByteArray::number(took) + stall.text());
        QCOMPARE(finish.text(), QString("FF"));
        const QList<FakeTcpConnection> conns = fake.tcpConnections(kPort);
        QCOMPARE(conns.size(), 1);
        QCOMPARE(conns.at(0).bytes.size(), 100000);
        QCOMPARE(conns.at(0).bytes.mid(4, 4).toHex(), QByteArray("04680000"));
        QCOMPARE(conns.at(0).bytes.mid(84, 4).toHex(), QByteArray("00008001")); // 24 MiB
        QVERIFY(conns.at(0).bytes.mid(88) == content(1 << 20, 'x').left(100000 - 88));
        QFile::remove(big);
    }

    // StopThread ends a worker stuck on a node that stopped reading, within bounded time.
    void stopWhileStalled()
    {
        const QString big = path("stall");
        QVERIFY(writeLargeFile(big, 's'));
        FakeNode fake(FakeNode::address(kBlock, 6));
        QVERIFY(fake.listenTcp(kPort));
        fake.setTcpCut(kPort, FakeNode::TcpCut::StopReading, 0);
        FileTcpThread worker;
        startOnePicture(worker, big, fake.ip());
        QTRY_COMPARE_WITH_TIMEOUT(fake.tcpConnections(kPort).size(), 1, kHangGuardMs);
        // Timed beside a sleeping thread of the same run: load delays both alike.
        const BesideSleep stop = timeBesideSleep(4500, [&] { worker.StopThread(); });
        QVERIFY2(stop.within(), stop.text().constData());
        QVERIFY(worker.isFinished());
        QFile::remove(big);
    }

    // A file whose size would wrap the 32-bit length word is refused, not sent with a
    // corrupt header.
    void oversizedFileRefused()
    {
        const QString huge = path("huge");
        {
            QFile f(huge);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (!f.resize(qint64(0xFFFFFFFFll - 67)))
                QSKIP("no sparse file of 4 GiB here");
        }
        FakeNode fake(FakeNode::address(kBlock, 7));
        QVERIFY(fake.listenTcp(kPort));
        LogCapture log;
        FileTcpThread worker;
        FinishLog finish(&worker);
        startOnePicture(worker, huge, fake.ip());
        QVERIFY(waitEnded(worker, 3000));
        QFile::remove(huge);
        QCOMPARE(finish.text(), QString("FF"));
        QVERIFY(log.contains("file too large"));
        QVERIFY(fake.waitTcpClosed(kPort, 1));
        QCOMPARE(fake.tcpConnections(kPort).value(0).bytes.size(), 0);
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestFileTcpThread, QCoreApplication)

#include "tst_filetcpthread.moc"
