// Encoders that misbehave on TCP 9705, against the whole stream path (receiver, ring,
// decode thread, registry): a codec byte that wanders between values meaning H.264, and a
// peer that floods empty pictures, whose drop lines must not flood the log.
#include "preview/packetring.h"
#include "preview/videoclientbase.h"
#include "preview/videoclientmanager.h"

#include "fakeencoder.h"
#include "hangguard.h"
#include "logcapture.h"
#include "netns.h"
#include "smallclip.h"
#include "streamsink.h"
#include "threadcount.h"
#include "viewenv.h"

#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

class TestHostilePeers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_env.reset(new ViewEnv);
        QVERIFY(m_env->isValid());
        QCOMPARE(SmallClip::h264().md5s.size(), 20);
    }
    void cleanup()
    {
        QTRY_COMPARE_WITH_TIMEOUT(VideoClientManager::instance()->streamCount(), 0, kHangGuardMs);
        VideoClientManager::instance()->checkTimer()->stop();
        // The stream threads the row started end within it: one still running would log,
        // or read settings, after the row.
        QTRY_COMPARE_WITH_TIMEOUT(liveClientThreads(), 0, kHangGuardMs);
    }

    // Every codec byte but 1 means H.264: a valid H.264 stream whose byte alternates
    // between 0 and another such value decodes whole on one decoder.
    void codecByteOtherThanOneIsH264_data()
    {
        QTest::addColumn<int>("other");
        QTest::newRow("0 and 2") << 2;
        QTest::newRow("0 and 255") << 255;
    }
    void codecByteOtherThanOneIsH264()
    {
        QFETCH(int, other);
        const SmallClip &clip = SmallClip::h264();
        FakeEncoder encoder(QStringLiteral("127.0.0.41"));
        QVERIFY(encoder.listen());
        QList<FakeEncoderPicture> pictures = FakeEncoder::pictures(clip.packets, 0, 25, 320, 180);
        for (int i = 1; i < pictures.size(); i += 2)
            pictures[i].codec = quint8(other);
        encoder.setPlaylist(pictures);
        encoder.setPaced(true);
        // Paced pictures would fill the client's ring while its decoder is still opening
        // on a loaded machine (a full ring drops packets, as designed): the stream starts
        // once the decoder is open.
        encoder.setHeld(true);
        StreamSink sink;
        // The third stream starts with the H.264 decoder.
        SinkRegistration reg(&sink, QStringLiteral("codecbyte"), 1, 2, false, encoder.ip());
        VideoClientBase *client = VideoClientManager::instance()->client(reg.key());
        QVERIFY(client);
        // The encoder waits while the ring is half full (a loaded machine may hold the
        // decoder back for seconds), and stops before the registration ends the client.
        auto stopEncoder = qScopeGuard([&encoder] { encoder.stopListening(); });
        encoder.setGate([client] { return client->ring()->filledCount() < qMax(1, client->ring()->slotCount() / 2); });
        QTRY_VERIFY_WITH_TIMEOUT(client->decoderOpens() >= 1, 60000);
        encoder.setHeld(false);
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), clip.md5s.size(), 60000);
        QCOMPARE(client->droppedPackets(), 0);
        QCOMPARE(sink.md5s(), clip.md5s);
        QCOMPARE(client->decoderOpens(), 1);
        QCOMPARE(client->currentCodecType(), 0);
        QCOMPARE(client->streamInfo()->codecType.load(), 0);
    }

    // A peer that sends header after header with an empty body, as fast as the socket
    // takes them: each is dropped, but the log gets the first line and then about one
    // summary a second, whose counts show the flood.
    void emptyPictureFloodRateLimited()
    {
        FakeEncoder encoder(QStringLiteral("127.0.0.42"));
        QVERIFY(encoder.listen());
        FakeEncoderPicture empty;
        empty.frameType = 0;
        empty.width = 320;
        empty.height = 180;
        encoder.setPlaylist({empty});
        encoder.setRepeat(true);
        encoder.setPaced(false);
        LogCapture log;
        StreamSink sink;
        SinkRegistration reg(&sink, QStringLiteral("emptyflood"), 1, 2, false, encoder.ip());
        VideoClientBase *client = VideoClientManager::instance()->client(reg.key());
        QVERIFY(client);
        QTRY_VERIFY_WITH_TIMEOUT(client->droppedPackets() > 1000, 20000);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(3500); // the flood's length is what is measured here
        const int drops = client->droppedPackets();
        QPointer<VideoClientBase> alive(client);
        reg.unregister(); // the client's last summary is written as its decode thread ends
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 10000);
        const qint64 seconds = (clock.elapsed() + 999) / 1000 + 1;
        const QStringList lines = log.lines();
        const QString first = QStringLiteral("frameBuff is empty ,len:0,BUFF_PACKET_SIZE:204800\n");
        const QStringList flood = lines.filter(QStringLiteral("frameBuff is empty"));
        QVERIFY2(!flood.isEmpty() && flood.first() == first, qPrintable(flood.value(0)));
        const QRegularExpression summary(
            QStringLiteral("^frameBuff is empty ,len:0,BUFF_PACKET_SIZE:204800 \\((\\d+) more since the last such line\\)\\n$"));
        int summaries = 0;
        qint64 counted = 0;
        for (const QString &line : flood) {
            const QRegularExpressionMatch m = summary.match(line);
            if (m.hasMatch()) {
                ++summaries;
                counted += m.captured(1).toLongLong();
            }
        }
        QVERIFY2(flood.size() <= seconds + 3, qPrintable(QString::number(flood.size())));
        QCOMPARE(summaries, flood.size() - 1);
        QVERIFY2(lines.size() < 100, qPrintable(QString::number(lines.size())));
        QVERIFY(summaries >= 2);
        // Every drop is in the first line or a summary, the last written as the client ended.
        QVERIFY2(counted + 1 >= drops, qPrintable(QStringLiteral("%1 < %2").arg(counted + 1).arg(drops)));
        QCOMPARE(sink.count(), 0);
    }

private:
    std::unique_ptr<ViewEnv> m_env;
};

VELSTRO_ISOLATED_TEST_MAIN(TestHostilePeers, QCoreApplication)
#include "tst_hostilepeers.moc"
