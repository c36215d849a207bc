/*
 * Pins the 20-byte message header as five little-endian 32-bit words: encoding fills in the
 * command at offset 4 and the length at offset 12, and decoding takes all five words back out.
 */
#include "net/netmsgheader.h"

#include <QtTest>

class TestNetMsgHeader : public QObject
{
    Q_OBJECT
private slots:
    void encodeIsLittleEndian()
    {
        QCOMPARE(NetMsgHeader::encode(0x6300, 31), QByteArray::fromHex("0000000000630000000000001f00000000000000"));
        QCOMPARE(NetMsgHeader::encode(0x7700, 5), QByteArray::fromHex("0000000000770000000000000500000000000000"));
    }
    void decodeReadsEveryWordAndRefusesShortData()
    {
        NetMsgHeader h;
        // One byte short of five 4-byte words.
        QVERIFY(!NetMsgHeader::decode(QByteArray(19, '\0'), h));
        QVERIFY(NetMsgHeader::decode(QByteArray::fromHex("01000000996500000200000010000000030000ff"), h));
        QCOMPARE(h.word0, 1u);
        QCOMPARE(h.command, 0x6599u);
        QCOMPARE(h.word2, 2u);
        QCOMPARE(h.length, 16u);
        QCOMPARE(h.word4, 0xff000003u);
    }
};

QTEST_GUILESS_MAIN(TestNetMsgHeader)
#include "tst_netmsgheader.moc"
