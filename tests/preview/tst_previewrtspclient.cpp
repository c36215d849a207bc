// The camera stream reader against a fake RTSP camera (RTSP over TCP, RTP over UDP, each
// on its own loopback address) and the ffmpeg program as a one-player RTMP server: the
// open options and filter choice, whole clips through the stream registry decoded as the
// reference decoder does, credentials that need encoding, audio that never reaches the
// client, the key-packet gate after pausing and after a dropped session, a slow camera
// that keeps its one session, the retry cadence (also at real timing), stops inside
// opens that never end, addresses of protocols that are not network ones, masked
// passwords in the log and a filter that cannot start.
#include "preview/previewrtspclient.h"
#include "preview/videoclientbase.h"
#include "preview/videoclientmanager.h"

#include "besidesleep.h"
#include "fakertspserver.h"
#include "hangguard.h"
#include "logcapture.h"
#include "netns.h"
#include "packetrecorder.h"
#include "refdecode.h"
#include "rtmpserverprocess.h"
#include "smallclip.h"
#include "stallwatch.h"
#include "streamgen.h"
#include "streamsink.h"
#include "threadcount.h"
#include "viewenv.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr int kSourceCamera = 5;

using Clip = SmallClip;
constexpr auto h264 = &SmallClip::h264;
constexpr auto hevc = &SmallClip::hevc;

bool isKey(const QByteArray &packet, AVCodecID codec)
{
    const QList<int> types = StreamGen::nalTypes(packet, codec);
    if (codec == AV_CODEC_ID_HEVC)
        return types.contains(19) || types.contains(20);
    return types.contains(5);
}

// A reader wired to a recorder; stopped and waited for however the test ends.
struct Reader
{
    PacketRecorder recorder;
    PreviewRtspClient client;

    explicit Reader(const QString &url)
        : client(url, 0)
    {
        client.attach(&recorder, &PacketRecorder::callback, nullptr, 0);
    }
    void start() { client.startReceiver(); }
};

// Restores the reader's pauses and filter however a test ends.
struct SeamReset
{
    ~SeamReset()
    {
        PreviewRtspClient::setTiming({});
        PreviewRtspClient::setFilterInit(nullptr);
    }
};

QList<qint64> gaps(const QList<qint64> &times)
{
    QList<qint64> out;
    for (int i = 1; i < times.size(); ++i)
        out.append(times.at(i) - times.at(i - 1));
    return out;
}

template<typename T>
QString listText(const QList<T> &values)
{
    QStringList parts;
    for (T v : values)
        parts.append(QString::number(v));
    return parts.join(QLatin1Char(' '));
}

// Tries a failed open again after 20 ms.
void useShortPauses()
{
    PreviewRtspClient::Timing timing;
    timing.shortPauseMs = 20;
    PreviewRtspClient::setTiming(timing);
}

int refuseInit(AVBSFContext *)
{
    return AVERROR(EINVAL);
}

} // namespace

