// The stream registry: which client a source gets, one client shared by every view of a
// stream key, the view count, unregistering, pausing every view and client (with real
// views and their watchdog), freezing from the relayed stream, and the visibility check.
#include "preview/plainvideowidget.h"
#include "preview/videoclientbase.h"
#include "preview/videoclientmanager.h"
#include "preview/videoviewfactory.h"
#include "preview/viewcount.h"

#include "packetinjector.h"
#include "plainvideoviews.h"
#include "streamgen.h"
#include "streamsink.h"
#include "threadcount.h"
#include "viewenv.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Type 1 gets a kind 0 client and type 5 a kind 1 client, relayed or not, as the rows of
// clientTable expect. For type 3 the kind depends on viaServer.
constexpr int kSourceEncoder = 1;
constexpr int kSourceCamera = 5;

const QList<StreamGen::Packet> &clip()
{
    // Encoded on the first call and then shared: a function-local static is initialised once, even
    // if several threads arrive together.
    static const QList<StreamGen::Packet> packets = [] {
        StreamGen gen({QStringLiteral("libx264"), 320, 180, 25, 5});
        return gen.encodeClip(20, [](AVFrame *frame, int index) {
            fillBlocks(frame, {{40, 120, 140}, {200, 90, 160}}, 2, 1);
            // The column moves 11 pixels per picture, from 0 to 209 over the 20 pictures, so it
            // stays inside the 320 pixel width. Neighbouring pictures therefore differ in their
            // bytes, which lets pauseAllFreezesAndResumes tell a frozen view from one still
            // playing.
            drawColumn(frame, (index * 11) % frame->width, 235);
        });
    }();
    return packets;
}

// Receivers that play the clip over and over, about 100 packets a second.
void streaming(PacketInjector *injector, int)
{
    // Twenty packets at 10 ms last only about 200 ms, less than the 700 ms wait in
    // pauseAllFreezesAndResumes, so the clip has to repeat.
    injector->repeat = true;
    injector->intervalMs = 10;
    injector->push(PacketInjector::items(clip(), 0));
}

} // namespace

