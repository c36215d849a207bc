// The camera client against a fake ONVIF camera on 127.0.0.71 (and a silent address
// beside it, and a second camera on 127.0.0.73): requests in posting order, the address
// cache in a real database file, the refusals before any traffic, the login against the
// camera's clock, the queue limit and the stops it never drops, one camera that does not
// answer beside one that does, the request deadline, the exit during a call, and replies
// that are cut, stalled, endless, oversized or malformed.
#include "sources/onvifclient.h"

#include "besidesleep.h"
#include "dbtestutil.h"
#include "fakeonvifcamera.h"
#include "hangguard.h"
#include "logcapture.h"
#include "threadcount.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

const char kCameraIp[] = "127.0.0.71";
const char kNobodyIp[] = "127.0.0.72"; // nothing listens there
const char kOtherIp[] = "127.0.0.73";  // a second camera
const quint16 kPort = 28080;           // the cameras' device port in this test
const char kUrl[] = "rtsp://admin:s3cret@127.0.0.71:554/Streaming/Channels/101";

ReqMsg request(const QByteArray &id, const QByteArray &url, int control, float speed = 0.5f, int preset = 0)
{
    PtzRequest r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.id, id.constData(), size_t(qMin(id.size(), 63)));
    std::memcpy(r.url, url.constData(), size_t(qMin(url.size(), 256))); // 256: no terminator left
    r.control = control;
    r.speed = speed;
    r.preset = quint8(preset);
    ReqMsg msg;
    msg.type = OnvifClient::kPtzRequestType;
    msg.data = r.toBytes();
    return msg;
}

void post(const ReqMsg &msg)
{
    OnvifClient::instance()->postReqMsg(msg);
}

const QStringList kResolve = {"GetCapabilities", "GetCapabilities", "GetCapabilities"};

// The calls after the three address requests of a first request.
QStringList afterResolve(const QStringList &tail)
{
    return kResolve + tail;
}

} // namespace

class TestOnvifClient : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FreshDb> m_db;
    std::unique_ptr<FakeOnvifCamera> m_camera;
    int m_threadsBefore = 0;

    void startClient(int connectMs = 1000, int requestMs = 2000)
    {
        SoapOptions options;
        options.devicePort = kPort;
        options.connectTimeoutMs = connectMs;
        options.requestTimeoutMs = requestMs;
        OnvifClient::setSoapOptions(options);
        OnvifClient::instance();
    }

    QStringList row(const char *id)
    {
        return m_db->mainRows(QStringLiteral("SELECT id || '|' || web_svc || '|' || media_svc || '|' || ptz_url || '|' "
                                             "|| image_url FROM dp_source_ipc_extension WHERE id = '%1'")
                                  .arg(id));
    }

    // The body of the last recorded call of that name.
    QByteArray lastBody(const QString &name) const
    {
        const QList<FakeOnvifAction> all = m_camera->actions();
        for (int i = all.size() - 1; i >= 0; --i)
            if (all.at(i).name == name)
                return all.at(i).body;
        return QByteArray();
    }

