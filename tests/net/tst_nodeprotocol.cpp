// Requests byte for byte and the reply readers, against bytes the test lays out itself.
#include "net/nodeprotocol.h"

#include <QDateTime>
#include <QtTest>

using namespace NodeProtocol;

namespace {

// Lays out a zero-filled message with the command at offset 4 and the payload length, size less
// the 20-byte header, at offset 12. msg(0x5002, 76) puts 02 50 at 4 and 38 (56) at 12. Two bytes
// of each word are written, which is enough for the values used here; size must be at least 20.
QByteArray msg(quint32 command, int size)
{
    QByteArray b(size, '\0');
    b[4] = char(command & 0xFF);
    b[5] = char(command >> 8);
    b[12] = char((size - 20) & 0xFF);
    b[13] = char((size - 20) >> 8);
    return b;
}

// Low byte first, whatever the machine's own order: 1280 is 0x500 and becomes 00 05 00 00.
void put32(QByteArray &b, int off, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[off + i] = char(v >> (8 * i));
}

// Overwrites exactly as many bytes as the text has and adds no closing zero. The end of the text
// comes from the zero fill of msg(), so a shorter text put over a longer one leaves the old tail
// standing. A text reaching past the end would make the array grow.
void putText(QByteArray &b, int off, const QByteArray &text)
{
    b.replace(off, text.size(), text);
}

// The layout shared by the video input, video output and input state requests: kind at 20, address
// at 24 and MAC at 88, both in 64-byte fields, then four bytes left zero.
QByteArray query(quint32 command, quint32 kind, const QByteArray &ip, const QByteArray &mac)
{
    QByteArray b = msg(command, 156);
    put32(b, 20, kind);
    putText(b, 24, ip);
    putText(b, 88, mac);
    return b;
}

// Builds the full 485-byte answer and cuts it last, so every field is written inside the array and
// a shortened answer still states the full payload length of 465.
QByteArray searchAnswer(int size = 485)
{
    QByteArray b = msg(0x6599, 485);
    put32(b, 28, 3);
    putText(b, 34, "10.0.0.12");
    putText(b, 226, "V2.3.4");
    putText(b, 286, "AA:BB:CC:DD:EE:01");
    // The model is this one byte: with 3 right after it, it must read as 0x21 and not as 0x0321.
    b[414] = char(0x21);
    b[415] = 3;
    // The id is the last two bytes, low byte first: 39 30 is 0x3039, or 12345.
    b[483] = 0x39;
    b[484] = 0x30;
    b.resize(size);
    return b;
}

// The four words from 152 mean different things by command. For an input (0x679B) they are
// channel, width, height, rate; for an output (0x679D) width, height, rate and a word whose value
// does not show in the result.
QByteArray attrReply(quint32 command, int size, quint32 a152, quint32 a156, quint32 a160, quint32 a164)
{
    // At least 168 bytes, so that the last word at 164 fits even for the 167-byte row; the resize
    // at the end makes the real cut.
    QByteArray b = msg(command, qMax(size, 168));
    put32(b, 20, command == 0x679B ? 1 : 2);
    putText(b, 24, "10.0.0.20");
    putText(b, 88, "AA:BB:CC:DD:EE:20");
    put32(b, 152, a152);
    put32(b, 156, a156);
    put32(b, 160, a160);
    put32(b, 164, a164);
    b.resize(size);
    return b;
}

} // namespace

// Lets the enum travel through QVariant, which test columns and QFETCH need. It specialises a
// template of Qt's, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(NodeProtocol::NodeReply::Kind)

