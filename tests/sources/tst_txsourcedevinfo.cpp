// The encoder source record: every field of the row for an encoder's channel 0, the name
// rule, the multicast groups (only the last two octets count), unreadable addresses, the
// printed group lines and rows that repeat byte for byte.
#include "sources/txsourcedevinfo.h"

#include "stdoutcapture.h"

#include <QtTest>

#include <cstring>

namespace {

// Gives back a row that was a non-zero pattern before the fill, so a field left unwritten shows up
// as 0xA5 bytes and cannot pass for a zero.
DataQRM_Source_DevInfo filled(const char *ip, int devId, const QString &name)
{
    DataQRM_Source_DevInfo row;
    std::memset(&row, 0xA5, sizeof row); // whatever was there must not survive
    fillTxSourceDevInfo(&row, ip, devId, name);
    return row;
}

// Compares raw bytes, so it sees leftovers behind a terminator, where a QByteArray built from the
// field stops reading. True when n is 0.
bool allZero(const void *p, size_t n)
{
    const auto *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i])
            return false;
    return true;
}

} // namespace

// QtTest runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name without that ending.
class TestTxSourceDevInfo : public QObject
{
    Q_OBJECT
private slots:
    void encoderRow()
    {
        // Has to exist before the row is filled, because the group lines are printed during the
        // fill.
        StdoutCapture out;
        const DataQRM_Source_DevInfo row = filled("192.168.1.23", 5, QStringLiteral("N/A"));
        QCOMPARE(out.text(), QByteArray("add 192.168.1.23 mainCastIP:239.230.1.23 \n"
                                        "add 192.168.1.23 subCastIP:239.240.1.23 \n"));
        QCOMPARE(QByteArray(row.name), QByteArray("192.168.1.23"));
        QCOMPARE(QByteArray(row.ip), QByteArray("192.168.1.23"));
        QCOMPARE(QByteArray(row.media_url), QByteArray("192.168.1.23:9705/channel=0/stream=0"));
        QCOMPARE(QByteArray(row.sub_media_url), QByteArray("192.168.1.23:9705/channel=0/stream=1"));
        // md5sum of "192.168.1.23:9705/channel=0/stream=0"
        QCOMPARE(QByteArray(row.id), QByteArray("0878166417d5a9564d0f98a32e3e069e"));
        QCOMPARE(QByteArray(row.m_multicast_ip), QByteArray("239.230.1.23"));
        QCOMPARE(row.m_multicast_port, 1000);
        QCOMPARE(QByteArray(row.s_multicast_ip), QByteArray("239.240.1.23"));
        QCOMPARE(row.s_multicast_port, 2000);
        QCOMPARE(row.dev_id, 5);
        // QCOMPARE wants the same type on both sides, hence the int casts here and the qint64 zero
        // for sort.
        QCOMPARE(int(row.type), 1);
        QCOMPARE(row.trans_type, 7);
        QCOMPARE(row.port, 9705);
        QCOMPARE(int(row.width), 1920);
        QCOMPARE(int(row.height), 1080);
        QCOMPARE(int(row.sub_width), 1280);
        QCOMPARE(int(row.sub_height), 720);
        QCOMPARE(int(row.encode_type), 0);
        QCOMPARE(int(row.fps), 60);
        QCOMPARE(int(row.b_bframe), 0);
        QCOMPARE(int(row.ref_frame), 1);
        QCOMPARE(int(row.b_audio), 1);
        QCOMPARE(int(row.audio_type), 0);
        QCOMPARE(row.audio_sample_rate, 48000);
        QCOMPARE(row.audio_frame_cnt, 480);
        QCOMPARE(int(row.audio_width), 1);
        QCOMPARE(int(row.audio_mode), 1);
        QCOMPARE(row.group_id, 0);
        QCOMPARE(int(row.b_server), 0);
        QVERIFY(allZero(row.server_ip, sizeof row.server_ip));
        QCOMPARE(row.sort, qint64(0));
        // Text fields hold nothing behind their terminator.
        QVERIFY(allZero(row.id + 32, sizeof row.id - 32));
        // The address has 12 characters, so the check begins at the terminator itself, as it does
        // for the id after its 32 hex digits.
        QVERIFY(allZero(row.name + 12, sizeof row.name - 12));
    }

