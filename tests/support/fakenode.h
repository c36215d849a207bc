#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

// Address blocks for fake nodes: every test executable that binds the nodes' fixed
// ports takes its own block 127.0.<block>.x, so `ctest -j` runs never collide. Add a
// new block here for each new executable.
namespace FakeNodeBlock {
constexpr int NodeCommand = 10; // tst_nodecommand
constexpr int UdpSockets = 11;  // tst_udpsockets
constexpr int FakeNodeSelf = 12; // tst_fakenode
constexpr int Discovery = 21;      // tst_udpsearchthread
constexpr int FileUpload = 24;     // tst_filetcpthread
constexpr int BgImageUpload = 124; // tst_screenbgimgclient
constexpr int NodeMaintenance = 27; // tst_devmantainthread
constexpr int UserCommands = 127;   // tst_cmdmessageclient
constexpr int NodePolling = 112;    // tst_devsmantain
constexpr int Replay = 123;         // tst_setnodewalldatathread
constexpr int SourceTree = 36;      // tst_srcgrouplistwidget
constexpr int WallCommands = 38;    // tst_screencommands
constexpr int WallWindows = 39;     // tst_screenwindows
constexpr int WallCanvas = 65;      // tst_wallcanvaspaint
constexpr int WallEditing = 66;     // tst_screenediting
constexpr int WallBackgroundDisplay = 68; // tst_screenbackground
constexpr int StartupDiscovery = 51; // tst_startupdiscovery
constexpr int WallList = 78;         // tst_outputwidget
constexpr int WallBackground = 81;   // tst_wallvirscreen
constexpr int BackgroundPage = 82;   // tst_walllayoutframe
constexpr int PageBackground = 182;  // tst_pagebackground
constexpr int NodeLists = 87;        // tst_nodelists
constexpr int WallOsd = 83;          // tst_wallosdwidget
constexpr int KvmWindow = 86;       // tst_kvmwindow
constexpr int WallBinding = 79;     // tst_virwall1
constexpr int BindingDialog = 80;   // tst_bindnodedlg
constexpr int SourcePolling = 162;   // tst_sourcepollmanager
constexpr int EncoderCrop = 186;    // tst_sourcecropframe
constexpr int MatrixCommands = 69;   // tst_matrixcommands
constexpr int MatrixCanvas = 70;     // tst_matrixscreen
constexpr int MatrixDrops = 71;      // tst_matrixscreendrops
constexpr int MatrixPage = 72;       // tst_matrix
constexpr int SystemSettings = 88;  // tst_systemsettingform
constexpr int MaintenancePages = 188; // tst_moresettingform
constexpr int NodeNames = 189;     // tst_nodenames
constexpr int SettingsHeld = 191;  // tst_settingsheld
constexpr int EncoderCaption = 89;  // tst_encodesetfontdlg
constexpr int MatrixBackground = 84; // tst_matrixbackgrounddlg
constexpr int MatrixManagement = 85; // tst_genmatrixwalldlg
constexpr int SettingsWindow = 90;  // tst_settingswindow
constexpr int ScreenAudioPeers = 67; // tst_screenaudiopeers
constexpr int ScreenScenes = 74;     // tst_screenscenes
constexpr int MatrixAudioPeers = 73; // tst_matrixaudiopeers
constexpr int EditorNodes = 76;      // tst_editornodes (the page fixture's 127.0.0.21-.24, isolated)
constexpr int MatrixScenes = 75;     // tst_matrixscenes
constexpr int PageWalls = 77;        // tst_pagewalls
constexpr int ControlRoomBench = 200; // bench_controlroom
// Crowds (FakeNodeCrowd) take 127.<block>.0.0/16 instead.
constexpr int NodePollingCrowd = 113; // tst_pollscale
constexpr int NodeScaleBench = 201;   // bench_nodescale
} // namespace FakeNodeBlock

// One datagram a fake node received.
struct FakeDatagram
{
    qint64 msecs = 0;  // since the fake node was created
    QString source;    // sender's dotted address
    quint16 port = 0;  // sender's port
    QByteArray bytes;

    // F5 frame: first byte F5, last 5F, size = length byte + 5.
    bool isF5() const;
    // Anything that parses as a JSON object.
    bool isJson() const;
    QJsonObject json() const;
};

// One TCP connection a fake node accepted, captured until the client closed it.
struct FakeTcpConnection
{
    quint16 port = 0;
    QString source;
    QByteArray bytes;
    bool closed = false; // by the client (or by the fake in close-at-once mode)
};

// A file behind the 88-byte file header: NetMsgHeader, name[64], size, content.
struct FakeFileFrame
{
    quint32 command = 0;
    quint32 length = 0; // header word: bytes after the first 20
    QString name;
    quint32 size = 0;
    QByteArray content;
};

// A background-picture frame behind its 46-byte header (mark 66 55 44 33 at 20).
struct FakeBgFrame
{
    int width = 0;
    int height = 0;
    quint32 totalSize = 0;
    quint32 index = 0;
    int last = 0;
    QByteArray data;
};

