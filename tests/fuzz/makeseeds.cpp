// Writes the seed corpus of every fuzz target into the folder given (tests/fuzz/corpus):
// small valid inputs made by the tests' own builders, and the awkward cases (truncated
// headers, negative and huge lengths, texts without a terminating zero, JSON of the
// wrong types, deep nesting). Files of the same name are replaced; others, among them
// the inputs that once crashed a parser, stay.
#include "fakenode.h"
#include "packagebuilder.h"
#include "peerdbfiles.h"

#include "net/filetcpthread.h"
#include "net/netmsgheader.h"
#include "net/syncworkers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>

#include <sqlite3.h>

namespace {

// Builds the inputs in memory, one function per fuzz target, and writes each through put() into a
// folder named after the target. main() has to set g_out before it calls any of those functions,
// since put() starts every path with it. Small helpers make the headers separately from the
// bodies, which lets a seed announce a length that its body does not have. A file that cannot be
// read, made or written ends the program with status 1, and the seeds written until then stay.
QString g_out;

// The target has to be a name from kFuzzTargets, as that is also the corpus folder. The result of
// mkpath() needs no check of its own: opening a file in a missing folder fails and is reported
// below.
void put(const char *target, const QString &name, const QByteArray &bytes)
{
    const QString dir = g_out + '/' + target;
    QDir().mkpath(dir);
    QFile file(dir + '/' + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// All openings come first, then all closings: nested("[", "]", 2) gives "[[]]". The length is
// depth times the length of both parts, so 2000 pairs of brackets make 4000 bytes, a figure
// dbTransfers() writes into a header.
QByteArray nested(const char *open, const char *close, int depth)
{
    return QByteArray(open).repeated(depth) + QByteArray(close).repeated(depth);
}

// Everything but the command is zero. The command takes bytes 4 to 7, so size must be at least 8
// or the write would run past the end.
QByteArray datagram(quint32 command, int size)
{
    QByteArray b(size, '\0');
    qToLittleEndian<quint32>(command, b.data() + 4);
    return b;
}

void nodeReplies()
{
    FakeNodeInfo info;
    FakeNode node(QStringLiteral("127.0.0.2"), info);
    const struct { quint32 request; const char *name; } requests[] = {
        {0x6598, "search"}, {0x5002, "userdef"}, {0x679A, "viattr"},
        {0x679C, "voattr"}, {0x7646, "inputstate"}, {0x7700, "online"},
    };
    // Each request gives four seeds: the reply as built, its first half, its first 8 bytes, and a
    // copy with everything after those 8 bytes overwritten.
    for (const auto &r : requests) {
        const QByteArray reply = node.buildReply(r.request);
        put("nodereply", QString::fromLatin1(r.name), reply);
        put("nodereply", QString::fromLatin1(r.name) + "-half", reply.left(reply.size() / 2));
        put("nodereply", QString::fromLatin1(r.name) + "-header", reply.left(8));
        // Texts run to the end of the datagram without a terminating zero.
        QByteArray filled = reply;
        // Starting at 8 leaves the command field, bytes 4 to 7, as it was, so the datagram still
        // passes for the same kind of reply.
        for (int i = 8; i < filled.size(); ++i)
            filled[i] = 'A';
        put("nodereply", QString::fromLatin1(r.name) + "-noterm", filled);
    }
    put("nodereply", "vencreport", datagram(0x67BB, 60));
    // One byte shorter than the seed above, with the same command, so the two differ in length
    // alone.
    put("nodereply", "vencreport-short", datagram(0x67BB, 59));
    // Seven bytes end inside the command field, which would need an eighth.
    put("nodereply", "truncated-7", QByteArray(7, '\x99'));
    put("nodereply", "unknown", datagram(0x12345678, 64));
}

void vencAttr()
{
    put("vencattr", "valid",
        R"({"cmd":"getvencattr","code":0,"vencattr":[{"id":0,"width":1920,"height":1080,"fps":30},)"
        R"({"id":1,"width":640,"height":360,"fps":30}]})");
    put("vencattr", "code-error", R"({"cmd":"getvencattr","code":5,"vencattr":[]})");
    put("vencattr", "wrong-types",
        R"({"cmd":1,"code":"0","vencattr":{"id":"0"}})");
    // The first entries are not objects at all; the others have strings, containers, null or
    // numbers such as 1e300, far beyond any integer type, where a plain number belongs.
    put("vencattr", "stream-wrong-types",
        R"({"cmd":"getvencattr","vencattr":[1,"x",{"id":"0","width":[],"height":{},"fps":null},)"
        R"({"id":1e300,"width":-1e300,"height":1e-300,"fps":-0}]})");
    put("vencattr", "array", "[]");
    // 2000 levels go beyond the 1024 at which Qt's JSON parser gives up.
    put("vencattr", "deep", "{\"a\":" + nested("[", "]", 2000) + "}");
    put("vencattr", "unterminated", R"({"cmd":"getvencattr","vencattr":[{"id":0)");
    // An empty seed is still written: write() returns 0, which equals the size, so put() does not
    // take it for a failure.
    put("vencattr", "empty", QByteArray());
}

// An empty result counts as a failure and ends the program, so no seed is written that lacks the
// database its name promises.
QByteArray peerDb(PeerDbFiles::Shape shape)
{
    const QByteArray bytes = PeerDbFiles::bytes(shape);
    if (bytes.isEmpty()) {
        std::fprintf(stderr, "cannot make a database\n");
        std::exit(1);
    }
    return bytes;
}

void packages()
{
    // The first byte of a package seed is the target's own: it cuts the rest into pieces.
    const QByteArray whole("\xff", 1);
    // The length has to be given: without it the constructor would stop at the zero and make an
    // empty array. The target computes its piece size as byte * 7 + 1, so this one gives single
    // bytes, while 0xff gives 255 * 7 + 1 = 1786. Larger packages are cut even with "whole".
    const QByteArray bytewise("\0", 1);
    put("package", "pages", whole + PackageBuilder(2).add("main.json", "{}").add("project.projectui", "x").bytes());
    put("package", "pages-bytewise", bytewise + PackageBuilder(2).add("main.json", "{}").bytes());
    // One entry lies in a subfolder, the other has no content.
    put("package", "pictures", whole + PackageBuilder(3).add("sub/a.png", "png").add("b.png", "").bytes());
    put("package", "data", whole + PackageBuilder(4).add("database/x.db", "db").bytes());
    // The target's working folder lies many levels deep in its sandbox, so a file written three
    // levels above the data folder still lands where the target's check looks.
    put("package", "escape-dotdot", whole + PackageBuilder(3).add("../../../x", "x").bytes());
    put("package", "escape-absolute", whole + PackageBuilder(4).add("/tmp/x", "x").bytes());
    put("package", "name-noterm", whole + PackageBuilder(3).add(QByteArray(64, 'n'), "x").bytes());
    // 0x7fffffff is the largest signed 32-bit value; a reader that adds to it or multiplies it in
    // an int would overflow.
    put("package", "count-huge", whole + PackageBuilder(3).add("a", "x").setCount(0x7fffffff).bytes());
    put("package", "count-negative", whole + PackageBuilder(3).add("a", "x").setCount(-1).bytes());
    put("package", "length-negative", whole + PackageBuilder(3).add("a", "x").setLength(0, -5).bytes());
    put("package", "length-huge", whole + PackageBuilder(3).add("a", "x").setLength(0, 0x7fffffff).bytes());
    put("package", "packetsize-negative", whole + PackageBuilder(4).add("a", "x").setPacketSize(-76).bytes());
    put("package", "packetsize-short", whole + PackageBuilder(4).add("a", "xyz").setPacketSize(70).bytes());
    put("package", "type-unknown", whole + PackageBuilder(9).add("a", "x").bytes());
    // At most 40 bytes of the header, with no entry behind them.
    put("package", "header-truncated", whole + PackageBuilder(3).add("a", "x").header().left(40));
    // Entries landing on the live databases: a sound file, the shapes that must be refused.
    put("package", "database-sound", whole + PackageBuilder(4).add("database/Velstro.db", peerDb(PeerDbFiles::Sound)).bytes());
    put("package", "database-view",
        whole + PackageBuilder(4).add("database/Velstro.db", peerDb(PeerDbFiles::LoopingView)).bytes());
    // The text has 15 characters, and the first of the 600 zeros completes the 16-byte mark every
    // SQLite 3 file begins with. The file therefore looks like a database at first, but holds only
    // zeros after the mark.
    put("package", "database-log-garbage",
        whole + PackageBuilder(4).add("database/Velstro_Log.db", QByteArray("SQLite format 3") + QByteArray(600, '\0')).bytes());
}

void switchStore()
{
    put("switchstore", "valid", R"({"switch1":1,"switch2":0})");
    // The empty key is there because the target also asks for the value of an empty name.
    put("switchstore", "wrong-types", R"({"switch1":"1","switch2":[1],"":{"a":null}})");
    put("switchstore", "array", "[1,2,3]");
    // 1e400 is beyond the range of a double, which ends near 1.8e308; -1e308 still fits in one but
    // in no integer type.
    put("switchstore", "huge-number", R"({"switch1":1e400,"x":-1e308})");
    put("switchstore", "deep", "{\"switch1\":" + nested("{\"a\":", "}", 2000) + "}");
    put("switchstore", "not-json", "switch1=1\n");
    put("switchstore", "empty", QByteArray());
}

// The source argument is the root of the source tree. A shipped page that cannot be read ends the
// program rather than leaving the corpus without it.
void pageFiles(const QString &source)
{
    const QString en = source + "/Resources/data/Project/config/en/";
    for (const char *name : {"main.json", "tools.json"}) {
        QFile file(en + name);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            std::exit(1);
        }
        put("pagefile", QString::fromLatin1("shipped-") + name, file.readAll());
    }
    put("pagefile", "page-element",
        R"({"Control":[{"type":"Page","width":0,"height":-1,"bkcolor":"","bkimage":"../../x.png"}]})");
    // After the object with its mistyped values come a number, a text and null, so a reader also
    // meets array elements that are not objects.
    put("pagefile", "wrong-types",
        R"({"Control":[{"type":1,"x":"1","y":[],"w":{},"h":null,"name":2,"onlist":"x","offlist":{},)"
        R"("rects":"r","marklist":3,"min":"0","max":[]}, 5, "s", null]})");
    put("pagefile", "control-not-array", R"({"Control":{"type":"Page"}})");
    put("pagefile", "deep", "{\"Control\":[" + nested("[", "]", 2000) + "]}");
    put("pagefile", "unterminated", R"({"Control":[{"type":"Page","width":1920)");
    put("pagefile", "empty", QByteArray());
}

// Only the command at offset 4 and the length at offset 16 are replaced; the other bytes stay as
// build() wrote them. The length is not compared with any body, so the caller decides whether the
// two agree.
QByteArray frameHeader(quint32 command, quint32 length)
{
    // The same 20 bytes SyncFrame::build writes before a body, with any length.
    QByteArray h = SyncFrame::build(QJsonObject()).left(20);
    qToLittleEndian<quint32>(command, h.data() + 4);
    qToLittleEndian<quint32>(length, h.data() + 16);
    return h;
}

void syncFrames()
{
    // The first byte of a seed is the target's own: 0 feeds the frames one byte at a
    // time, 63 in pieces of 64.
    const QByteArray bytewise("\0", 1);
    const QByteArray pieces("\x3f", 1);
    const struct { const char *cmd; QStringList keys; } commands[] = {
        {"openwindow", {"id", "x", "y", "width", "height", "devid", "url", "suburl", "source_id"}},
        {"closewindow", {"id"}}, {"switchvideo", {"id", "stream"}},
        {"changewindow", {"id", "x", "y", "width", "height"}}, {"clearwindows", {}},
        {"openaudio", {"type", "vol", "url"}}, {"adjustaudio", {"vol"}}, {"closeaudio", {}},
        {"savescene", {"id", "name"}}, {"deletescene", {"id"}}, {"callscene", {"id"}},
        {"clearscenes", {}}, {"syncscene", {"id", "name"}},
        {"syncscenevideo", {"id", "sceneid", "x", "y", "width", "height", "type", "stream", "protocol", "devid",
                            "url", "suburl"}},
        {"syncsceneaudio", {"id", "sceneid", "type", "protocol", "url"}}, {"syncscenefinish", {}},
        {"updatewinlevel", {"list"}}, {"updatedatabase", {}},
    };
    QByteArray all;
    for (const auto &c : commands) {
        // Each command gives four seeds: valid and wrongly typed values, each for both wall types.
        for (int walltype : {1, 0}) {
            QJsonObject obj{{"cmd", c.cmd}, {"wallid", 1}, {"walltype", walltype}, {"outputip", "10.1.1.5"}};
            // The key decides the value. Everything that is neither an address, a text nor the
            // list becomes 1, so the numbers refer to each other: sceneid 1 matches the scene with
            // id 1.
            for (const QString &key : c.keys) {
                if (key == "url" || key == "suburl")
                    obj.insert(key, "rtsp://10.0.0.5/main");
                else if (key == "name" || key == "source_id")
                    obj.insert(key, "cam");
                else if (key == "list")
                    obj.insert(key, QJsonArray{QJsonObject{{"id", 1}, {"level", 2}}});
                else
                    obj.insert(key, 1);
            }
            const QByteArray frame = SyncFrame::build(obj);
            // Only the valid frames are joined, in table order, so the all-bytewise seed runs them
            // as one session in which openwindow comes before closewindow.
            all += frame;
            put("syncframes", QString("%1-%2").arg(c.cmd).arg(walltype ? "wall" : "matrix"), pieces + frame);
            // The same keys, every value of the wrong type.
            QJsonObject wrong{{"cmd", c.cmd}, {"wallid", "1"}, {"walltype", QJsonArray()}};
            // cmd keeps its valid text in the object above, so the frame still names a known
            // command and the bad values are what gets tested.
            for (const QString &key : c.keys)
                wrong.insert(key, key == "url" || key == "name" ? QJsonValue(5) : QJsonValue("x"));
            put("syncframes", QString("%1-%2-wrongtypes").arg(c.cmd).arg(walltype ? "wall" : "matrix"),
                pieces + SyncFrame::build(wrong));
        }
    }
    put("syncframes", "all-bytewise", bytewise + all);
    const QByteArray reply = R"({"cmd":"openwindow","code":0})";
    put("syncframes", "reply", pieces + frameHeader(SyncFrame::kCmdReply, quint32(reply.size())) + reply);
    // A complete frame follows the one without a body, so the seed also covers how the reader goes
    // on after a length of zero.
    put("syncframes", "empty-body", pieces + frameHeader(SyncFrame::kCmdMessage, 0) + SyncFrame::build({{"cmd", "clearwindows"}}));
    // One byte more than the 0xA00000 a body may hold.
    put("syncframes", "too-long", pieces + frameHeader(SyncFrame::kCmdMessage, 0xA00001) + "{}");
    // Read as a signed 32-bit number, this length would be -1.
    put("syncframes", "length-huge", pieces + frameHeader(SyncFrame::kCmdMessage, 0xFFFFFFFF) + "{}");
    // The body has 22 bytes, so the input ends while 78 of the announced 100 are still due.
    put("syncframes", "body-short", pieces + frameHeader(SyncFrame::kCmdMessage, 100) + R"({"cmd":"clearwindows"})");
    put("syncframes", "header-truncated", pieces + frameHeader(SyncFrame::kCmdMessage, 2).left(11));
    // The length is right; only the text fails to be JSON.
    put("syncframes", "not-json", pieces + frameHeader(SyncFrame::kCmdMessage, 5) + "cmd=1");
    const QByteArray deep = "{\"cmd\":\"clearwindows\",\"wallid\":1,\"walltype\":1,\"x\":" + nested("[", "]", 2000) + "}";
    put("syncframes", "deep", pieces + frameHeader(SyncFrame::kCmdMessage, quint32(deep.size())) + deep);
}

// A small sound database, as a node would send it.
QByteArray smallDatabase()
{
    // The folder is deleted when the function returns, by which time readAll() has copied the
    // bytes.
    QTemporaryDir dir;
    const QString path = dir.path() + "/small.db";
    sqlite3 *db = nullptr;
    // The chain stops at the first failure, so the statements are not run on a connection that did
    // not open.
    const bool made = dir.isValid() && sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK
                      && sqlite3_exec(db,
                                      "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                                      "CREATE INDEX t_name ON t(name);"
                                      "INSERT INTO t(name) VALUES ('a'),('b'),('c');",
                                      nullptr, nullptr, nullptr)
                             == SQLITE_OK;
    // Closed before the file is read, so SQLite is done with it. Closing also applies after a
    // failure: a failed open can still leave a handle, and a null one is accepted.
    sqlite3_close(db);
    QFile file(path);
    if (!made || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot make a database\n");
        std::exit(1);
    }
    return file.readAll();
}

// The status overwrites the four bytes at offset 8. The target goes on to the file only when the
// result it reads is 0, so any other status stands for a refusal.
QByteArray answer(quint32 status)
{
    QByteArray a = NetMsgHeader::encode(0x68A4, 0);
    qToLittleEndian<quint32>(status, a.data() + 8);
    return a;
}

// The length is counted from the encoded bytes, so header and body agree. Seeds that need a wrong
// length call NetMsgHeader::encode() themselves.
QByteArray versionReply(const QJsonObject &obj)
{
    const QByteArray body = QJsonDocument(obj).toJson(QJsonDocument::Compact);
    return NetMsgHeader::encode(0x6300, quint32(body.size())) + body;
}

void dbTransfers()
{
    // The first byte of a seed is the target's own: 1 a plain fetch, 0 a fetch that first
    // asks for the node's version (the local one being 5).
    const QByteArray plain("\1", 1);
    const QByteArray asking("\0", 1);
    const QByteArray db = smallDatabase();
    // Answer, file header and content, in the order the target consumes them, with the true size
    // announced. Both kinds of fetch end with this part.
    const QByteArray file = answer(0) + FileMsgHeader::encode(0x68A4, "Velstro.db", quint32(db.size())) + db;
    // Version 9 against the local 5, given as text like the other values.
    const QJsonObject newer{{"cmd", "getsysconfig"}, {"name", "sys_setting"}, {"key", "db_version"}, {"value", "9"}};
    put("dbtransfer", "fetch", plain + file);
    put("dbtransfer", "newer", asking + versionReply(newer) + file);
    // This and most of the replies below are copies of the good one with a single field changed,
    // so that field alone makes the difference. Changing a copy leaves newer as it was.
    QJsonObject same = newer;
    same.insert("value", "5");
    put("dbtransfer", "same-version", asking + versionReply(same) + file);
    QJsonObject notNumber = newer;
    // Begins with a digit, which tells a strict number check from one that stops at the first
    // letter.
    notNumber.insert("value", "9x");
    put("dbtransfer", "value-not-number", asking + versionReply(notNumber) + file);
    QJsonObject wrongTypes{{"cmd", 1}, {"name", QJsonArray()}, {"key", "db_version"}, {"value", 9}, {"code", "0"}};
    put("dbtransfer", "reply-wrong-types", asking + versionReply(wrongTypes) + file);
    QJsonObject failed = newer;
    failed.insert("code", 3);
    put("dbtransfer", "reply-code", asking + versionReply(failed) + file);
    // 4000 is the true length of the 2000 opening and 2000 closing brackets, so only the depth is
    // unusual.
    put("dbtransfer", "reply-deep", asking + NetMsgHeader::encode(0x6300, 4000) + nested("[", "]", 2000) + file);
    put("dbtransfer", "reply-length-zero", asking + NetMsgHeader::encode(0x6300, 0) + file);
    put("dbtransfer", "reply-length-huge", asking + NetMsgHeader::encode(0x6300, 0xA00001) + file);
    put("dbtransfer", "reply-header-truncated", asking + versionReply(newer).left(13));
    put("dbtransfer", "refused", plain + answer(1) + FileMsgHeader::encode(0x68A4, "Velstro.db", 4) + "abcd");
    // Nine bytes end inside the status field, which starts at offset 8.
    put("dbtransfer", "answer-truncated", plain + answer(0).left(9));
    put("dbtransfer", "header-truncated", plain + answer(0) + FileMsgHeader::encode(0x68A4, "x", 4).left(86));
    put("dbtransfer", "size-zero", plain + answer(0) + FileMsgHeader::encode(0x68A4, "Velstro.db", 0));
    put("dbtransfer", "size-huge", plain + answer(0) + FileMsgHeader::encode(0x68A4, "Velstro.db", 0xFFFFFFFF - 68) + db);
    // The header still announces the full size, while the last 100 bytes are missing.
    put("dbtransfer", "file-short", plain + file.left(file.size() - 100));
    // The text has exactly the 12 bytes announced, so it passes the size checks and reaches the
    // database check.
    put("dbtransfer", "not-database", plain + answer(0) + FileMsgHeader::encode(0x68A4, "Velstro.db", 12) + "not sqlite!!");
    // A sound header over damaged pages: the check must refuse it, not crash.
    QByteArray damaged = db;
    // SQLite's own header fills the first 100 bytes and stays whole. Page sizes are powers of two,
    // so a step of 97 hits a different offset from page to page, and the XOR with a nonzero value
    // changes each byte it touches.
    for (int i = 100; i < damaged.size(); i += 97)
        damaged[i] = char(damaged[i] ^ 0x5a);
    put("dbtransfer", "damaged-pages",
        plain + answer(0) + FileMsgHeader::encode(0x68A4, "Velstro.db", quint32(damaged.size())) + damaged);
    // The client's own schema, and the shapes that would hang or wipe it.
    const auto fetchOf = [&](const QByteArray &bytes) {
        // The size comes from the bytes passed in, so each database arrives as a complete fetch
        // and its content decides the outcome.
        return plain + answer(0) + FileMsgHeader::encode(0x68A4, "Velstro.db", quint32(bytes.size())) + bytes;
    };
    put("dbtransfer", "client-schema", fetchOf(peerDb(PeerDbFiles::Sound)));
    put("dbtransfer", "looping-view", fetchOf(peerDb(PeerDbFiles::LoopingView)));
    put("dbtransfer", "wiping-trigger", fetchOf(peerDb(PeerDbFiles::WipingTrigger)));
    put("dbtransfer", "foreign-tables", fetchOf(peerDb(PeerDbFiles::ForeignTables)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Counted after the application object is made, because QCoreApplication removes the arguments
    // it handles itself from argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    nodeReplies();
    vencAttr();
    packages();
    switchStore();
    // The path is fixed when the program is built, so the shipped pages come from that source tree
    // whatever the current folder is.
    pageFiles(QStringLiteral(VELSTRO_SOURCE_DIR));
    syncFrames();
    dbTransfers();
    return 0;
}
