#include "fuzzentries.h"

#include "core/globaldata.h"
#include "core/prompt.h"
#include "net/dataserver.h"
#include "db/dbfilereplace.h"
#include "net/devsmantainproc.h"
#include "net/filetcpthread.h"
#include "net/netmsgheader.h"
#include "net/nodeprotocol.h"
#include "net/syncfilework.h"
#include "net/syncframereader.h"
#include "net/synctcpjsondataprocmanager.h"
#include "net/thirddatamanager.h"
#include "pages/pagefile.h"

#include "dbtestutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The sandbox holds the working folder deep down, so a name that climbs out of the
// package folders still lands inside the sandbox, where the package target finds it.
struct Sandbox
{
    QTemporaryDir root;
    QString work;
    QString allowed; // where packages may write: the data folder and below
};

Sandbox *g_sandbox = nullptr;
FreshDb *g_syncDb = nullptr;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Makes the handler reachable without a socket: the poller's receive thread calls it
// with each datagram; so does the target.
class VencAttrReader : public DevsMantainJsonProc
{
public:
    using DevsMantainJsonProc::handleReply;
};

[[noreturn]] void escaped(const QString &path)
{
    std::fprintf(stderr, "package target: written outside the data folder: %s\n", qPrintable(path));
    std::fflush(stderr);
    std::abort();
}

// Aborts when the sandbox holds anything that is neither on the way to the data folder
// nor inside it.
void checkNothingOutside()
{
    const QString root = g_sandbox->root.path();
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(g_sandbox->allowed + '/'))
            continue;
        const QFileInfo info(path);
        const bool onTheWay = info.isDir() && !info.isSymLink()
                              && (g_sandbox->allowed + '/').startsWith(path + '/');
        const bool homeFolder = path.startsWith(g_sandbox->work + "/home");
        if (!onTheWay && !homeFolder)
            escaped(path);
    }
}

// Every question a message asks is answered No, as an operator might.
class NoPrompt : public Prompt
{
public:
    QMessageBox::StandardButton information(const QString &, const QString &, QMessageBox::StandardButtons,
                                            QMessageBox::StandardButton, QMessageBox::StandardButton) override
    {
        return QMessageBox::No;
    }
};

} // namespace

void fuzzInitOnce()
{
    if (g_sandbox)
        return;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "velstro_fuzz";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    qInstallMessageHandler(quietMessages);
    g_sandbox = new Sandbox;
    if (!g_sandbox->root.isValid())
        std::abort();
    g_sandbox->work = g_sandbox->root.path() + "/1/2/3/4/5/6/7/8/9/10/11/12/work";
    g_sandbox->allowed = g_sandbox->work + "/Resources/data";
    const QString home = g_sandbox->work + "/home";
    if (!QDir().mkpath(g_sandbox->allowed) || !QDir().mkpath(home + "/Documents/Tarvox")
        || !QDir::setCurrent(g_sandbox->work))
        std::abort();
    qputenv("HOME", QFile::encodeName(home));
    GlobalData::instance();
}

void fuzzRemoveFiles()
{
    if (g_syncDb)
        QDir(g_syncDb->files.dir()).removeRecursively();
    if (g_sandbox)
        g_sandbox->root.remove();
}

int fuzzNodeReply(const uint8_t *data, size_t size)
{
    // No setup: the reader is a pure function over the datagram.
    const NodeProtocol::NodeReply reply = NodeProtocol::readReply(bytesOf(data, size));
    volatile int kind = reply.kind;
    (void)kind;
    return 0;
}

int fuzzVencAttrReply(const uint8_t *data, size_t size)
{
    fuzzInitOnce();
    static VencAttrReader *reader = new VencAttrReader;
    reader->handleReply(bytesOf(data, size), QStringLiteral("127.0.0.2"));
    return 0;
}

int fuzzProjectPackage(const uint8_t *data, size_t size)
{
    fuzzInitOnce();
    // The first byte cuts the rest into pieces as a socket might deliver them.
    const size_t piece = size > 0 ? size_t(data[0]) * 7 + 1 : 1;
    DataServer server;
    bool complete = false;
    for (size_t at = size > 0 ? 1 : 0; at < size && !complete;) {
        const size_t n = qMin(piece, size - at);
        const DataServer::FeedResult result = server.feed(bytesOf(data + at, n));
        at += n;
        if (result == DataServer::FeedResult::Refused)
            break;
        complete = result == DataServer::FeedResult::Complete;
    }
    if (complete)
        server.onRecvCompleted();
    checkNothingOutside();
    QDir(g_sandbox->allowed).removeRecursively();
    QDir().mkpath(g_sandbox->allowed);
    return 0;
}

int fuzzSwitchStore(const uint8_t *data, size_t size)
{
    fuzzInitOnce();
    const QString path = GlobalData::instance()->getMidCtrlJsonPath();
    if (!writeFile(path, bytesOf(data, size)))
        std::abort();
    ThirdDataManager manager;
    volatile int sum = manager.getInt(QStringLiteral("switch1")) + manager.getInt(QString());
    (void)sum;
    manager.setValue(QStringLiteral("switch1"), 1);
    manager.slotSaveFile();
    return 0;
}