// What a fake node says about itself in its binary replies and JSON answers.
struct FakeNodeInfo
{
    QString mac = QStringLiteral("02:00:00:00:00:01");
    int devType = 2;   // bit 0 encoder, bit 1 decoder
    int devModel = 1;
    int id = 0;
    QString version = QStringLiteral("V1.0.0");
    QString userName;  // user-defined name (0x5003)
    QString extra;     // further text (0x5003)
    int viChn = 0, viWidth = 1920, viHeight = 1080, viRate = 60;
    int voWidth = 1920, voHeight = 1080, voRate = 60;
    int inputChn = 0, inputState = 1;
    int mainWidth = 1920, mainHeight = 1080, mainFps = 30; // getvencattr id 0
    int subWidth = 640, subHeight = 360, subFps = 30;      // getvencattr id 1
};

// A node of the installation on its own loopback address, speaking the real wire
// formats with byte code of its own (never the production codec). Its sockets live on
// a thread of their own, so the code under test may block the test thread. It binds,
// answers and sends only on 127.0.0.0/8 (the loopback guard aborts otherwise).
class FakeNode
{
public:
    // Scripted behaviour of a TCP port once a client connected. Split sends the first
    // half of the bytes at once and the rest kSplitGapMs later.
    enum class TcpAnswer { Silence, Bytes, CloseAtOnce, Split };
    static constexpr int kSplitGapMs = 300;
    enum class TcpMode { Listening, NotListening, BacklogFull };
    // What a connection does once it received its first `bytes` bytes: stop reading, so
    // the client's sends stall, or reset the connection (RST) under the client's feet.
    enum class TcpCut { StopReading, Reset };

    static QString address(int block, int host); // "127.0.<block>.<host>"

    explicit FakeNode(const QString &address, const FakeNodeInfo &info = FakeNodeInfo());
    ~FakeNode();
    FakeNode(const FakeNode &) = delete;
    FakeNode &operator=(const FakeNode &) = delete;

    QString ip() const;
    void setInfo(const FakeNodeInfo &info);
    // Off, the datagrams that arrive are answered but not kept (commands() and
    // binaryRequests() stay as they were), so a bench polled for hours holds no growing
    // record of them. On by default.
    void setKeepDatagrams(bool on);

    // --- UDP 6004: command sink ---
    bool listenCommands(quint16 port = 6004);
    // Answer {"cmd":"getvencattr"} with code 0 and the two streams of the node info.
    void setAnswerVencAttr(bool on);
    QList<FakeDatagram> commands() const;
    // The clock the datagrams' msecs are read from: a test takes a cause's time on it.
    qint64 elapsedMs() const;
    bool waitCommands(int count, int timeoutMs = 3000) const;

    // --- UDP 7000: binary responder ---
    bool listenBinary(quint16 port = 7000);
    // Discovery seam: listen on listenIp:listenPort and send every answer to
    // answerIp:answerPort, from the node's own address.
    bool listenBinaryRoute(const QString &listenIp, quint16 listenPort, const QString &answerIp,
                           quint16 answerPort);
    void setBinaryAnswering(bool on);
    void setReplyDelay(int ms);
    // Cut (or zero-extend) the reply of replyCommand to length bytes; -1 restores it.
    void setReplyLength(quint32 replyCommand, int length);
    // The IP written into reply payloads, when it should differ from the node's own.
    void setPayloadIp(const QString &ip);
    QList<FakeDatagram> binaryRequests() const;
    bool waitBinaryRequests(int count, int timeoutMs = 3000) const;
    // An unsolicited encoder attribute report (0x67BB, 60 bytes) to ip:port.
    void sendVencAttrReport(const QString &ip, quint16 port, int tag = 0, int param = 0);
    // A raw datagram from the node's binary socket (or from its own address) to ip:port.
    void sendRaw(const QByteArray &bytes, const QString &ip, quint16 port);
    // The reply this node gives to a request command (0x6598 ... 0x7700), as built.
    QByteArray buildReply(quint32 requestCommand) const;
    // The reply a node of info with address ip gives to a request command, before any cut
    // of setReplyLength; empty for a command it does not answer.
    static QByteArray replyTo(quint32 requestCommand, const FakeNodeInfo &info, const QString &ip);
    // The answer to {"cmd":"getvencattr"}: code 0 and the two streams of info.
    static QByteArray vencAttrAnswer(const FakeNodeInfo &info);

    // --- TCP (9720 files and pictures, 8815 caption control) ---
    bool listenTcp(quint16 port, TcpMode mode = TcpMode::Listening);
    // Bytes are sent once the connection's first data arrived.
    void setTcpAnswer(quint16 port, TcpAnswer answer, const QByteArray &bytes = QByteArray());
    // Applies to connections accepted afterwards; the capture holds the bytes read.
    void setTcpCut(quint16 port, TcpCut cut, int bytes);
    QList<FakeTcpConnection> tcpConnections(quint16 port) const;
    // Waits until count connections on port were closed by their clients.
    bool waitTcpClosed(quint16 port, int count, int timeoutMs = 5000) const;

    // Stream decoders; complete is false when the stream ends inside a frame.
    static QList<FakeFileFrame> decodeFiles(const QByteArray &stream, bool *complete = nullptr);
    static QList<FakeBgFrame> decodeBackgroundFrames(const QByteArray &stream, bool *complete = nullptr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