// Each test registers views with the one VideoClientManager instance and checks what the registry,
// the clients and the injected receivers do. Because that instance outlives every test,
// registrations, pauses and the check timer are shared state, and a test has to undo what it
// changes. Registrations end with their scope, and cleanup then waits for streams, receivers and
// client threads to reach zero before the next test starts.
class TestVideoClientManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_env.reset(new ViewEnv);
        QVERIFY(m_env->isValid());
        // Calling clip() here also does the encoding up front, so a failing encoder shows in this
        // step and the encoding time does not eat into a later test's timeout.
        QCOMPARE(clip().size(), 20);
    }
    // Qt Test runs this after every test function and every data row, also after a failed one.
    void cleanup()
    {
        // Polled, as are the receiver and thread counts below, because clients may still be
        // shutting down when the last view has been unregistered.
        QTRY_COMPARE(VideoClientManager::instance()->streamCount(), 0);
        QCOMPARE(VideoClientManager::instance()->viewCount(), 0);
        QTRY_COMPARE(PacketInjector::alive().load(), 0);
        QTRY_COMPARE(liveClientThreads(), 0);
        // visibilityCheck expects to find the timer stopped, so no test may leave it running.
        VideoClientManager::instance()->checkTimer()->stop();
    }

    void clientTable_data()
    {
        QTest::addColumn<bool>("viaServer");
        QTest::addColumn<int>("sourceType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("address");
        QTest::newRow("relayed camera") << true << 5 << 1 << "rtsp://127.0.0.3/stream";
        QTest::newRow("relayed encoder") << true << 1 << 0 << "127.0.0.2";
        QTest::newRow("relayed other (0)") << true << 0 << 2 << "rtsp://127.0.0.3/stream";
        QTest::newRow("relayed other (3)") << true << 3 << 2 << "rtsp://127.0.0.3/stream";
        QTest::newRow("camera") << false << 5 << 1 << "rtsp://127.0.0.3/stream";
        QTest::newRow("encoder") << false << 1 << 0 << "127.0.0.2";
        // The same type 3 that gets kind 2 when relayed falls back to kind 0 here, and with it the
        // plain host address instead of the rtsp one.
        QTest::newRow("other") << false << 3 << 0 << "127.0.0.2";
    }
    void clientTable()
    {
        QFETCH(bool, viaServer);
        QFETCH(int, sourceType);
        QFETCH(int, kind);
        QFETCH(QString, address);
        QCOMPARE(VideoClientManager::clientKind(sourceType, viaServer), kind);
        // Locals are destroyed in reverse order, so the registration below ends before the sink
        // and the receivers it uses.
        InjectorReceivers receivers;
        StreamSink sink;
        SinkRegistration reg(&sink, QStringLiteral("table"), sourceType, 1, viaServer);
        // The key is the id, an underscore and the stream type: "table" with type 1 gives
        // "table_1".
        VideoClientBase *client = VideoClientManager::instance()->client(QStringLiteral("table_1"));
        QVERIFY(client);
        QCOMPARE(client->kind(), kind);
        QCOMPARE(client->address(), address);
        QCOMPARE(client->id(), QStringLiteral("table"));
        QCOMPARE(receivers.count(), 1);
        QCOMPARE(receivers.kind(0), kind);
        QCOMPARE(receivers.at(0)->address(), address);
        QTRY_VERIFY(receivers.at(0)->isReceiving());
        QTRY_VERIFY(client->isDecoding());
    }

    // Two views of "<id>_1" share one client and both get the pictures; registering the
    // same view again changes nothing; the count follows every registration; the other
    // stream type of the same source is another client.
    void viewsShareOneClient()
    {
        InjectorReceivers receivers(&streaming);
        VideoClientManager *registry = VideoClientManager::instance();
        StreamSink a;
        StreamSink b;
        StreamSink main;
        SinkRegistration first(&a, QStringLiteral("cam"), kSourceEncoder, 1, false);
        SinkRegistration second(&b, QStringLiteral("cam"), kSourceEncoder, 1, false);
        QCOMPARE(registry->viewCount(), 2);
        QCOMPARE(ViewCount::current(), 2);
        QCOMPARE(receivers.count(), 1);
        VideoClientBase *client = registry->client(QStringLiteral("cam_1"));
        QVERIFY(client);
        // A second start of the same view, even with other arguments.
        registry->startVideo(&a, QStringLiteral("127.0.0.9"), QStringLiteral("cam"), kSourceCamera,
                             QStringLiteral("rtsp://127.0.0.9/x"), 1, true);
        QCOMPARE(registry->viewCount(), 2);
        QCOMPARE(registry->views(QStringLiteral("cam_1")), (QVector<StreamView *>{&a, &b}));
        QCOMPARE(registry->client(QStringLiteral("cam_1")), client);
        // Type 5 would have given kind 1, so kind 0 shows that the second start's arguments were
        // ignored.
        QCOMPARE(client->kind(), 0);

        // Stream type 0 makes the key "cam_0", so the same id now has a second client and a second
        // receiver.
        SinkRegistration other(&main, QStringLiteral("cam"), kSourceEncoder, 0, false);
        QCOMPARE(registry->streamCount(), 2);
        QCOMPARE(receivers.count(), 2);
        QCOMPARE(registry->viewCount(), 3);
        QVERIFY(registry->client(QStringLiteral("cam_0")) != client);

        QTRY_VERIFY_WITH_TIMEOUT(a.count() > 5 && b.count() > 5, 10000);
        // Closing one view leaves the other playing.
        QPointer<VideoClientBase> watched = client;
        first.unregister();
        QCOMPARE(registry->viewCount(), 2);
        QCOMPARE(registry->client(QStringLiteral("cam_1")), client);
        // Taken after the first view has gone, so the pictures counted from here on reach b
        // without a.
        const int before = b.count();
        QTRY_VERIFY_WITH_TIMEOUT(b.count() > before + 5, 10000);
        // Unregistering what is not registered changes nothing.
        registry->stopVideo(&a, QString(), QStringLiteral("cam"), kSourceEncoder, 1, false);
        // View b is registered, but under "cam_1". The keys "nosuch_1" and "cam_2" must not remove
        // it, so a stop has to match the key as well as the view.
        registry->stopVideo(&b, QString(), QStringLiteral("nosuch"), kSourceEncoder, 1, false);
        registry->stopVideo(&b, QString(), QStringLiteral("cam"), kSourceEncoder, 2, false);
        QCOMPARE(registry->viewCount(), 2);
        QCOMPARE(registry->streamCount(), 2);
        // The last view stops and deletes the client.
        second.unregister();
        QCOMPARE(registry->viewCount(), 1);
        QVERIFY(!registry->client(QStringLiteral("cam_1")));
        // The registry forgets the client at once, but the object may be deleted a little later,
        // so the QPointer is polled.
        QTRY_VERIFY(watched.isNull());
        QVERIFY(registry->client(QStringLiteral("cam_0")));
    }

    // pauseAll(true) freezes every view and pauses every kind of client: pictures stop and
    // no view turns to the no-input picture, however many watchdog periods pass; after
    // pauseAll(false) pictures come again.
    void pauseAllFreezesAndResumes()
    {
        PlainVideoViews plain;
        InjectorReceivers receivers(&streaming);
        VideoClientManager *registry = VideoClientManager::instance();
        struct Source
        {
            int sourceType;
            bool viaServer;
            QString id;
        };
        const QVector<Source> sources = {{kSourceEncoder, false, QStringLiteral("enc")},
                                         {kSourceCamera, false, QStringLiteral("camera")},
                                         {3, true, QStringLiteral("relay")}};
        std::vector<std::unique_ptr<VideoView>> views;
        // Declared after the views, so it runs before they are destroyed, also when a check fails
        // halfway. It resumes first, so that no pause outlasts the test, and it goes by
        // views.size() because a failure may leave fewer views than sources.
        auto unregister = qScopeGuard([&] {
            registry->pauseAll(false);
            for (size_t i = 0; i < views.size(); ++i) {
                const Source &s = sources.at(int(i));
                registry->stopVideo(views[i].get(), QString(), s.id, s.sourceType, 1, s.viaServer);
            }
        });
        for (const Source &s : sources) {
            views.emplace_back(VideoViewFactory::create());
            VideoView *view = views.back().get();
            // A period of 100 ms instead of the default 3000 lets several watchdog ticks fit into
            // a short wait.
            view->frames()->setWatchdogTiming(100, 20);
            view->widget()->resize(160, 90);
            view->widget()->show();
            registry->startVideo(view, QStringLiteral("127.0.0.2"), s.id, s.sourceType,
                                 QStringLiteral("rtsp://127.0.0.3/stream"), 1, s.viaServer);
        }
        for (auto &view : views)
            QTRY_VERIFY_WITH_TIMEOUT(view->frames()->frameCounter() > 3, 10000);

        registry->pauseAll(true);
        for (int i = 0; i < receivers.count(); ++i)
            QVERIFY(receivers.at(i)->isPaused());
        QList<int> counters;
        QList<QByteArray> pictures;
        for (auto &view : views) {
            QVERIFY(view->frozen.load());
            counters.append(view->frames()->frameCounter());
            QByteArray copy(VideoFrameStore::kDragBlockBytes, '\0');
            int length = 0;
            view->getYuvData(copy.data(), &length);
            // Without this check, two empty copies would compare equal below and prove nothing.
            QVERIFY(length > 0);
            pictures.append(copy.left(length));
        }
        // An unfrozen view without pictures needs two ticks to reach no signal, one to waiting and
        // one more, so seven periods leave ample room for a wrong turn to show.
        QTest::qWait(700); // seven watchdog periods
        for (int i = 0; i < int(views.size()); ++i) {
            VideoView *view = views[size_t(i)].get();
            QCOMPARE(view->frames()->frameCounter(), counters.at(i));
            QVERIFY(view->frames()->signalState() != VideoFrameStore::NoSignal);
            QCOMPARE(view->frames()->placeholderRequest(), int(VideoFrameStore::NotRequested));
            QByteArray copy(VideoFrameStore::kDragBlockBytes, '\0');
            int length = 0;
            view->getYuvData(copy.data(), &length);
            QCOMPARE(copy.left(length), pictures.at(i));
        }
        // Drops prove that packets kept arriving, so the pictures stood still because of the pause
        // and not because the source had run dry.
        for (int i = 0; i < receivers.count(); ++i)
            QVERIFY(receivers.at(i)->droppedWhilePaused.load() > 0);

        registry->pauseAll(false);
        for (int i = 0; i < receivers.count(); ++i)
            QVERIFY(!receivers.at(i)->isPaused());
        for (int i = 0; i < int(views.size()); ++i) {
            QVERIFY(!views[size_t(i)]->frozen.load());
            // Compared with != and not >, because the counter returns to 0 after 60: a view paused
            // at 58 may next be seen at 2.
            QTRY_VERIFY_WITH_TIMEOUT(views[size_t(i)]->frames()->frameCounter() != counters.at(i), 10000);
        }
    }

    // The relayed client's event 3 freezes the stream's views; its next packet, stored or
    // not, unfreezes them. Other kinds ignore event 3.
    void relayedPauseFreezesViews_data()
    {
        QTest::addColumn<int>("sourceType");
        QTest::addColumn<bool>("viaServer");
        QTest::addColumn<bool>("freezes");
        QTest::newRow("relayed") << 3 << true << true;
        QTest::newRow("device") << kSourceEncoder << false << false;
        // Relayed like the first row, but type 5 gives kind 1, so it is the client's kind and not
        // viaServer alone that decides.
        QTest::newRow("camera") << kSourceCamera << true << false;
    }
    void relayedPauseFreezesViews()
    {
        QFETCH(int, sourceType);
        QFETCH(bool, viaServer);
        QFETCH(bool, freezes);
        // With no receiver made, the only events the client gets are the ones passed to
        // packetCallback by hand below.
        PreviewReceivers::setCreator([](int, const QString &, int) { return nullptr; });
        auto restore = qScopeGuard([] { PreviewReceivers::setCreator({}); });
        StreamSink a;
        StreamSink b;
        SinkRegistration first(&a, QStringLiteral("web"), sourceType, 1, viaServer);
        SinkRegistration second(&b, QStringLiteral("web"), sourceType, 1, viaServer);
        VideoClientBase *client = VideoClientManager::instance()->client(first.key());
        QVERIFY(client);
        // The last argument is the event, and the call carries no data. Both views share this
        // client, so one event has to reach both.
        VideoClientBase::packetCallback(client, nullptr, client->address(), 0, nullptr, 0, 3);
        QCOMPARE(a.frozen.load(), freezes);
        QCOMPARE(b.frozen.load(), freezes);
        // An empty packet is dropped but still unfreezes.
        VideoClientBase::packetCallback(client, "", client->address(), 0, nullptr, 0, 0);
        // Only the relayed row was frozen before this; for the other rows it checks that an empty
        // packet does not freeze them.
        QVERIFY(!a.frozen.load());
        QVERIFY(!b.frozen.load());
    }

    // The check resumes clients with a visible view and pauses the others; the timer is
    // made but not started, and onTimerout arms it with its 1000 ms.
    void visibilityCheck()
    {
        InjectorReceivers receivers;
        VideoClientManager *registry = VideoClientManager::instance();
        QTimer *timer = registry->checkTimer();
        QVERIFY(timer);
        QVERIFY(!timer->isActive());
        StreamSink shown;
        StreamSink hidden;
        StreamSink hiddenToo;
        hidden.visible = false;
        hiddenToo.visible = false;
        SinkRegistration a(&shown, QStringLiteral("seen"), kSourceEncoder, 1, false);
        // The stream "seen" has one visible and one hidden view; a single visible one must be
        // enough to keep its client running.
        SinkRegistration b(&hidden, QStringLiteral("seen"), kSourceEncoder, 1, false);
        SinkRegistration c(&hiddenToo, QStringLiteral("unseen"), kSourceCamera, 1, false);
        // Pausing everything first makes the resumed receiver the work of the check and not just
        // its starting state.
        registry->pauseAll(true);
        registry->onCheckStream();
        // Receivers are indexed in the order they were made: 0 belongs to "seen" and 1 to
        // "unseen".
        QVERIFY(!receivers.at(0)->isPaused());
        QVERIFY(receivers.at(1)->isPaused());
        hiddenToo.visible = true;
        registry->onTimerout();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        // No separate onCheckStream call was made, so onTimerout must run the check itself besides
        // arming the timer.
        QVERIFY(!receivers.at(1)->isPaused());
        timer->stop();
        registry->pauseAll(false);
    }

    void declaresDecodedImageSignal()
    {
        // The SIGNAL string is matched at run time, so renaming the signal or changing its
        // parameters still compiles and is caught only by the spy being invalid.
        QSignalSpy spy(VideoClientManager::instance(), SIGNAL(signalGotDecodeImage(QString, QImage)));
        QVERIFY(spy.isValid());
    }

private:
    // Made in initTestCase, where a failed setup can be reported, and not in the constructor.
    std::unique_ptr<ViewEnv> m_env;
};

QTEST_MAIN(TestVideoClientManager)
#include "tst_videoclientmanager.moc"
