// A stream that declares a huge picture, against a shown OpenGL view through the whole
// stream path: an encoder's third stream (TCP 9705) sends 8192 x 8192 pictures (made here
// with libx264; flat, so they fit its bodies), then on its next connection a 1080p clip.
// The decoder refuses the huge pictures before it allocates them, so the process does not
// grow by more than a few megabytes, the GUI thread keeps answering, and the 1080p
// pictures show. Runs under Xvfb inside a private loopback namespace (the view's set-up
// starts the log tap on TCP 8863).
#include "preview/packetring.h"
#include "preview/videoclientbase.h"
#include "preview/videoclientmanager.h"
#include "preview/videoviewfactory.h"
#include "preview/winvideowidget.h"

#include "log/logtap.h"

#include "fakeencoder.h"
#include "guihold.h"
#include "hangguard.h"
#include "residentsize.h"
#include "netns.h"
#include "refdecode.h"
#include "streamgen.h"
#include "streamsink.h"
#include "threadcount.h"
#include "viewenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <algorithm>
#include <memory>

class TestPreviewBounds : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_env.reset(new ViewEnv);
        QVERIFY(m_env->isValid());
    }
    void cleanup()
    {
        // The registry ends a client with no views left on its next check.
        QTRY_COMPARE_WITH_TIMEOUT(VideoClientManager::instance()->streamCount(), 0, kHangGuardMs);
        VideoClientManager::instance()->checkTimer()->stop();
        // The stream threads the row started end within it: one still running would log,
        // or read settings, after the row. Counted by their own names only: the GL view's
        // worker pool carries this program's name, and no stream thread is starting now.
        QTRY_COMPARE_WITH_TIMEOUT(liveThreadsNamed(clientThreadNames()), 0, kHangGuardMs);
    }
    void cleanupTestCase()
    {
        delete LogMessageClient::instance(); // stops the tap's threads
        m_env.reset();
    }

    void hugePictureStreamBounded()
    {
        // The clips first, so the encoders' own memory is gone before the measure.
        QList<StreamGen::Packet> huge;
        {
            StreamGen gen({QStringLiteral("libx264"), 8192, 8192, 25, 25});
            QVERIFY2(gen.isValid(), qPrintable(gen.error()));
            huge = gen.encodeClip(3, [](AVFrame *frame, int index) {
                fillBlocks(frame, {{60 + 10 * index, 110, 150}, {190, 90, 160}}, 2, 1);
            });
        }
        QCOMPARE(huge.size(), 3);
        QVERIFY(huge.first().key);
        QList<StreamGen::Packet> hd;
        {
            StreamGen gen({QStringLiteral("libx264"), 1920, 1080, 25, 25});
            QVERIFY2(gen.isValid(), qPrintable(gen.error()));
            hd = gen.encodeClip(10, [](AVFrame *frame, int index) {
                fillBlocks(frame, {{40, 120, 140}, {200, 90, 160}, {90, 200, 60}}, 3, 1);
                drawColumn(frame, (index * 37) % frame->width, 235);
            });
        }
        QByteArrayList hdMd5s;
        for (const RefDecode::Picture &p : RefDecode::decode(AV_CODEC_ID_H264, hd))
            hdMd5s.append(p.md5);
        QCOMPARE(hdMd5s.size(), 10);
        for (const StreamGen::Packet &p : huge + hd)
            QVERIFY2(p.data.size() <= 204760, qPrintable(QString::number(p.data.size())));

        FakeEncoder encoder(QStringLiteral("127.0.0.44"));
        QVERIFY(encoder.listen());
        QList<FakeEncoderPicture> pictures;
        for (int round = 0; round < 15; ++round)
            pictures += FakeEncoder::pictures(huge, 0, 25, 8192, 8192);
        encoder.setPlaylist(pictures);
        encoder.setPaced(true);

        VideoView *made = VideoViewFactory::create();
        std::unique_ptr<WinVideoWidget> view(dynamic_cast<WinVideoWidget *>(made));
        if (!view)
            delete made;
        QVERIFY(view);
        view->resize(320, 180);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTest::qWait(50);

        VideoClientManager *registry = VideoClientManager::instance();
        const QString id = QStringLiteral("hugepicture");
        StreamSink sink;
        const bool peak = resetPeakResident();
        const qint64 startKb = residentKb();
        QVERIFY(startKb > 0);
        std::unique_ptr<SinkRegistration> reg;
        auto unregister = qScopeGuard([&] { registry->stopVideo(view.get(), encoder.ip(), id, 1, 2, false); });
        VideoClientBase *client = nullptr;
        // A huge picture decoded, converted or held up on the GUI thread stops it for a
        // large part of the stream, once for each of the 15 key pictures; a shorter hold
        // once per refused picture still takes a good part of the run together. A second
        // run plays the stream once more on a new connection of the same client.
        GuiHoldCheck hold;
        const GuiHoldFigures figures = hold.measure([&](int attempt) {
            if (attempt == 0) {
                registry->startVideo(view.get(), encoder.ip(), id, 1, QString(), 2, false);
                reg.reset(new SinkRegistration(&sink, id, 1, 2, false, encoder.ip()));
                client = registry->client(VideoClientManager::streamKey(id, 2));
                QVERIFY(client);
            } else {
                encoder.stopListening();
                QVERIFY(encoder.listen());
            }

            // About two seconds of huge pictures: each key picture is refused, the pictures
            // behind it are left out, and nothing reaches the views.
            // Waited for with the event loop running: the probe measures the GUI thread.
            QTRY_VERIFY_WITH_TIMEOUT(encoder.picturesSent() >= (attempt + 1) * pictures.size(), 30000);
            QTRY_COMPARE_WITH_TIMEOUT(client->ring()->filledCount(), 0, 10000);
            QTest::qWait(100);
            if (attempt == 0) {
                const qint64 grownKb = (peak ? peakResidentKb() : residentKb()) - startKb;
                QVERIFY2(grownKb < 50 * 1024, qPrintable(QStringLiteral("grew by %1 kB").arg(grownKb)));
            }
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(!figures.held(), qPrintable(figures.text()));
        QCOMPARE(sink.count(), 0);
        QVERIFY(!view->frames()->hasPicture());
        QVERIFY(client->skippedPackets() > 0);

        // The next connection brings a 1080p stream: it shows.
        encoder.setPlaylist(FakeEncoder::pictures(hd, 0, 25, 1920, 1080));
        encoder.stopListening();
        QVERIFY(encoder.listen());
        QTRY_COMPARE_WITH_TIMEOUT(sink.count(), hdMd5s.size(), 30000);
        QCOMPARE(sink.md5s(), hdMd5s);
        QTRY_COMPARE_WITH_TIMEOUT(view->frames()->pictureSize(), QSize(1920, 1080), kHangGuardMs);
        QCOMPARE(client->decoderOpens(), 1);
    }

private:
    std::unique_ptr<ViewEnv> m_env;
};

VELSTRO_ISOLATED_TEST_MAIN(TestPreviewBounds, QApplication)
#include "tst_previewbounds.moc"