    void nameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("expected");
        // Only this exact upper-case spelling gives way to the address; the next row keeps its
        // lower-case text.
        QTest::newRow("N/A") << QStringLiteral("N/A") << QByteArray("192.168.1.23");
        QTest::newRow("n/a stays") << QStringLiteral("n/a") << QByteArray("n/a");
        QTest::newRow("empty") << QString() << QByteArray("192.168.1.23");
        // Cut to 63 bytes, which leaves index 63 for the terminator.
        QTest::newRow("70 bytes") << QString(70, QLatin1Char('x')) << QByteArray(63, 'x');
        // Five characters of three bytes each: 15 bytes, well short of the cut.
        QTest::newRow("utf-8") << QStringLiteral("大厅编码器") << QStringLiteral("大厅编码器").toUtf8();
    }
    void nameRule()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, expected);
        StdoutCapture out;
        const DataQRM_Source_DevInfo row = filled("192.168.1.23", 1, name);
        // The length is bounded by the field, so a lost terminator fails the comparison and does
        // not read past the array.
        QCOMPARE(QByteArray(row.name, int(qstrnlen(row.name, sizeof row.name))), expected);
        // For the short names this also shows that the end of the field was overwritten, since
        // filled() had put 0xA5 there.
        QCOMPARE(row.name[63], '\0');
    }

    void multicastGroups_data()
    {
        QTest::addColumn<QByteArray>("ip");
        QTest::addColumn<QByteArray>("mainGroup");
        QTest::addColumn<QByteArray>("subGroup");
        QTest::newRow("10.0.1.23") << QByteArray("10.0.1.23") << QByteArray("239.230.1.23") << QByteArray("239.240.1.23");
        QTest::newRow("192.168.1.23") << QByteArray("192.168.1.23") << QByteArray("239.230.1.23")
                                      << QByteArray("239.240.1.23");
        QTest::newRow("empty") << QByteArray("") << QByteArray("239.230.0.0") << QByteArray("239.240.0.0");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("239.230.0.0") << QByteArray("239.240.0.0");
        // The third number, 2, is still used and the absent fourth counts as 0.
        QTest::newRow("three numbers") << QByteArray("10.1.2") << QByteArray("239.230.2.0")
                                       << QByteArray("239.240.2.0");
        // Each number keeps its low eight bits: 300 - 256 = 44 and 511 - 256 = 255.
        QTest::newRow("octets above 255") << QByteArray("1.2.300.511") << QByteArray("239.230.44.255")
                                          << QByteArray("239.240.44.255");
    }
    void multicastGroups()
    {
        QFETCH(QByteArray, ip);
        QFETCH(QByteArray, mainGroup);
        QFETCH(QByteArray, subGroup);
        StdoutCapture out;
        const DataQRM_Source_DevInfo row = filled(ip.constData(), 2, QStringLiteral("N/A"));
        QCOMPARE(QByteArray(row.m_multicast_ip), mainGroup);
        QCOMPARE(QByteArray(row.s_multicast_ip), subGroup);
        // The row is filled all the same.
        QCOMPARE(QByteArray(row.media_url), ip + ":9705/channel=0/stream=0");
        // Holds for the empty address too: N/A is replaced even then, and the name ends up empty.
        QCOMPARE(QByteArray(row.name), ip);
        QCOMPARE(qstrlen(row.id), 32u);
        QCOMPARE(row.trans_type, 7);
    }

    void sameIpSameBytes()
    {
        StdoutCapture out;
        DataQRM_Source_DevInfo a;
        DataQRM_Source_DevInfo b;
        // The two patterns differ in every byte, so any byte the fill skips, padding included,
        // makes the memcmp below fail.
        std::memset(&a, 0x11, sizeof a);
        std::memset(&b, 0xEE, sizeof b);
        fillTxSourceDevInfo(&a, "10.0.1.23", 9, QStringLiteral("Lobby"));
        fillTxSourceDevInfo(&b, "10.0.1.23", 9, QStringLiteral("Lobby"));
        QVERIFY(std::memcmp(&a, &b, sizeof a) == 0);
        // Another IP is another id.
        fillTxSourceDevInfo(&b, "10.0.1.24", 9, QStringLiteral("Lobby"));
        // Device id and name were the same in both calls, so the address alone accounts for the
        // difference.
        QVERIFY(QByteArray(a.id) != QByteArray(b.id));
    }

    void longAddressIsCut()
    {
        StdoutCapture out;
        const QByteArray ip(200, '7');
        const DataQRM_Source_DevInfo row = filled(ip.constData(), 0, QString());
        // 19 digits and a terminator; the other two fields are cut at their own lengths.
        QCOMPARE(QByteArray(row.ip), QByteArray(19, '7'));
        QCOMPARE(qstrnlen(row.media_url, sizeof row.media_url), 127u);
        // The empty name falls back to the address as passed in, not to the shortened ip field, or
        // only 19 digits would be here.
        QCOMPARE(qstrnlen(row.name, sizeof row.name), 63u);
    }
};

// Starts a QCoreApplication, so no display is needed. The moc include after it is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTxSourceDevInfo)
#include "tst_txsourcedevinfo.moc"