class TestNodeProtocol : public QObject
{
    Q_OBJECT
private slots:
    void requests_data()
    {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");

        // 25 bytes: the 20-byte header with length 5, then 03 and four zeros.
        QTest::newRow("on-line check") << buildOnlineCheck()
                                       << QByteArray::fromHex("00000000007700000000000005000000000000000300000000");
        // Passing a fixed time keeps this row repeatable; the request stamped with the real clock
        // has its own test below.
        QByteArray search = msg(0x6598, 36);
        put32(search, 20, 1700000000);
        put32(search, 28, 3);
        QTest::newRow("search") << buildSearchRequest(1700000000) << search;

        QByteArray user = msg(0x5002, 76);
        putText(user, 20, "10.0.0.7");
        putText(user, 40, "AA:BB:CC:DD:EE:FF");
        QTest::newRow("user-defined info") << buildUserDefInfoRequest("10.0.0.7", "AA:BB:CC:DD:EE:FF") << user;
        // The address field runs from 20 to 39, so 19 characters and a closing zero fit before the
        // MAC at 40.
        QByteArray userLong = msg(0x5002, 76);
        putText(userLong, 20, "1234567890123456789");
        QTest::newRow("user-defined info, ip cut to 19")
            << buildUserDefInfoRequest("1234567890123456789012345", "") << userLong;

        // The MAC field is the last 36 bytes, 40 to 75, which leaves 35 characters and a zero.
        QByteArray userMacLong = msg(0x5002, 76);
        putText(userMacLong, 40, QByteArray(35, 'm'));
        QTest::newRow("user-defined info, mac cut to 35")
            << buildUserDefInfoRequest("", QString(40, 'm')) << userMacLong;
        QTest::newRow("input state, texts cut to 63")
            << buildInputStateRequest(QString(70, 'i'), QString(70, 'm'))
            << query(0x7646, 3, QByteArray(63, 'i'), QByteArray(63, 'm'));

        QTest::newRow("video input") << buildViAttrRequest("10.0.0.7", "AA:BB:CC:DD:EE:FF")
                                     << query(0x679A, 1, "10.0.0.7", "AA:BB:CC:DD:EE:FF");
        QTest::newRow("video output") << buildVoAttrRequest("10.0.0.7", "AA:BB:CC:DD:EE:FF")
                                      << query(0x679C, 2, "10.0.0.7", "AA:BB:CC:DD:EE:FF");
        QTest::newRow("input state") << buildInputStateRequest("10.0.0.7", "AA:BB:CC:DD:EE:FF")
                                     << query(0x7646, 3, "10.0.0.7", "AA:BB:CC:DD:EE:FF");
        // The wildcards are ordinary texts to the builders and land in the same fields as a real
        // address and MAC.
        QTest::newRow("unicast wildcard") << buildViAttrRequest(kWildcardIp, kWildcardMac)
                                          << query(0x679A, 1, "255.255.255.255", "FF:FF:FF:FF:FF:FF");
        QTest::newRow("unicast user-defined wildcard")
            << buildUserDefInfoRequest(kWildcardIp, kWildcardMac) << [] {
                   QByteArray b = msg(0x5002, 76);
                   putText(b, 20, "255.255.255.255");
                   putText(b, 40, "FF:FF:FF:FF:FF:FF");
                   return b;
               }();
    }
    void requests()
    {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        QCOMPARE(built.toHex(), expected.toHex());
    }

    void searchCarriesTheClock()
    {
        // The clock may tick while the request is built, so the stamp is held between two readings
        // and not compared with one.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const QByteArray b = buildSearchRequest();
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(b.size(), 36);
        // Plain char may be signed, so each byte passes through quint8; otherwise one of 0x80 or
        // more would spread ones over the higher bits. The top byte is widened to 64 bits before
        // its shift so that it cannot reach an int's sign bit. 1700000000 is stored as 00 f1 53
        // 65.
        const qint64 stamped = qint64(quint8(b[20]) | quint8(b[21]) << 8 | quint8(b[22]) << 16)
                               | qint64(quint8(b[23])) << 24;
        QVERIFY(stamped >= before && stamped <= after);
        QCOMPARE(b.mid(24), QByteArray::fromHex("000000000300000000000000"));
    }

    void searchReply_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("devType");
        QTest::addColumn<int>("devModel");
        QTest::addColumn<int>("id");