class TestPreviewRtspClient : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_env.reset(new ViewEnv);
        QVERIFY(m_env->isValid());
        QCOMPARE(h264().md5s.size(), 20);
        QCOMPARE(hevc().md5s.size(), 20);
        QVERIFY(m_dir.isValid());
        m_flv = m_dir.filePath(QStringLiteral("clip.flv"));
        QString error;
        QVERIFY2(RtmpServerProcess::writeFlv(h264().packets, 25, m_flv, &error), qPrintable(error));
        m_slowFlv = m_dir.filePath(QStringLiteral("clip10.flv"));
        QVERIFY2(RtmpServerProcess::writeFlv(h264().packets, 10, m_slowFlv, &error), qPrintable(error));
    }
    void cleanup()
    {
        // The seams are reset only once no receiver of this test is left to read them.
        QTRY_COMPARE(VideoClientManager::instance()->streamCount(), 0);
        QTRY_COMPARE(liveClientThreads(), 0);
        PreviewRtspClient::setTiming({});
        PreviewRtspClient::setFilterInit(nullptr);
        VideoClientManager::instance()->checkTimer()->stop();
    }

    void openOptions_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("rtmp");
        QTest::newRow("RTMP upper case") << "RTMP://127.0.0.62:19350/live/s" << true;
        QTest::newRow("rtmp lower case") << "rtmp://127.0.0.62:19350/live/s" << true;
        QTest::newRow("rtsp") << "rtsp://127.0.0.61:18554/live" << false;
        QTest::newRow("http") << "http://127.0.0.61/live" << false;
        QTest::newRow("rtmps") << "rtmps://127.0.0.62/live/s" << false;
    }
    void openOptions()
    {
        QFETCH(QString, url);
        QFETCH(bool, rtmp);
        const QByteArray whitelist = "rtsp,rtsps,rtmp,rtmps,rtp,srtp,udp,tcp,tls,http,https";
        const PreviewRtspClient::Options rtmpOptions{{"protocol_whitelist", whitelist},
                                                     {"stimeout", "500000"},
                                                     {"listen_timeout", "500000"},
                                                     {"analyzeduration", "100000"},
                                                     {"probesize", "102400"},
                                                     {"rtmp_transport", "tcp"}};
        const PreviewRtspClient::Options rtspOptions{{"protocol_whitelist", whitelist},
                                                     {"stimeout", "200000"},
                                                     {"timeout", "3000000"},
                                                     {"analyzeduration", "100000"},
                                                     {"probesize", "102400"},
                                                     {"rtsp_transport", "udp"}};
        PreviewRtspClient client(url, 0);
        QCOMPARE(client.isRtmp(), rtmp);
        QCOMPARE(PreviewRtspClient::openOptions(client.isRtmp()), rtmp ? rtmpOptions : rtspOptions);
    }

    void filterChoice_data()
    {
        QTest::addColumn<bool>("rtmp");
        QTest::addColumn<int>("codec");
        QTest::addColumn<QString>("filter");
        QTest::newRow("rtmp h264") << true << int(AV_CODEC_ID_H264) << "h264_mp4toannexb";
        QTest::newRow("rtmp hevc") << true << int(AV_CODEC_ID_HEVC) << "hevc_mp4toannexb";
        QTest::newRow("rtmp other") << true << int(AV_CODEC_ID_MPEG4) << QString();
        QTest::newRow("rtsp h264") << false << int(AV_CODEC_ID_H264) << QString();
        QTest::newRow("rtsp hevc") << false << int(AV_CODEC_ID_HEVC) << QString();
    }
    void filterChoice()
    {
        QFETCH(bool, rtmp);
        QFETCH(int, codec);
        QFETCH(QString, filter);
        const char *name = PreviewRtspClient::filterName(rtmp, codec);
        QCOMPARE(QString::fromLatin1(name), filter);
        if (name)
            QVERIFY(av_bsf_get_by_name(name)); // a filter this FFmpeg has
    }

    void retryPause_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("pauseMs");
        QTest::newRow("first") << 1 << 100;
        QTest::newRow("tenth") << 10 << 100;
        QTest::newRow("eleventh") << 11 << 2000;
        QTest::newRow("hundredth") << 100 << 2000;
    }
    void retryPause()
    {
        QFETCH(int, failures);
        QFETCH(int, pauseMs);
        QCOMPARE(PreviewRtspClient::retryPauseMs(failures), pauseMs);
    }

    // Through the registry: the camera row's address with credentials the camera checks
    // (one needs encoding to reach it at all); the pictures come out as the reference
    // decoder gives them, whole, in order from key pictures.
    void rtspDecodesClip_data()
    {
        QTest::addColumn<bool>("useHevc");
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("h264") << false << QByteArray("p:ss");
        QTest::newRow("hevc") << true << QByteArray("p:ss");
        QTest::newRow("h264, slash in password") << false << QByteArray("p/ss");
    }
    void rtspDecodesClip()
    {
        QFETCH(bool, useHevc);
        QFETCH(QByteArray, password);
        const Clip &clip = useHevc ? hevc() : h264();
        FakeRtspServer camera(QStringLiteral("127.0.0.61"), 18554);
        camera.setClip(clip.packets, clip.codecId, 25);
        camera.setCredentials("cam", password);
        QVERIFY(camera.listen());
        const QString url = QStringLiteral("rtsp://cam:%1@127.0.0.61:18554/live").arg(QString::fromLatin1(password));
        StreamSink sink;
        SinkRegistration reg(&sink, QStringLiteral("camera1"), kSourceCamera, 0, false, QStringLiteral("127.0.0.61"),
                             url);
        VideoClientBase *client = VideoClientManager::instance()->client(reg.key());
        QVERIFY(client);
        QVERIFY(qobject_cast<PreviewRtspClient *>(client->receiver()));
        // The camera loops the clip. A decode thread held off the processor lets the ring
        // fill; the client then drops and goes on at the next key picture, so the pictures
        // are checked as runs from key pictures, until each of the clip's has been seen.
        const auto seenAll = [&sink, &clip] {
            const QByteArrayList got = sink.md5s();
            for (const QByteArray &md5 : clip.md5s)
                if (!got.contains(md5))
                    return false;
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(seenAll(), 30000);
        const QByteArrayList got = sink.md5s();
        QCOMPARE(got.first(), clip.md5s.first());
        int breaks = 0;
        const QString error = clip.runsError(got, &breaks);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        if (breaks > 0)
            QVERIFY(client->droppedPackets() > 0); // no picture vanishes unannounced
        QCOMPARE(client->reportedCodecType(), useHevc ? 1 : 0);
        QVERIFY(camera.unauthorized() >= 1);  // asked for the credentials
        QCOMPARE(camera.sessionsPlayed(), 1); // and got them right the first time
    }

    // Video and audio tracks: both are set up, only video packets are forwarded, the
    // first of them a key packet.
    void audioNeverForwarded()
    {
        FakeRtspServer camera(QStringLiteral("127.0.0.63"), 18554);
        camera.setClip(h264().packets, AV_CODEC_ID_H264, 25);
        camera.setAudio(true);
        QVERIFY(camera.listen());
        Reader reader(QStringLiteral("rtsp://127.0.0.63:18554/live"));
        reader.start();
        QTRY_VERIFY_WITH_TIMEOUT(reader.recorder.count() >= 25, 20000);
        QVERIFY(camera.audioPacketsSent() >= 25);
        QCOMPARE(camera.requests().filter(QStringLiteral("SETUP ")).size(), 2);
        const QByteArrayList packets = reader.recorder.bodies();
        QVERIFY(isKey(packets.first(), AV_CODEC_ID_H264));
        for (const QByteArray &packet : packets) {
            QVERIFY(packet.startsWith(QByteArray("\0\0\0\1", 4)) || packet.startsWith(QByteArray("\0\0\1", 3)));
            QVERIFY(!StreamGen::nalTypes(packet, AV_CODEC_ID_H264).isEmpty());
        }
        QVERIFY(!reader.recorder.codecs().contains(1));
        QVERIFY(!reader.recorder.events().contains(3));
    }

    // Paused: the session stays up and nothing is passed on; after resuming, the first
    // packet passed on is a key packet.
    void pausedDropsUntilKey()
    {
        FakeRtspServer camera(QStringLiteral("127.0.0.64"), 18554);
        camera.setClip(h264().packets, AV_CODEC_ID_H264, 25);
        QVERIFY(camera.listen());
        Reader reader(QStringLiteral("rtsp://127.0.0.64:18554/live"));
        reader.client.setPaused(true);
        reader.start();
        QVERIFY(camera.waitVideoPacketsSent(25, 15000));
        QCOMPARE(reader.recorder.count(), 0);
        // Resumed somewhere inside a group of pictures.
        QVERIFY(camera.waitVideoPacketsSent(33, 15000));
        reader.client.setPaused(false);
        QTRY_VERIFY_WITH_TIMEOUT(reader.recorder.count() >= 12, 15000);
        const QByteArrayList packets = reader.recorder.bodies();
        QVERIFY(isKey(packets.first(), AV_CODEC_ID_H264));
        QVERIFY(!isKey(packets.at(1), AV_CODEC_ID_H264));
        QCOMPARE(camera.connections(), 1);
    }

    // The camera drops the session inside a group of pictures: the reader opens again at
    // once, and the first packet of the new session is a key packet.
    void sessionDroppedMidStream()
    {
        FakeRtspServer camera(QStringLiteral("127.0.0.65"), 18554);
        camera.setClip(hevc().packets, AV_CODEC_ID_HEVC, 25);
        camera.setCloseAfter(7);
        QVERIFY(camera.listen());
        Reader reader(QStringLiteral("rtsp://127.0.0.65:18554/live"));
        StallWatch stall;
        reader.start();
        QVERIFY(camera.waitConnections(2, 10000));
        stall.stop();
        const QList<qint64> at = camera.acceptTimesMs();
        // 7 pictures at 25 a second, then no pause before the next open; a drop seen only at
        // the 3-s socket time-out passes the bound, load's late stamps do not.
        QVERIFY2(at.at(1) - at.at(0) < 2500 + stall.stalledMs(), listText(gaps(at)).toUtf8() + stall.text());
        QTRY_VERIFY_WITH_TIMEOUT(reader.recorder.count() >= 18, 15000);
        QList<int> keys;
        const QByteArrayList packets = reader.recorder.bodies();
        for (int i = 0; i < packets.size(); ++i) {
            if (isKey(packets.at(i), AV_CODEC_ID_HEVC))
                keys.append(i);
        }
        // The first session passes 6 or 7 pictures (the parser may still hold the last
        // one when the session ends); the second starts at its key picture.
        QVERIFY2(keys.size() >= 2 && keys.at(0) == 0 && (keys.at(1) == 6 || keys.at(1) == 7),
                 qPrintable(listText(keys)));
        QVERIFY(!reader.recorder.codecs().contains(0));
    }

    // A camera sending two pictures a second whose key pictures run on whatever its
    // sessions do: one session carries it for 20 s and every picture is shown. A read
    // time-out shorter than the gap between its pictures would end the session at each
    // gap, and each new session would wait for the camera's next key picture.
    void slowCameraKeepsSession()
    {
        const Clip &clip = h264();
        FakeRtspServer camera(QStringLiteral("127.0.0.73"), 18554);
        camera.setClip(clip.packets, clip.codecId, 2);
        camera.setContinuous(true);
        QVERIFY(camera.listen());
        StreamSink sink;
        SinkRegistration reg(&sink, QStringLiteral("slowcam"), kSourceCamera, 0, false, QStringLiteral("127.0.0.73"),
                             QStringLiteral("rtsp://127.0.0.73:18554/live"));
        QVERIFY(camera.waitVideoPacketsSent(40, 40000));
        // The parser keeps the last picture sent until the next one begins.
        QTRY_VERIFY_WITH_TIMEOUT(sink.count() >= 38, 10000);
        QCOMPARE(camera.sessionsPlayed(), 1);
        QCOMPARE(camera.connections(), 1);
        const QByteArrayList shown = sink.md5s();
        QCOMPARE(shown, (clip.md5s + clip.md5s + clip.md5s).mid(0, shown.size()));
    }

    // A camera that refuses: ten tries a short pause apart, then the long pause; when it
    // comes back the first packet is a key packet; when it fails again, the count starts
    // again.
    void refusingCameraRetried()
    {
        SeamReset reset;
        PreviewRtspClient::Timing timing;
        // The long pause far from the short one, so a late accept stamp is never taken for
        // the wrong pause. Each accept is stamped before the close, so before the pause:
        // a gap is never shorter than its pause.
        timing.shortPauseMs = 30;
        timing.longPauseMs = 2500;
        timing.checkStepMs = 10;
        PreviewRtspClient::setTiming(timing);
        FakeRtspServer camera(QStringLiteral("127.0.0.66"), 18554);
        camera.setClip(h264().packets, AV_CODEC_ID_H264, 25);
        camera.setMode(FakeRtspServer::CloseAtOnce);
        QVERIFY(camera.listen());
        Reader reader(QStringLiteral("rtsp://127.0.0.66:18554/live"));
        StallWatch stall;
        reader.start();
        QVERIFY(camera.waitConnections(13, 30000));
        stall.stop();
        QList<qint64> between = gaps(camera.acceptTimesMs()).mid(0, 12);
        for (int i = 0; i < 10; ++i)
            QVERIFY2(between.at(i) < 1200 + stall.stalledMs(), listText(between).toUtf8() + stall.text());
        for (int i = 10; i < 12; ++i)
            QVERIFY2(between.at(i) >= 2450 && between.at(i) < 4500 + stall.stalledMs(),
                     listText(between).toUtf8() + stall.text());

        camera.setMode(FakeRtspServer::Serve);
        QTRY_VERIFY_WITH_TIMEOUT(reader.recorder.count() >= 3, 15000);
        QVERIFY(isKey(reader.recorder.bodies().first(), AV_CODEC_ID_H264));

        // Fails again: short pauses first, the count having started again.
        camera.setMode(FakeRtspServer::CloseAtOnce);
        camera.stopListening();
        QVERIFY(camera.listen());
        const int before = camera.connections();
        StallWatch again;
        QVERIFY(camera.waitConnections(before + 5, 20000));
        again.stop();
        between = gaps(camera.acceptTimesMs().mid(before, 5));
        for (qint64 gap : between)
            QVERIFY2(gap < 1200 + again.stalledMs(), listText(between).toUtf8() + again.text());
    }

    // The same cadence at the real pauses: 100 ms ten times, then 2 s.
    void retryCadenceRealTiming()
    {
        FakeRtspServer camera(QStringLiteral("127.0.0.67"), 18554);
        camera.setMode(FakeRtspServer::CloseAtOnce);
        QVERIFY(camera.listen());
        Reader reader(QStringLiteral("rtsp://127.0.0.67:18554/live"));
        StallWatch stall;
        reader.start();
        QVERIFY(camera.waitConnections(13, 20000));
        stall.stop();
        const QList<qint64> between = gaps(camera.acceptTimesMs()).mid(0, 12);
        // A gap is never shorter than its pause (each accept is stamped before the close);
        // a short try that took the long pause passes 1500, a long pause doubled 3600.
        for (int i = 0; i < 10; ++i)
            QVERIFY2(between.at(i) >= 90 && between.at(i) < 1500 + stall.stalledMs(),
                     listText(between).toUtf8() + stall.text());
        for (int i = 10; i < 12; ++i)
            QVERIFY2(between.at(i) >= 1950 && between.at(i) < 3600 + stall.stalledMs(),
                     listText(between).toUtf8() + stall.text());
    }

    // An open that the server never answers: the RTSP socket time-out (3 s) ends it anyway,
    // an RTMP open would wait for ever. Stop ends the thread through the interrupt
    // callback, well inside that time-out: within 1.5 s (about 0.1 s on an idle machine;
    // the reader's thread may wait its turn for the processor on a loaded one).
    void stopDuringSilentOpen_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("rtmp") << "rtmp://127.0.0.68:19350/live/s";
        QTest::newRow("rtsp") << "rtsp://127.0.0.68:18554/live";
    }
    void stopDuringSilentOpen()
    {
        QFETCH(QString, url);
        FakeRtspServer silent(QStringLiteral("127.0.0.68"), quint16(QUrl(url).port()));
        silent.setMode(FakeRtspServer::Silent);
        QVERIFY(silent.listen());
        Reader reader(url);
        reader.start();
        QVERIFY(silent.waitConnections(1, kHangGuardMs));
        QTest::qWait(300); // well inside the open
        QVERIFY(reader.client.isRunning());
        // Timed beside a sleeping thread of the same run (load delays both alike); the
        // wait for the thread itself is only a hang guard.
        bool ended = false;
        const BesideSleep stop = timeBesideSleep(1500, [&] {
            reader.client.stop();
            ended = reader.client.wait(kHangGuardMs);
        });
        QVERIFY(ended);
        QVERIFY2(stop.within(), stop.text().constData());
        QCOMPARE(reader.recorder.count(), 0);
        QVERIFY(!reader.client.isReceiving());
    }

    // No callback once stop has returned.
    void stopWhileStreaming()
    {
        FakeRtspServer camera(QStringLiteral("127.0.0.69"), 18554);
        camera.setClip(h264().packets, AV_CODEC_ID_H264, 25);
        QVERIFY(camera.listen());
        Reader reader(QStringLiteral("rtsp://127.0.0.69:18554/live"));
        reader.start();
        QTRY_VERIFY_WITH_TIMEOUT(reader.recorder.count() >= 10, 15000);
        reader.client.stop();
        const int atStop = reader.recorder.count();
        QVERIFY(reader.client.wait(kHangGuardMs));
        QCOMPARE(reader.recorder.count(), atStop);
    }

    // Addresses of protocols that are not network ones are never opened, though the file
    // is a valid clip: each try fails like a camera that is off.
    void localProtocolsRefused_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("file") << "file:";
        QTest::newRow("concat") << "concat:";
        QTest::newRow("plain path") << "";
    }
    void localProtocolsRefused()
    {
        QFETCH(QString, prefix);
        SeamReset reset;
        useShortPauses();
        const QString url = prefix + m_flv;
        {
            // The clip itself opens when nothing stands in the way.
            AVFormatContext *input = nullptr;
            QVERIFY(avformat_open_input(&input, m_flv.toUtf8().constData(), nullptr, nullptr) == 0);
            avformat_close_input(&input);
        }
        LogCapture log;
        Reader reader(url);
        reader.start();
        const QString line = QStringLiteral("avformat_open_input error: ") + url;
        QTRY_VERIFY_WITH_TIMEOUT(log.count(line) >= 3, 10000);
        QCOMPARE(reader.recorder.count(), 0);
    }

    // A stream without a video track fails the open and is tried again.
    void noVideoTrack()
    {
        SeamReset reset;
        useShortPauses();
        FakeRtspServer camera(QStringLiteral("127.0.0.70"), 18554);
        camera.setVideo(false);
        camera.setAudio(true);
        QVERIFY(camera.listen());
        Reader reader(QStringLiteral("rtsp://127.0.0.70:18554/live"));
        reader.start();
        QVERIFY(camera.waitConnections(3, 15000));
        QVERIFY(camera.requests().contains(QStringLiteral("PLAY rtsp://127.0.0.70:18554/live/")));
        QCOMPARE(reader.recorder.count(), 0);
    }

    // The log names the address without its credentials.
    void credentialsMaskedInLog()
    {
        SeamReset reset;
        useShortPauses();
        LogCapture log;
        {
            Reader reader(QStringLiteral("rtsp://admin:s3cr%t@127.0.0.72:18554/live")); // nothing listens
            reader.start();
            QTRY_VERIFY_WITH_TIMEOUT(
                log.contains(QStringLiteral("avformat_open_input error: rtsp://***@127.0.0.72:18554/live")), 10000);
        }
        QVERIFY(log.contains(QStringLiteral("PreviewRtspClient::~PreviewRtspClient end rtsp://***@127.0.0.72:18554/live")));
        for (const QString &line : log.lines()) {
            QVERIFY2(!line.contains(QLatin1String("s3cr")), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("admin")), qPrintable(line));
        }
    }

    // RTMP packets are turned into byte-stream form: the first one forwarded starts with
    // a four-byte start code and carries the parameter sets; the pictures decode as the
    // reference decoder gives them.
    void rtmpAnnexB()
    {
        RtmpServerProcess server(QStringLiteral("127.0.0.62"), 19350);
        QVERIFY(server.start(m_flv));
        QVERIFY(server.waitListening());
        Reader reader(server.url());
        reader.start();
        QTRY_VERIFY_WITH_TIMEOUT(reader.recorder.count() >= 20, 20000);
        const QByteArrayList packets = reader.recorder.bodies();
        QVERIFY(packets.first().startsWith(QByteArray("\0\0\0\1", 4)));
        const QList<int> types = StreamGen::nalTypes(packets.first(), AV_CODEC_ID_H264);
        QVERIFY2(types.contains(7) && types.contains(8) && types.contains(5), qPrintable(listText(types)));
        QList<QByteArray> first20 = packets.mid(0, 20);
        QByteArrayList md5s;
        for (const RefDecode::Picture &p : RefDecode::decodePackets(AV_CODEC_ID_H264, first20))
            md5s.append(p.md5);
        QCOMPARE(md5s, h264().md5s);
        reader.client.stop();
        QVERIFY(reader.client.wait(kHangGuardMs));
    }

    // A decode thread starved by a loaded machine lets the ring drop a packet, as it must
    // (the receiver never waits for the decoder), and the pictures after it differ. The
    // clip comes at 10 pictures a second, so only a decode thread starved for a whole
    // second fills the 10 slots; such a run may be repeated on a fresh stream. A wrong
    // decode path differs every time.
    void rtmpThroughRegistry()
    {
        // The server process streams at its own pace: on a loaded machine the client's ring
        // (10 slots) can fill while the decoder is still opening, and the packets that do
        // not fit are dropped and counted, as designed. Pictures are compared in a run
        // without drops; a run with counted drops is made again, once it has shown that
        // the stream goes on after the drop.
        for (int attempt = 0; attempt < 5; ++attempt) {
            RtmpServerProcess server(QStringLiteral("127.0.0.62"), 19350);
            QVERIFY(server.start(m_slowFlv));
            QVERIFY(server.waitListening());
            StreamSink sink;
            SinkRegistration reg(&sink, QStringLiteral("rtmpcam"), kSourceCamera, 0, false,
                                 QStringLiteral("127.0.0.62"), server.url());
            VideoClientBase *client = VideoClientManager::instance()->client(reg.key());
            QVERIFY(client);
            QTRY_VERIFY_WITH_TIMEOUT(sink.count() >= 20 || client->droppedPackets() > 0, 60000);
            const int dropped = client->droppedPackets();
            if (dropped == 0) {
                QCOMPARE(sink.md5s().mid(0, 20), h264().md5s);
                return;
            }
            // A run with counted drops: the ring waits for the next key picture after a
            // drop (one every 10, the clip loops), so pictures keep coming, and what is
            // shown is still decoded right, picture for picture.
            const int shownAtDrop = sink.count();
            QTRY_VERIFY2_WITH_TIMEOUT(sink.count() >= shownAtDrop + 20,
                                      qPrintable(QStringLiteral("%1 pictures shown in all after %2 dropped packets")
                                                     .arg(sink.count())
                                                     .arg(dropped)),
                                      60000);
            for (const QByteArray &md5 : sink.md5s())
                QVERIFY2(h264().md5s.contains(md5), "a picture decoded wrong");
            qWarning("attempt %d: %d packets dropped while the decoder started", attempt + 1, dropped);
        }
        // The pictures' order is compared only in a run without drops.
        QFAIL("every run dropped packets while the decoder started");
    }

    // The filter cannot start: the line is logged, the input closed and opened again.
    void filterInitFails()
    {
        SeamReset reset;
        PreviewRtspClient::setFilterInit(&refuseInit);
        RtmpServerProcess server(QStringLiteral("127.0.0.62"), 19350);
        QVERIFY(server.start(m_flv));
        QVERIFY(server.waitListening());
        LogCapture log;
        Reader reader(server.url());
        reader.start();
        QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("av_bsf_init error \n")) >= 2, 20000);
        QVERIFY(server.starts() >= 2); // the first server saw its player leave
        QCOMPARE(reader.recorder.count(), 0);
        reader.client.stop();
        QVERIFY(reader.client.wait(kHangGuardMs));
    }

private:
    std::unique_ptr<ViewEnv> m_env;
    QTemporaryDir m_dir;
    QString m_flv;
    QString m_slowFlv;
};

VELSTRO_ISOLATED_TEST_MAIN(TestPreviewRtspClient, QCoreApplication)
#include "tst_previewrtspclient.moc"