private slots:
    void init()
    {
        m_threadsBefore = processThreadCount();
        m_db.reset(new FreshDb);
        QVERIFY(m_db->files.isValid());
        m_camera.reset(new FakeOnvifCamera(kCameraIp, "admin", "s3cret"));
        QVERIFY(m_camera->listen(kPort));
        startClient();
    }
    void cleanup()
    {
        // The worker ends before the database and the camera go.
        OnvifClient::shutdown();
        OnvifClient::setSoapOptions(SoapOptions());
        m_camera.reset();
        m_db.reset();
        QVERIFY(dbMutexFree());
        QTRY_VERIFY_WITH_TIMEOUT(processThreadCount() <= m_threadsBefore, kHangGuardMs);
    }

    // Press and release: the move, then the stop; the addresses are found once and stored.
    void pressAndRelease()
    {
        LogCapture log;
        post(request("cam1", kUrl, 1, 0.5f));
        post(request("cam1", kUrl, 5, 0.0f));
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames(),
                                  afterResolve({"GetProfiles", "ContinuousMove", "GetProfiles", "Stop"}), 5000);
        for (const FakeOnvifAction &a : m_camera->actions())
            QVERIFY2(a.authorized, qPrintable(a.name));
        QVERIFY(lastBody("ContinuousMove").contains("<tt:PanTilt x=\"0.000\" y=\"0.500\"/>"));
        QVERIFY(lastBody("ContinuousMove").contains("<tptz:ProfileToken>Profile_1</tptz:ProfileToken>"));
        QCOMPARE(row("cam1"), QStringList(QStringLiteral("cam1|http://127.0.0.71:28080/onvif/device_service|"
                                          "http://127.0.0.71:28080/onvif/media_service|"
                                          "http://127.0.0.71:28080/onvif/ptz_service|"
                                          "http://127.0.0.71:28080/onvif/imaging_service")));
        QVERIFY(log.contains("OnvifClient::ptz_control1 1 0.5"));
        QVERIFY(log.contains("OnvifClient::ptz_control 1 0.5"));
        QCOMPARE(log.count("OnvifClient::ptz_control no find cam1"), 1); // the stop used the stored row
    }

    // A stored row is used as it is: no address is asked for again.
    void storedRowUsed()
    {
        post(request("cam1", kUrl, 4, 1.0f));
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames(), afterResolve({"GetProfiles", "ContinuousMove"}), kHangGuardMs);
        m_camera->clearActions();
        LogCapture log;
        post(request("cam1", kUrl, 4, 1.0f));
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames(), (QStringList{"GetProfiles", "ContinuousMove"}), kHangGuardMs);
        QVERIFY(log.contains("OnvifClient::ptz_control no find cam1"));
        QVERIFY(!m_camera->actionNames().contains("GetCapabilities"));
    }

    // A camera that cannot be reached: nothing stored, and the next request tries again.
    void unreachableCamera()
    {
        const QByteArray url = QByteArray("rtsp://admin:s3cret@") + kNobodyIp + "/live";
        LogCapture log;
        post(request("cam2", url, 1));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("OnvifClient::ptz_control exit _web_svc"), kHangGuardMs);
        QVERIFY(row("cam2").isEmpty());

        FakeOnvifCamera late(kNobodyIp, "admin", "s3cret");
        QVERIFY(late.listen(kPort));
        post(request("cam2", url, 1));
        QTRY_COMPARE_WITH_TIMEOUT(late.callNames(), afterResolve({"GetProfiles", "ContinuousMove"}), kHangGuardMs);
        QCOMPARE(row("cam2").size(), 1);
        QCOMPARE(log.count("OnvifClient::ptz_control exit _web_svc"), 1);
        OnvifClient::shutdown(); // before the camera goes
    }

    // Control 18 finds and stores the addresses and calls nothing; the next request
    // shows that nothing was left over.
    void unknownControl()
    {
        LogCapture log;
        post(request("cam1", kUrl, 18));
        post(request("cam1", kUrl, 0, 0.2f));
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames(), afterResolve({"GetProfiles", "GotoHomePosition"}), kHangGuardMs);
        QVERIFY(log.contains("OnvifClient::ptz_control 18 0.5"));
        QCOMPARE(row("cam1").size(), 1);
    }

    void refusedBeforeTraffic_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("line");

        const QByteArray user31(31, 'u'), user32(32, 'u'), password32(32, 'p');
        QTest::newRow("empty id") << QByteArray() << QByteArray(kUrl) << "OnvifClient::ptz_control exit 0";
        QTest::newRow("http url") << QByteArray("cam1") << QByteArray("http://127.0.0.71/live")
                                  << "OnvifClient::ptz_control exit 1";
        QTest::newRow("upper-case scheme") << QByteArray("cam1") << QByteArray("RTSP://127.0.0.71/live")
                                           << "OnvifClient::ptz_control exit 1";
        QTest::newRow("empty url") << QByteArray("cam1") << QByteArray() << "OnvifClient::ptz_control exit 1";
        QTest::newRow("url of 256 bytes") << QByteArray("cam1")
                                          << QByteArray("rtsp://127.0.0.71/" + QByteArray(238, 'x'))
                                          << "OnvifClient::ptz_control exit 1";
        QTest::newRow("user of 40 bytes") << QByteArray("cam1")
                                          << QByteArray("rtsp://" + QByteArray(40, 'u') + ":pw@127.0.0.71/live")
                                          << "OnvifClient::ptz_control exit 1";
        QTest::newRow("user of 32 bytes") << QByteArray("cam1") << QByteArray("rtsp://" + user32 + ":pw@127.0.0.71/live")
                                          << "OnvifClient::ptz_control exit 1";
        QTest::newRow("password of 32 bytes")
            << QByteArray("cam1") << QByteArray("rtsp://" + user31 + ":" + password32 + "@127.0.0.71/live")
            << "OnvifClient::ptz_control exit 1";
        QTest::newRow("host of 20 bytes") << QByteArray("cam1") << QByteArray("rtsp://camera-host-1234567.x/live")
                                          << "OnvifClient::ptz_control exit 1";
    }

    // Refused requests write their line and send nothing.
    void refusedBeforeTraffic()
    {
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, url);
        QFETCH(QString, line);
        LogCapture log;
        post(request(id, url, 1));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(line), kHangGuardMs);
        QVERIFY(log.contains("OnvifClient::ptz_control1 1 0.5"));
        // A good request after it is the first thing the camera hears.
        post(request("cam9", kUrl, 0));
        QTRY_VERIFY_WITH_TIMEOUT(m_camera->callNames().contains("GotoHomePosition"), kHangGuardMs);
        QCOMPARE(m_camera->actionNames().first(), QString("GetSystemDateAndTime"));
        QCOMPARE(m_camera->callNames(), afterResolve({"GetProfiles", "GotoHomePosition"}));
        QCOMPARE(m_db->mainRows("SELECT count(*) FROM dp_source_ipc_extension"), QStringList(QStringLiteral("1")));
    }

    // Fields that just fit (user and password of 31 bytes, host of 19) are used whole.
    void longestLogin()
    {
        const QString user(31, 'u'), password(31, 'p');
        m_camera->setCredentials(user, password);
        post(request("cam1", "rtsp://" + user.toLatin1() + ":" + password.toLatin1() + "@127.0.0.71/live", 0));
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames(), afterResolve({"GetProfiles", "GotoHomePosition"}), kHangGuardMs);
        for (const FakeOnvifAction &a : m_camera->actions())
            QVERIFY2(a.authorized, qPrintable(a.name));
    }

    void shortOrForeignRequests()
    {
        LogCapture log;
        ReqMsg shortMsg = request("cam1", kUrl, 1);
        shortMsg.data.chop(1); // 328 bytes
        post(shortMsg);
        ReqMsg other = request("cam1", kUrl, 1);
        other.type = 112;
        post(other);
        post(request("cam1", kUrl, 0, 0.3f));
        QTRY_VERIFY_WITH_TIMEOUT(m_camera->callNames().contains("GotoHomePosition"), kHangGuardMs);
        QCOMPARE(m_camera->callNames(), afterResolve({"GetProfiles", "GotoHomePosition"}));
        QCOMPARE(log.count("OnvifClient::ptz_control1"), 1);
    }

    void calls_data()
    {
        QTest::addColumn<int>("control");
        QTest::addColumn<float>("speed");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("content");

        const QString ptz = "/onvif/ptz_service", img = "/onvif/imaging_service";
        QTest::newRow("0 home") << 0 << 0.5f << ptz << "GotoHomePosition"
                                << QByteArray("<tptz:Speed><tt:PanTilt x=\"0.500\" y=\"0.500\"/><tt:Zoom x=\"0.500\"/>");
        QTest::newRow("1 up") << 1 << 0.3f << ptz << "ContinuousMove" << QByteArray("<tt:PanTilt x=\"0.000\" y=\"0.300\"/>");
        QTest::newRow("2 down") << 2 << 0.3f << ptz << "ContinuousMove"
                                << QByteArray("<tt:PanTilt x=\"0.000\" y=\"-0.300\"/>");
        QTest::newRow("3 left") << 3 << 0.3f << ptz << "ContinuousMove"
                                << QByteArray("<tt:PanTilt x=\"-0.300\" y=\"0.000\"/>");
        QTest::newRow("4 right") << 4 << 0.3f << ptz << "ContinuousMove"
                                 << QByteArray("<tt:PanTilt x=\"0.300\" y=\"0.000\"/>");
        QTest::newRow("6 zoom in") << 6 << 0.7f << ptz << "ContinuousMove"
                                   << QByteArray("<tptz:Velocity><tt:Zoom x=\"0.700\"/></tptz:Velocity>");
        QTest::newRow("7 zoom out") << 7 << 0.7f << ptz << "ContinuousMove"
                                    << QByteArray("<tptz:Velocity><tt:Zoom x=\"-0.700\"/></tptz:Velocity>");
        QTest::newRow("10 up-left") << 10 << 0.2f << ptz << "ContinuousMove"
                                    << QByteArray("<tt:PanTilt x=\"-0.200\" y=\"0.200\"/>");
        QTest::newRow("11 up-right") << 11 << 0.2f << ptz << "ContinuousMove"
                                     << QByteArray("<tt:PanTilt x=\"0.200\" y=\"0.200\"/>");
        QTest::newRow("12 down-left") << 12 << 0.2f << ptz << "ContinuousMove"
                                      << QByteArray("<tt:PanTilt x=\"-0.200\" y=\"-0.200\"/>");
        QTest::newRow("13 down-right") << 13 << 0.2f << ptz << "ContinuousMove"
                                       << QByteArray("<tt:PanTilt x=\"0.200\" y=\"-0.200\"/>");
        QTest::newRow("speed above 1 is 1") << 4 << 7.0f << ptz << "ContinuousMove"
                                            << QByteArray("<tt:PanTilt x=\"1.000\" y=\"0.000\"/>");
        QTest::newRow("14 focus near") << 14 << 0.4f << img << "Move"
                                       << QByteArray("<tt:Continuous><tt:Speed>-0.400</tt:Speed></tt:Continuous>");
        QTest::newRow("15 focus far") << 15 << 0.4f << img << "Move"
                                      << QByteArray("<tt:Continuous><tt:Speed>0.400</tt:Speed></tt:Continuous>");
        QTest::newRow("16 iris open") << 16 << 0.8f << img << "SetImagingSettings"
                                      << QByteArray("<tt:Mode>MANUAL</tt:Mode><tt:Iris>-2.000</tt:Iris>");
        QTest::newRow("17 iris close") << 17 << 0.8f << img << "SetImagingSettings"
                                       << QByteArray("<tt:Mode>MANUAL</tt:Mode><tt:Iris>-8.000</tt:Iris>");
    }

    void calls()
    {
        QFETCH(int, control);
        QFETCH(float, speed);
        QFETCH(QString, path);
        QFETCH(QString, call);
        QFETCH(QByteArray, content);
        post(request("cam1", kUrl, control, speed));
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames(), afterResolve({"GetProfiles", call}), kHangGuardMs);
        const FakeOnvifAction last = m_camera->actions().last();
        QCOMPARE(last.path, path);
        QVERIFY(last.authorized);
        QVERIFY2(last.body.contains(content), last.body.constData());
    }

    // Preset 3 is stored under its number and gone to by it.
    void presets()
    {
        post(request("cam1", kUrl, 8, 0.5f, 3));
        post(request("cam1", kUrl, 9, 0.5f, 3));
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames(),
                                  afterResolve({"GetProfiles", "GetPresets", "SetPreset", "GetProfiles",
                                                         "GetPresets", "GotoPreset"}),
                                  5000);
        QCOMPARE(m_camera->presets(), QStringList(QStringLiteral("3=tok1")));
        QVERIFY(lastBody("SetPreset").contains("<tptz:PresetName>3</tptz:PresetName>"));
        QVERIFY(!lastBody("SetPreset").contains("PresetToken"));
        QVERIFY(lastBody("GotoPreset").contains("<tptz:PresetToken>tok1</tptz:PresetToken>"));
        // Setting it again overwrites the same preset.
        post(request("cam1", kUrl, 8, 0.5f, 3));
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames().count("SetPreset"), 2, kHangGuardMs);
        QVERIFY(lastBody("SetPreset").contains("<tptz:PresetToken>tok1</tptz:PresetToken>"));
        QCOMPARE(m_camera->presets(), QStringList(QStringLiteral("3=tok1")));
    }

    // A focus move is ended by the stop that its release posts.
    void stopEndsFocusMove()
    {
        post(request("cam1", kUrl, 15, 0.5f));
        post(request("cam1", kUrl, 5, 0.0f));
        post(request("cam1", kUrl, 5, 0.0f));
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames(),
                                  afterResolve({"GetProfiles", "Move", "GetProfiles", "Stop", "Stop",
                                                         "GetProfiles", "Stop"}),
                                  5000);
        QStringList paths;
        for (const FakeOnvifAction &a : m_camera->actions())
            if (a.name == "Stop")
                paths << a.path;
        QCOMPARE(paths, (QStringList{"/onvif/ptz_service", "/onvif/imaging_service", "/onvif/ptz_service"}));
    }

    void otherCredentials()
    {
        m_camera->setCredentials("admin", "other");
        LogCapture log;
        post(request("cam1", kUrl, 1));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("OnvifClient::ptz_control exit _media_svc"), kHangGuardMs);
        QCOMPARE(m_camera->callNames(), QStringList(QStringLiteral("GetCapabilities")));
        QVERIFY(!m_camera->actions().last().authorized);
        QVERIFY(row("cam1").isEmpty());
        QVERIFY(log.lines().filter(QRegularExpression("^onvif GetCapabilities http://127\\.0\\.0\\.71:28080/onvif/"
                                                      "device_service failed: HTTP status 400 SOAP fault: Sender not "
                                                      "Authorized$"))
                    .size()
                == 1);
    }

    // A fault text from the camera reaches the log as one escaped line.
    void faultTextEscaped()
    {
        const QByteArray fault = "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\">"
                                 "<e:Body><e:Fault><e:Reason><e:Text>bad&#10;OnvifClient::ptz_control no find cam1"
                                 "</e:Text></e:Reason></e:Fault></e:Body></e:Envelope>";
        m_camera->setScriptedReply("GetCapabilities",
                                   "HTTP/1.1 500 Error\r\nContent-Length: " + QByteArray::number(fault.size())
                                       + "\r\n\r\n" + fault,
                                   true);
        LogCapture log;
        post(request("cam1", kUrl, 1));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("OnvifClient::ptz_control exit _media_svc"), kHangGuardMs);
        QVERIFY(log.contains("SOAP fault: bad\\x0AOnvifClient::ptz_control no find cam1"));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains('\n') && !line.startsWith("OnvifClient::ptz_control no find"), qPrintable(line));
    }

    // A camera without imaging still gets its addresses stored and its moves.
    void noImagingService()
    {
        m_camera->setImagingService(false);
        post(request("cam1", kUrl, 14, 0.5f));
        post(request("cam1", kUrl, 3, 0.5f));
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames(), afterResolve({"GetProfiles", "ContinuousMove"}), kHangGuardMs);
        QCOMPARE(row("cam1"), QStringList(QStringLiteral("cam1|http://127.0.0.71:28080/onvif/device_service|"
                                          "http://127.0.0.71:28080/onvif/media_service|"
                                          "http://127.0.0.71:28080/onvif/ptz_service|")));
    }

    void cameraClockAhead_data()
    {
        QTest::addColumn<int>("offset");
        QTest::newRow("one hour ahead") << 3600;
        QTest::newRow("one day behind") << -86400;
    }

    void cameraClockAhead()
    {
        QFETCH(int, offset);
        m_camera->setClockOffsetSecs(offset);
        post(request("cam1", kUrl, 1));
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames(), afterResolve({"GetProfiles", "ContinuousMove"}), kHangGuardMs);
        for (const FakeOnvifAction &a : m_camera->actions())
            QVERIFY2(a.authorized, qPrintable(a.name));
    }

    // The password is never logged and never sent; only its digest travels.
    void passwordStaysSecret()
    {
        LogCapture log;
        post(request("cam1", kUrl, 1));
        post(request("cam1", kUrl, 5, 0.0f));
        post(request("cam1", kUrl, 8, 0.5f, 1));
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames().size(), 10, kHangGuardMs);
        m_camera->setCredentials("admin", "wrong"); // failures are logged too
        post(request("cam1", kUrl, 9, 0.5f, 1));
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames().size(), 11, kHangGuardMs);
        OnvifClient::shutdown();
        QVERIFY(log.count("OnvifClient::ptz_control1") == 4);
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains("s3cret"), qPrintable(line));
        for (const FakeOnvifAction &a : m_camera->actions()) {
            QVERIFY(!a.raw.contains("s3cret"));
            QVERIFY(!a.raw.contains("PasswordText"));
        }
    }

    // While more than 50 requests wait behind a slow camera, a further post is dropped.
    void queueLimit()
    {
        m_camera->setReplyDelay(1000);
        post(request("cam1", kUrl, 4, 0.01f));
        QVERIFY(m_camera->waitActions(1, kHangGuardMs)); // the worker now waits for the camera
        for (int i = 2; i <= 53; ++i)
            post(request("cam1", kUrl, 4, i / 100.0f));
        m_camera->setReplyDelay(0);
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames().count("ContinuousMove"), 52, kHangGuardMs);
        QVERIFY(lastBody("ContinuousMove").contains("x=\"0.520\""));
        // A request posted now is done after anything still waiting: no 53rd move came.
        post(request("cam1", kUrl, 0));
        QTRY_VERIFY_WITH_TIMEOUT(m_camera->callNames().contains("GotoHomePosition"), kHangGuardMs);
        QCOMPARE(m_camera->callNames().count("ContinuousMove"), 52);
    }

    void badReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("closeAfter");

        const QByteArray good = "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
                                "xmlns:tt=\"http://www.onvif.org/ver10/schema\"><e:Body><d:GetCapabilitiesResponse "
                                "xmlns:d=\"urn:d\"><d:Capabilities><tt:Media><tt:XAddr>http://127.0.0.71:28080/onvif/"
                                "media_service</tt:XAddr></tt:Media></d:Capabilities></d:GetCapabilitiesResponse>"
                                "</e:Body></e:Envelope>";
        auto http = [](const QByteArray &body, int length) {
            return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n" + body;
        };
        QTest::newRow("closed mid-reply") << http(good.left(100), good.size()) << true;
        QTest::newRow("stalled mid-reply") << http(good.left(100), good.size()) << false;
        QTest::newRow("closed before any byte") << QByteArray() << true;
        QTest::newRow("malformed xml") << http(good.left(good.size() - 5), good.size() - 5) << true;
        const QByteArray big = good.left(good.size() - 20) + QByteArray(300 * 1024, ' ') + good.right(20);
        QTest::newRow("oversized") << http(big, big.size()) << true;
        QTest::newRow("oversized to the close") << QByteArray("HTTP/1.1 200 OK\r\n\r\n" + big) << true;
        const QByteArray longAddress = QByteArray(good).replace("/onvif/media_service", "/" + QByteArray(240, 'm'));
        QTest::newRow("address too long for its buffer") << http(longAddress, longAddress.size()) << true;
        const QByteArray otherScheme = QByteArray(good).replace("http://", "ftp://");
        QTest::newRow("address not http") << http(otherScheme, otherScheme.size()) << true;
        const QByteArray injected = QByteArray(good).replace("/onvif/media_service", "/a\r\nX: y");
        QTest::newRow("address with a line break") << http(injected, injected.size()) << true;
    }

    // A media address reply that is cut, stalled, malformed, oversized or unusable
    // fails the request within the time-outs, stores nothing, and the worker goes on.
    void badReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, closeAfter);
        OnvifClient::shutdown();
        startClient(500, 800);
        m_camera->setScriptedReply("GetCapabilities", reply, closeAfter);
        LogCapture log;
        // Bounds below the default 5 s request time-out, timed beside a sleeping thread of
        // the same run (load delays both alike).
        const BesideSleep failed = timeBesideSleep(4000, [&] {
            post(request("cam1", kUrl, 1));
            QTRY_VERIFY_WITH_TIMEOUT(log.contains("OnvifClient::ptz_control exit _media_svc"), kHangGuardMs);
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(failed.within(), failed.text().constData());
        QVERIFY(row("cam1").isEmpty());
        post(request("", kUrl, 1));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("OnvifClient::ptz_control exit 0"), kHangGuardMs);
    }

    // A camera that accepts and says nothing costs one request time-out.
    void silentCamera()
    {
        OnvifClient::shutdown();
        startClient(500, 800);
        m_camera->setSilent(true);
        LogCapture log;
        // At least the time-out; at most a bound timed beside a sleeping thread of the same
        // run (load delays both alike).
        const BesideSleep failed = timeBesideSleep(4000, [&] {
            post(request("cam1", kUrl, 1));
            QTRY_VERIFY_WITH_TIMEOUT(log.contains("OnvifClient::ptz_control exit _web_svc"), kHangGuardMs);
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(failed.tookMs >= 700 && failed.within(), failed.text().constData());
    }

    void replyShapes_data()
    {
        QTest::addColumn<int>("piece");
        QTest::addColumn<bool>("chunked");
        QTest::newRow("split in pieces of 200") << 200 << false;
        QTest::newRow("chunked") << 0 << true;
        QTest::newRow("chunked and split in pieces of 61") << 61 << true;
    }

    // Replies that arrive split or chunked read the same.
    void replyShapes()
    {
        QFETCH(int, piece);
        QFETCH(bool, chunked);
        m_camera->setSplitReplies(piece);
        m_camera->setChunkedReplies(chunked);
        post(request("cam1", kUrl, 1));
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames(), afterResolve({"GetProfiles", "ContinuousMove"}), kHangGuardMs);
        QCOMPARE(row("cam1").size(), 1);
    }

    void stopNeverDropped_data()
    {
        QTest::addColumn<QByteArray>("stopSource");
        QTest::addColumn<int>("moves");
        QTest::newRow("its own source's waiting requests make way") << QByteArray("cam1") << 1;
        QTest::newRow("the oldest waiting request makes way") << QByteArray("cam2") << 51;
    }

    // With the queue full, a stop still gets in: a stop of the waiting requests' source
    // replaces them, any other stop takes the place of the oldest one.
    void stopNeverDropped()
    {
        QFETCH(QByteArray, stopSource);
        QFETCH(int, moves);
        m_camera->setReplyDelay(1000);
        post(request("cam1", kUrl, 4, 0.01f));
        QVERIFY(m_camera->waitActions(1, kHangGuardMs)); // a worker now waits for the camera
        for (int i = 2; i <= 53; ++i)
            post(request("cam1", kUrl, 4, i / 100.0f)); // 2 to 52 wait, 53 is dropped
        LogCapture log;
        post(request(stopSource, kUrl, 5, 0.0f));
        m_camera->setReplyDelay(0);
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames().count("Stop"), 1, kHangGuardMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames().count("ContinuousMove"), moves, kHangGuardMs);
        QVERIFY(log.contains(QStringLiteral("OnvifClient::postReqMsg queue full, waiting requests replaced by a stop: %1")
                                 .arg(stopSource == "cam1" ? 51 : 1)));
        // Nothing else was left waiting: a request posted now is the last thing done.
        post(request("cam1", kUrl, 0));
        QTRY_VERIFY_WITH_TIMEOUT(m_camera->callNames().contains("GotoHomePosition"), kHangGuardMs);
        QCOMPARE(m_camera->callNames().count("ContinuousMove"), moves);
        QCOMPARE(m_camera->callNames().count("Stop"), 1);
        QList<QByteArray> speeds;
        for (const FakeOnvifAction &a : m_camera->actions())
            if (a.name == "ContinuousMove")
                speeds << a.body;
        QVERIFY(speeds.first().contains("x=\"0.010\""));
        if (moves > 1) {
            QVERIFY(speeds.at(1).contains("x=\"0.030\"")); // 0.02 made way
            QVERIFY(speeds.last().contains("x=\"0.520\""));
        }
    }

    // Camera A accepts and never answers while 51 presses wait for it; camera B's
    // move and stop are still made at once, and the exit does not wait for A.
    void silentCameraHoldsNoOther()
    {
        OnvifClient::shutdown();
        startClient(2000, 5000); // the real time-outs
        m_camera->setSilent(true);
        FakeOnvifCamera other(kOtherIp, "admin", "s3cret");
        QVERIFY(other.listen(kPort));
        const QByteArray otherUrl = QByteArray("rtsp://admin:s3cret@") + kOtherIp + "/live";
        for (int i = 0; i < 51; ++i)
            post(request("camA", kUrl, 4, 0.5f));
        QVERIFY(m_camera->waitActions(1, kHangGuardMs));
        // The stop may have found the queue full with the move still in it, and replaced it.
        // Timed beside a sleeping thread of the same run (load delays both alike).
        const BesideSleep moved = timeBesideSleep(10000, [&] {
            post(request("camB", otherUrl, 3, 0.5f));
            post(request("camB", otherUrl, 5, 0.0f));
            QTRY_VERIFY_WITH_TIMEOUT(other.callNames().contains("Stop"), kHangGuardMs);
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(moved.within(), moved.text().constData());
        const QStringList calls = other.callNames();
        QVERIFY2(calls == afterResolve({"GetProfiles", "ContinuousMove", "GetProfiles", "Stop"})
                     || calls == afterResolve({"GetProfiles", "Stop"}),
                 qPrintable(calls.join(' ')));
        // A's call is still waiting for its reply.
        const BesideSleep exit = timeBesideSleep(6000, [] { OnvifClient::shutdown(); });
        QVERIFY2(exit.within(), exit.text().constData());
    }

    // The exit aborts a call in progress instead of waiting for a camera that answers
    // each call inside the time-out (4 s of the 5 s: the ten calls of a first request
    // would take 40 s).
    void exitAbortsCall()
    {
        OnvifClient::shutdown();
        startClient(2000, 5000);
        m_camera->setReplyDelay(4000);
        LogCapture log;
        post(request("cam1", kUrl, 1));
        QVERIFY(m_camera->waitActions(1, kHangGuardMs));
        // Timed beside a sleeping thread of the same run: load delays both alike.
        const BesideSleep exit = timeBesideSleep(6000, [] { OnvifClient::shutdown(); });
        QVERIFY2(exit.within(), exit.text().constData());
        QVERIFY(log.contains("OnvifClient::run() close"));
        QVERIFY(m_camera->callNames().isEmpty()); // nothing after the call that was aborted
    }

    // A camera that answers each call after 1.5 s: the calls of one request stop at its
    // 8 s deadline (the imaging address would have been asked at 7.5 s and answered at
    // 9 s); the next request has a deadline of its own.
    void requestDeadline()
    {
        OnvifClient::shutdown();
        startClient(2000, 5000);
        m_camera->setReplyDelay(1500);
        LogCapture log;
        // At least the deadline; at most a bound timed beside a sleeping thread of the same
        // run (load delays both alike).
        const BesideSleep ended = timeBesideSleep(11000, [&] {
            post(request("cam1", kUrl, 1));
            QTRY_VERIFY_WITH_TIMEOUT(
                log.lines().filter(QRegularExpression("^OnvifClient::ptz_control exit _")).size() == 1, kHangGuardMs);
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(ended.tookMs >= 7900 && ended.within(), ended.text().constData());
        QVERIFY(log.contains("request deadline passed") || log.contains("no complete reply in time"));
        QVERIFY(!m_camera->callNames().contains("ContinuousMove"));
        QVERIFY(row("cam1").isEmpty());

        m_camera->setReplyDelay(0);
        m_camera->clearActions();
        post(request("cam1", kUrl, 1));
        QTRY_COMPARE_WITH_TIMEOUT(m_camera->callNames(), afterResolve({"GetProfiles", "ContinuousMove"}), kHangGuardMs);
    }

    void replyModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("error");
        QTest::newRow("silent") << 0 << "no complete reply in time";
        QTest::newRow("slow answer") << 1 << "no complete reply in time";
        QTest::newRow("endless interim replies") << 2 << "no complete reply in time";
        QTest::newRow("endless trailer lines") << 3 << "no complete reply in time";
        QTest::newRow("20000 attributes") << 4 << "an element with more than 256 attributes";
    }

    // Whatever the camera does with its reply, the first call ends within the 5 s
    // request time-out (and half a second for a loaded machine).
    void replyModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, error);
        OnvifClient::shutdown();
        startClient(2000, 5000);
        switch (mode) {
        case 0: m_camera->setSilent(true); break;
        case 1: m_camera->setReplyDelay(6000); break;
        case 2: m_camera->setEndlessReplies(FakeOnvifCamera::Endless::InterimReplies); break;
        case 3: m_camera->setEndlessReplies(FakeOnvifCamera::Endless::TrailerLines); break;
        case 4: m_camera->setReplyAttributes(20000); break;
        }
        LogCapture log;
        // An endless reply that restarts the 5 s time-out at every line never ends: the
        // guard stops that hang. Not as late as a second full time-out, timed beside a
        // sleeping thread of the same run (load delays both alike).
        const BesideSleep failed = timeBesideSleep(2 * 5000, [&] {
            post(request("cam1", kUrl, 1));
            QTRY_VERIFY_WITH_TIMEOUT(log.contains("OnvifClient::ptz_control exit _web_svc"), 60000);
        });
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(failed.within(), failed.text().constData());
        QVERIFY2(log.lines().filter(QRegularExpression("^onvif GetSystemDateAndTime .* failed: " + error + "$")).size() == 1,
                 qPrintable(log.lines().join('\n')));
        QVERIFY(row("cam1").isEmpty());
        OnvifClient::shutdown(); // before the camera goes
    }

    // The end of the worker writes its lines.
    void closeLines()
    {
        LogCapture log;
        OnvifClient::shutdown();
        QVERIFY(log.contains("OnvifClient::run() close"));
        QVERIFY(log.lines().filter(QRegularExpression("^OnvifClient::~OnvifClient\\s+false true$")).size() == 1);
    }
};

QTEST_GUILESS_MAIN(TestOnvifClient)
#include "tst_onvifclient.moc"
