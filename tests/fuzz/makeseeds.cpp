// Writes the seed corpus of every fuzz target into the folder given (tests/fuzz/corpus):
// small valid inputs made by the tests' own builders, and the awkward cases (truncated
// headers, negative and huge lengths, texts without a terminating zero, JSON of the
// wrong types, deep nesting). Files of the same name are replaced; others, among them
// the inputs that once crashed a parser, stay.
#include "fakenode.h"
#include "packagebuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstdio>

namespace {

QString g_out;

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

QByteArray nested(const char *open, const char *close, int depth)
{
    return QByteArray(open).repeated(depth) + QByteArray(close).repeated(depth);
}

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
    for (const auto &r : requests) {
        const QByteArray reply = node.buildReply(r.request);
        put("nodereply", QString::fromLatin1(r.name), reply);
        put("nodereply", QString::fromLatin1(r.name) + "-half", reply.left(reply.size() / 2));
        put("nodereply", QString::fromLatin1(r.name) + "-header", reply.left(8));
        // Texts run to the end of the datagram without a terminating zero.
        QByteArray filled = reply;
        for (int i = 8; i < filled.size(); ++i)
            filled[i] = 'A';
        put("nodereply", QString::fromLatin1(r.name) + "-noterm", filled);
    }
    put("nodereply", "vencreport", datagram(0x67BB, 60));
    put("nodereply", "vencreport-short", datagram(0x67BB, 59));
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
    put("vencattr", "stream-wrong-types",
        R"({"cmd":"getvencattr","vencattr":[1,"x",{"id":"0","width":[],"height":{},"fps":null},)"
        R"({"id":1e300,"width":-1e300,"height":1e-300,"fps":-0}]})");
    put("vencattr", "array", "[]");
    put("vencattr", "deep", "{\"a\":" + nested("[", "]", 2000) + "}");
    put("vencattr", "unterminated", R"({"cmd":"getvencattr","vencattr":[{"id":0)");
    put("vencattr", "empty", QByteArray());
}

void packages()
{
    // The first byte of a package seed is the target's own: it cuts the rest into pieces.
    const QByteArray whole("\xff", 1);
    const QByteArray bytewise("\0", 1);
    put("package", "pages", whole + PackageBuilder(2).add("main.json", "{}").add("project.projectui", "x").bytes());
    put("package", "pages-bytewise", bytewise + PackageBuilder(2).add("main.json", "{}").bytes());
    put("package", "pictures", whole + PackageBuilder(3).add("sub/a.png", "png").add("b.png", "").bytes());
    put("package", "data", whole + PackageBuilder(4).add("database/x.db", "db").bytes());
    put("package", "escape-dotdot", whole + PackageBuilder(3).add("../../../x", "x").bytes());
    put("package", "escape-absolute", whole + PackageBuilder(4).add("/tmp/x", "x").bytes());
    put("package", "name-noterm", whole + PackageBuilder(3).add(QByteArray(64, 'n'), "x").bytes());
    put("package", "count-huge", whole + PackageBuilder(3).add("a", "x").setCount(0x7fffffff).bytes());
    put("package", "count-negative", whole + PackageBuilder(3).add("a", "x").setCount(-1).bytes());
    put("package", "length-negative", whole + PackageBuilder(3).add("a", "x").setLength(0, -5).bytes());
    put("package", "length-huge", whole + PackageBuilder(3).add("a", "x").setLength(0, 0x7fffffff).bytes());
    put("package", "packetsize-negative", whole + PackageBuilder(4).add("a", "x").setPacketSize(-76).bytes());
    put("package", "packetsize-short", whole + PackageBuilder(4).add("a", "xyz").setPacketSize(70).bytes());
    put("package", "type-unknown", whole + PackageBuilder(9).add("a", "x").bytes());
    put("package", "header-truncated", whole + PackageBuilder(3).add("a", "x").header().left(40));
}

void switchStore()
{
    put("switchstore", "valid", R"({"switch1":1,"switch2":0})");
    put("switchstore", "wrong-types", R"({"switch1":"1","switch2":[1],"":{"a":null}})");
    put("switchstore", "array", "[1,2,3]");
    put("switchstore", "huge-number", R"({"switch1":1e400,"x":-1e308})");
    put("switchstore", "deep", "{\"switch1\":" + nested("{\"a\":", "}", 2000) + "}");
    put("switchstore", "not-json", "switch1=1\n");
    put("switchstore", "empty", QByteArray());
}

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
    put("pagefile", "wrong-types",
        R"({"Control":[{"type":1,"x":"1","y":[],"w":{},"h":null,"name":2,"onlist":"x","offlist":{},)"
        R"("rects":"r","marklist":3,"min":"0","max":[]}, 5, "s", null]})");
    put("pagefile", "control-not-array", R"({"Control":{"type":"Page"}})");
    put("pagefile", "deep", "{\"Control\":[" + nested("[", "]", 2000) + "]}");
    put("pagefile", "unterminated", R"({"Control":[{"type":"Page","width":1920)");
    put("pagefile", "empty", QByteArray());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    nodeReplies();
    vencAttr();
    packages();
    switchStore();
    pageFiles(QStringLiteral(VELSTRO_SOURCE_DIR));
    return 0;
}