int fuzzPageFile(const uint8_t *data, size_t size)
{
    fuzzInitOnce();
    const QString path = g_sandbox->work + "/home/page.json";
    if (!writeFile(path, bytesOf(data, size)))
        std::abort();
    PageFileReader reader(1920, 1040);
    reader.setPageFolder(g_sandbox->work + "/home/");
    QVector<QJsonObject> elements;
    reader.load(path, &elements);
    for (const QJsonObject &element : qAsConst(elements)) {
        CommonKeys common;
        reader.readCommonKeys(element, &common);
        reader.resolveImagePath(common.normalImagePath);
        PageFileReader::fileNamePart(common.pressImagePath);
        StyleKeys style;
        reader.readItemStyle(element, &style);
        reader.readNextButtonStyle(element, &style);
        reader.readPrevButtonStyle(element, &style);
        SearchButtonKeys search;
        reader.readSearchButtonKeys(element, &search);
        SliderKeys slider;
        reader.readSliderKeys(element, &slider, QSize(common.w, common.h));
        QVector<CmdMessage> on;
        QVector<CmdMessage> off;
        PageFileReader::readCmdLists(element, &on, &off);
        int standard = 0, gridmode = 0, row = 0, col = 0, tw = 0, th = 0, walltype = 0;
        QVector<QRect> rects;
        PageFileReader::readGridLayout(element, &standard, &gridmode, &row, &col, &tw, &th, &walltype, &rects);
        QVector<MarkInfo> marks;
        PageFileReader::readMarkList(element, &marks);
        reader.scaleX(common.x + common.w);
        reader.scaleY(common.y + common.h);
    }
    return 0;
}

int fuzzSyncFrames(const uint8_t *data, size_t size)
{
    fuzzInitOnce();
    // One temporary database for the whole run: the handlers store into it.
    if (!g_syncDb)
        g_syncDb = new FreshDb;
    static NoPrompt prompt;
    Prompt::install(&prompt);
    if (!g_syncDb->files.isValid())
        std::abort();
    // The first byte cuts the rest into pieces as the socket might deliver them; the
    // reader is handed at most what it wants, as the receive loop does.
    const int piece = size > 0 ? int(data[0]) % 64 + 1 : 1;
    SyncFrameReader reader;
    const char *at = reinterpret_cast<const char *>(data) + (size > 0 ? 1 : 0);
    const char *end = reinterpret_cast<const char *>(data) + size;
    while (at < end) {
        const int offered = int(qMin<qint64>(qMin(piece, reader.wanted()), end - at));
        int used = 0;
        const SyncFrameReader::Step step = reader.feed(at, offered, &used);
        if (used < 0 || used > offered)
            std::abort();
        at += used;
        if (step == SyncFrameReader::Step::TooLong)
            break;
        if (step == SyncFrameReader::Step::Frame) {
            const QByteArray frame = reader.frame();
            SyncTcpJsonDataProcManager::instance()->onProcessData(QStringLiteral("127.0.0.2"), frame, frame.size());
        } else if (used == 0) {
            std::abort(); // a reader that takes nothing and wants more would hang the loop
        }
    }
    return 0;
}

int fuzzDbTransfer(const uint8_t *data, size_t size)
{
    fuzzInitOnce();
    // What a node sends during a fetch, taken as the transfer takes it. The first byte
    // chooses the fetch: 1 a plain one, anything else the one that first asks for the
    // node's database version (the local version being 5).
    const char *at = reinterpret_cast<const char *>(data);
    const char *end = at + size;
    if (at == end)
        return 0;
    const bool plain = *at++ == 1;
    if (!plain) {
        if (end - at < NetMsgHeader::kSize)
            return 0;
        const int length = SyncFileWork::versionReplyLength(at);
        at += NetMsgHeader::kSize;
        if (length < 0 || end - at < length)
            return 0;
        const QByteArray body(at, length);
        at += length;
        if (SyncFileWork::parseVersionReply(body, 5) != 0)
            return 0;
    }
    if (end - at < NetMsgHeader::kSize || SyncFileWork::answerResult(at) != 0)
        return 0;
    at += NetMsgHeader::kSize;
    if (end - at < FileMsgHeader::kSize)
        return 0;
    const quint32 fileSize = SyncFileWork::announcedFileSize(at);
    at += FileMsgHeader::kSize;
    if (fileSize == 0 || quint64(end - at) < fileSize)
        return 0;
    // The received file is what the client checks before it may replace the database.
    const QString path = g_sandbox->work + "/home/db_temp_127.0.0.2.db";
    if (!writeFile(path, QByteArray(at, int(fileSize))))
        std::abort();
    volatile bool sound = SQLiteDB::peerDatabaseProblem(path, SQLiteDB::DbSchema::Main).isEmpty();
    (void)sound;
    return 0;
}

const FuzzTarget kFuzzTargets[] = {
    // A UDP datagram holds at most 65507 bytes; replies are far shorter.
    {"nodereply", fuzzNodeReply, 65507},
    {"vencattr", fuzzVencAttrReply, 65507},
    // Packages may be far larger; a megabyte is enough to reach every path.
    {"package", fuzzProjectPackage, 1 << 20},
    {"switchstore", fuzzSwitchStore, 1 << 16},
    {"pagefile", fuzzPageFile, 1 << 18},
    // A few frames; one body may hold up to 0xA00000 bytes, more is refused.
    {"syncframes", fuzzSyncFrames, 0xA00000 + 4096},
    // A version reply may hold 0xA00000 bytes; a megabyte of database reaches every check.
    {"dbtransfer", fuzzDbTransfer, 0xA00000 + (1 << 20)},
    {nullptr, nullptr, 0},
};

const FuzzTarget *findFuzzTarget(const char *name)
{
    for (const FuzzTarget *t = kFuzzTargets; t->name; ++t) {
        if (std::strcmp(t->name, name) == 0)
            return t;
    }
    return nullptr;
}