        QTest::newRow("485 bytes") << searchAnswer() << "10.0.0.12" << "AA:BB:CC:DD:EE:01" << "V2.3.4" << 3 << 0x21
                                   << 12345;
        // The cut takes the id's high byte. The half that is left must not be read as 0x39, so the
        // id is 0.
        QTest::newRow("484 bytes, no id") << searchAnswer(484) << "10.0.0.12" << "AA:BB:CC:DD:EE:01" << "V2.3.4" << 3
                                          << 0x21 << 0;
        // The 25 characters fit the datagram's 64-byte field; it is the record that keeps no more
        // than 19.
        QByteArray longIp = searchAnswer();
        putText(longIp, 34, "1234567890123456789012345");
        QTest::newRow("25-character ip") << longIp << "1234567890123456789" << "AA:BB:CC:DD:EE:01" << "V2.3.4" << 3
                                         << 0x21 << 12345;
        QByteArray fullVersion = searchAnswer();
        putText(fullVersion, 226, "ABCDEFGHIJKLMNOPQRST"); // fills its 20 bytes, no zero
        QTest::newRow("version filling its field") << fullVersion << "10.0.0.12" << "AA:BB:CC:DD:EE:01"
                                                   << "ABCDEFGHIJKLMNOPQRST" << 3 << 0x21 << 12345;
        // Without a zero the text runs on into the next field; the record keeps 31 bytes.
        QByteArray runOnVersion = fullVersion;
        // 20 and 16 bytes make a text of 36, of which the record keeps the first 20 and 11 more,
        // up to "01234".
        putText(runOnVersion, 246, "uvwxyz0123456789");
        QTest::newRow("version running on into the next field")
            << runOnVersion << "10.0.0.12" << "AA:BB:CC:DD:EE:01" << "ABCDEFGHIJKLMNOPQRSTuvwxyz01234" << 3 << 0x21
            << 12345;
        QByteArray runOnIp = searchAnswer();
        // 64 characters fill the field from 34 to 97 and "22" follows directly, so the reader
        // meets no zero inside the field and the record's limit of 19 has to hold.
        putText(runOnIp, 34, QByteArray(64, '1'));
        putText(runOnIp, 98, "22");
        QTest::newRow("ip filling its field") << runOnIp << QString(19, '1') << "AA:BB:CC:DD:EE:01" << "V2.3.4" << 3
                                              << 0x21 << 12345;
        // 40 bytes leave six of the address, 34 to 39. The device type at 28 is still inside; all
        // that lies beyond the end reads as empty or zero.
        QTest::newRow("text cut at the datagram's end")
            << searchAnswer(40) << "10.0.0" << "" << "" << 3 << 0 << 0;
        // The command alone makes this a search reply, even with no payload at all.
        QTest::newRow("header only") << searchAnswer(20) << "" << "" << "" << 0 << 0 << 0;

        // Bytes a faulty or hostile node puts in its texts: a MAC that is not six hex
        // pairs reads as empty; invalid UTF-8 and control characters become U+FFFD.
        const auto withMac = [](const QByteArray &mac) {
            QByteArray b = searchAnswer();
            // The old MAC is wiped first because putText leaves what it does not cover:
            // "AA:BB:CC:DD:EE" over the old text would keep its ":01" and be a valid MAC again.
            putText(b, 286, QByteArray(20, '\0'));
            putText(b, 286, mac);
            return b;
        };
        // Hyphens are accepted as well as colons, and the text is passed on as sent, with its case
        // and separators.
        QTest::newRow("mac with hyphens") << withMac("aa-bb-cc-dd-ee-0f") << "10.0.0.12" << "aa-bb-cc-dd-ee-0f"
                                          << "V2.3.4" << 3 << 0x21 << 12345;
        // 17 characters, the right length for a MAC, so checking the length would not be enough to
        // refuse it.
        QTest::newRow("mac with a line feed") << withMac("AA:BB:CC:DD:EE:0\n") << "10.0.0.12" << "" << "V2.3.4" << 3
                                              << 0x21 << 12345;
        QTest::newRow("mac of five pairs") << withMac("AA:BB:CC:DD:EE") << "10.0.0.12" << "" << "V2.3.4" << 3 << 0x21
                                           << 12345;
        // Either separator will do, but one MAC has to keep to the same one throughout.
        QTest::newRow("mac with mixed separators") << withMac("AA:BB-CC:DD:EE:01") << "10.0.0.12" << "" << "V2.3.4"
                                                   << 3 << 0x21 << 12345;
        QTest::newRow("mac not hex") << withMac("AA:BB:CC:DD:EE:GG") << "10.0.0.12" << "" << "V2.3.4" << 3 << 0x21
                                     << 12345;
        QByteArray badVersion = searchAnswer();
        // The size of 5 takes in the literal's closing zero. Without it the ".4" left over from
        // "V2.3.4" would follow the control character.
        putText(badVersion, 226, QByteArray("V\xFF\xFE\x01", 5));
        QTest::newRow("version bytes FF FE")
            << badVersion << "10.0.0.12" << "AA:BB:CC:DD:EE:01" << QString::fromUtf8("V\uFFFD\uFFFD\uFFFD") << 3
            << 0x21 << 12345;
    }
    void searchReply()
    {
        QFETCH(QByteArray, datagram);
        const NodeReply r = readReply(datagram);
        QCOMPARE(r.kind, NodeReply::Search);
        QTEST(QString(r.search.ip), "ip");
        QTEST(QString(r.search.mac), "mac");
        QTEST(QString(r.search.version), "version");
        QTEST(int(r.search.dev_type), "devType");
        QTEST(int(r.search.dev_model), "devModel");
        QTEST(int(r.search.id), "id");
        // The reader is given the bytes and not the way they came, so it leaves this mark at 0.
        QCOMPARE(r.search.from_broadcast, 0);
    }

    void attributes_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<NodeReply::Kind>("kind");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("chn");
        QTest::addColumn<int>("rate");

        // An input reply needs 204 bytes and an output reply 168, and one byte less is ignored.
        // The zeros in the ignored rows are fillers: attributes() returns before it reads them.
        QTest::newRow("input 203 bytes") << attrReply(0x679B, 203, 2, 1920, 1080, 60) << NodeReply::Ignored << 0 << 0
                                         << 0 << 0;
        QTest::newRow("input 204 bytes") << attrReply(0x679B, 204, 2, 1920, 1080, 60) << NodeReply::ViAttr << 1920
                                         << 1080 << 2 << 60;
        QTest::newRow("output 167 bytes") << attrReply(0x679D, 167, 3840, 2160, 30, 9) << NodeReply::Ignored << 0
                                          << 0 << 0 << 0;
        // The first word is the width here, so the channel is not taken from the datagram: it is
        // 1, and the 9 at offset 164 shows up nowhere.
        QTest::newRow("output 168 bytes, chn always 1")
            << attrReply(0x679D, 168, 3840, 2160, 30, 9) << NodeReply::VoAttr << 3840 << 2160 << 1 << 30;
        // An output's size is stored and pictures are scaled to it: cut to the largest unit screen.
        QTest::newRow("output larger than any screen")
            << attrReply(0x679D, 168, 30000, 0x7fffffff, 30, 9) << NodeReply::VoAttr << 3840 << 2160 << 1 << 30;
        // The limit of 3840 x 2160 is for outputs; an input keeps the size it reports.
        QTest::newRow("input sizes are not outputs")
            << attrReply(0x679B, 204, 2, 30000, 30000, 60) << NodeReply::ViAttr << 30000 << 30000 << 2 << 60;
    }
    void attributes()
    {
        QFETCH(QByteArray, datagram);
        const NodeReply r = readReply(datagram);
        QTEST(r.kind, "kind");
        if (r.kind == NodeReply::Ignored)
            return;
        QCOMPARE(QString(r.attr.ip), QString("10.0.0.20"));
        QCOMPARE(QString(r.attr.mac), QString("AA:BB:CC:DD:EE:20"));
        QCOMPARE(r.attr.type, r.kind == NodeReply::ViAttr ? 1 : 2);
        QTEST(int(r.attr.width), "width");
        QTEST(int(r.attr.height), "height");
        QTEST(int(r.attr.chn), "chn");
        QTEST(int(r.attr.rate), "rate");
    }

    void userDefInfo_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("name");

        // Address at 20, MAC at 40, extra at 72 and name at 88, with the name's field ending at
        // the datagram's last byte.
        QByteArray b = msg(0x5003, 152);
        putText(b, 20, "10.0.0.30");
        putText(b, 40, "AA:BB:CC:DD:EE:30");
        putText(b, 72, "xyz");
        putText(b, 88, QString::fromUtf8("大厅一号").toUtf8());
        QTest::newRow("plain") << b << "10.0.0.30" << "AA:BB:CC:DD:EE:30" << QByteArray("xyz")
                               << QString::fromUtf8("大厅一号");

        QByteArray full = b;
        putText(full, 72, "0123456789abcdef");  // 16 bytes, no zero: runs on into the name
        // No zero follows anywhere, so the reader has to stop at the end of the data. The record
        // then keeps 15 characters of the extra text and 63 of the name, leaving room for the
        // closing zero.
        putText(full, 88, QByteArray(64, 'n')); // 64 bytes up to the datagram's end
        QTest::newRow("texts filling their fields")
            << full << "10.0.0.30" << "AA:BB:CC:DD:EE:30" << QByteArray("0123456789abcde") << QString(63, 'n');

        QByteArray ipRunsOn = b;
        // The address is returned as a QString, with no fixed size to cut it, so it goes on to the
        // first zero: its own 20 characters and the 17 of the MAC. The MAC is still read from its
        // own offset.
        putText(ipRunsOn, 20, "10.0.0.30.0.0.0.0.00"); // 20 bytes, no zero
        QTest::newRow("ip running on into the mac")
            << ipRunsOn << "10.0.0.30.0.0.0.0.00AA:BB:CC:DD:EE:30" << "AA:BB:CC:DD:EE:30" << QByteArray("xyz")
            << QString::fromUtf8("大厅一号");

        QByteArray badMac = b;
        putText(badMac, 40, "AA:BB:CC:DD:EE:3\n");
        QTest::newRow("mac with a line feed") << badMac << "10.0.0.30" << "" << QByteArray("xyz")
                                              << QString::fromUtf8("大厅一号");

        // 94 bytes leave six of the name, 88 to 93, which are two whole characters of three UTF-8
        // bytes.
        QTest::newRow("cut inside the name")
            << b.left(94) << "10.0.0.30" << "AA:BB:CC:DD:EE:30" << QByteArray("xyz") << QString::fromUtf8("大厅");
    }
    void userDefInfo()
    {
        QFETCH(QByteArray, datagram);
        const NodeReply r = readReply(datagram);
        QCOMPARE(r.kind, NodeReply::UserDef);
        QTEST(r.ip, "ip");
        QTEST(r.mac, "mac");
        QTEST(QByteArray(r.userDef.extra), "extra");
        QTEST(QString::fromUtf8(r.userDef.name), "name");
    }

    void inputStateReportsThePayloadAddress()
    {
        QByteArray b = msg(0x7647, 161);
        putText(b, 24, "10.0.0.3");
        putText(b, 88, "AA:BB:CC:DD:EE:03");
        // The channel is a word at 152, while the state is the single byte at 160, the last of the
        // 161.
        put32(b, 152, 2);
        b[160] = 1;
        const NodeReply r = readReply(b);
        QCOMPARE(r.kind, NodeReply::InputState);
        QCOMPARE(r.ip, QString("10.0.0.3"));
        QCOMPARE(r.mac, QString("AA:BB:CC:DD:EE:03"));
        QCOMPARE(r.chn, 2);
        QCOMPARE(r.state, 1);
        // Cut before the state byte: it reads as zero.
        QCOMPARE(readReply(b.left(160)).state, 0);
    }

    void vencAttrReport()
    {
        // 60 is the smallest size accepted, as the last check shows with 59. The fields are words
        // at 20, 24, 36, 40 and 44.
        QByteArray b = msg(0x67BB, 60);
        put32(b, 20, 7);
        put32(b, 24, 8);
        put32(b, 36, 1280);
        put32(b, 40, 720);
        put32(b, 44, 25);
        const NodeReply r = readReply(b);
        QCOMPARE(r.kind, NodeReply::VencAttr);
        QCOMPARE(r.venc.tag, 7);
        QCOMPARE(r.venc.param, 8);
        QCOMPARE(r.venc.width, 1280);
        QCOMPARE(r.venc.height, 720);
        QCOMPARE(r.venc.fps, 25);
        // No address is read from this report, so the field stays empty.
        QCOMPARE(QString(r.venc.ip), QString());
        QCOMPARE(readReply(b.left(59)).kind, NodeReply::Ignored);
    }

    void ignored_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::newRow("empty") << QByteArray();
        // Cut inside the command word at 4 to 7. The two bytes that tell commands apart are there,
        // but the word is not complete.
        QTest::newRow("7 bytes") << msg(0x7701, 20).left(7);
        QTest::newRow("unknown command") << msg(0x7702, 40);
        // The search request differs from its answer by one, 0x6598 against 0x6599, and must not
        // pass for a reply.
        QTest::newRow("a request") << msg(0x6598, 36);
    }
    void ignored()
    {
        QFETCH(QByteArray, datagram);
        QCOMPARE(readReply(datagram).kind, NodeReply::Ignored);
    }

    void onlineAnswerNeedsOnlyTheCommand()
    {
        // Eight bytes just complete the command word, and that is enough here: neither the full
        // 20-byte header nor a payload is required.
        QCOMPARE(readReply(msg(0x7701, 20).left(8)).kind, NodeReply::Online);
    }
};

QTEST_GUILESS_MAIN(TestNodeProtocol)
#include "tst_nodeprotocol.moc"
