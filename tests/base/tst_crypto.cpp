// Password encipherment (AES-128, key from the settings file), MD5 hex and Base64.
#include "base/crypto.h"
#include "base/helpers.h"

#include "logcapture.h"
#include "testenv.h"

#include <QFile>
#include <QtTest>

#include <cstdlib>
#include <cstring>

namespace {

// 32 hex digits for a 16-byte key. It has to match the key in the settings file of TestEnv,
// because encryptPasswordFromSetting expects the same stored text without passing a key.
const char kShippedKeyHex[] = "5c09e7a1f4d2836b90ce1a7d3f6b2e48";

// fromHex() skips characters that are not hex digits, so a typing error in a literal gives a
// shorter array rather than an error.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Replaces the password_key line of the working folder's conf.ini (null: drops it).
bool setKeySetting(const char *value)
{
    // The file is rewritten in place, so a TestEnv must be alive when this is called.
    const QString path = passwordKeySettingsPath();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray text;
    // Lines other than the key's are copied as they are. A final newline makes split() yield one
    // empty last piece, so the rewritten file ends with an extra blank line.
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("password_key=")) {
            if (value)
                text += "password_key=" + QByteArray(value) + '\n';
        } else {
            text += line + '\n';
        }
    }
    f.close();
    // True only when every byte was accepted. The QFile closes on return, which flushes the text
    // before the caller has the key read.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

} // namespace

// Works from the inside out: the bare AES block against published vectors, then passwords
// enciphered with a key passed in and with one read from the settings, then the refusals, and last
// the MD5 and Base64 helpers. Tests that depend on the settings file create a TestEnv of their
// own; the others need none.
class TestCrypto : public QObject
{
    Q_OBJECT
private slots:
    // FIPS-197 appendix C example vectors, one per key length.
    void aesVectors_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("C.1 AES-128") << hex("000102030405060708090a0b0c0d0e0f")
                                     << hex("69c4e0d86a7b0430d8cdb78070b4c55a");
        QTest::newRow("C.2 AES-192") << hex("000102030405060708090a0b0c0d0e0f1011121314151617")
                                     << hex("dda97ca4864cdfe06eaf70a0ec0d7191");
        QTest::newRow("C.3 AES-256")
            << hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f")
            << hex("8ea2b7ca516745bfeafc49904b496089");
    }
    void aesVectors()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        const QByteArray input = hex("00112233445566778899aabbccddeeff");
        AES aes;
        // The length is in bytes and picks the AES variant: 16, 24 or 32.
        QVERIFY(aes.setKey(key.size(), reinterpret_cast<const unsigned char *>(key.constData())));
        unsigned char out[16];
        aes.encryptBlock(reinterpret_cast<const unsigned char *>(input.constData()), out);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 16).toHex(), expected.toHex());
    }
    void aesRefusesOtherKeyLengths()
    {
        // Longer than both refused lengths, so the refusal can only come from the length given.
        const unsigned char key[32] = {};
        AES aes;
        QVERIFY(!aes.setKey(20, key));
        QVERIFY(!aes.setKey(0, key));
    }

    // The stored form other operator PCs read: key bytes given directly.
    void encryptPasswordWithKey_data()
    {
        // A password is enciphered as a single 16-byte block: six bytes are followed by ten zeros,
        // sixteen fill it exactly.
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QString>("stored");
        QTest::newRow("6 bytes, zero-padded")
            << QByteArray("123456") << "6F EA D8 B0 78 B4 5F 7F 70 A2 B7 EE 7F AD C6 4A ";
        QTest::newRow("16 bytes, no padding")
            << QByteArray("abcdefghijklmnop") << "FA 16 7E 73 06 13 C9 9B 71 CA 74 23 C7 AF A3 AB ";
    }
    void encryptPasswordWithKey()
    {
        QFETCH(QByteArray, password);
        QFETCH(QString, stored);
        const QByteArray key = hex(kShippedKeyHex);
        unsigned char out[16] = {};
        // The password lies in a heap block of exactly its length plus terminator, so
        // a read of 16 bytes from a shorter one shows in the sanitizer build.
        char *buffer = new char[password.size() + 1];
        // The extra byte is the terminator, which QByteArray keeps behind its data.
        std::memcpy(buffer, password.constData(), password.size() + 1);
        QVERIFY(encryptPassword(buffer, out, reinterpret_cast<const unsigned char *>(key.constData())));
        delete[] buffer;
        const QString text = bytesToHexString(QByteArray(reinterpret_cast<char *>(out), 16));
        // Each byte becomes two capital digits and a space, the last one included, so 16 bytes
        // give 16 x 3 = 48 characters. Stored passwords are compared in this form.
        QCOMPARE(text, stored);
        QCOMPARE(text.size(), 48);
    }

    // The key comes from the shipped settings file.
    void encryptPasswordFromSetting()
    {
        // Comes first because encryptPassword without a key argument looks the key up in the
        // settings file.
        TestEnv env;
        QVERIFY(env.isValid());
        unsigned char out[16] = {};
        QVERIFY(encryptPassword("123456", out));
        QCOMPARE(bytesToHexString(QByteArray(reinterpret_cast<char *>(out), 16)),
                 QString("6F EA D8 B0 78 B4 5F 7F 70 A2 B7 EE 7F AD C6 4A "));
    }

    // One rule for every refusal: return false and write nothing to the output. A password of 17
    // bytes, one more than the block holds, is refused silently, while a key that is missing, of
    // the wrong length or not hex is logged as well.
    void encryptPasswordLeavesOutputUntouched_data()
    {
        QTest::addColumn<QByteArray>("keySetting"); // "-" drops the key line
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("warns");
        QTest::newRow("17-byte password") << QByteArray(kShippedKeyHex)
                                          << QByteArray("abcdefghijklmnopq") << false;
        QTest::newRow("key missing") << QByteArray("-") << QByteArray("123456") << true;
        QTest::newRow("key xyz") << QByteArray("xyz") << QByteArray("123456") << true;
        QTest::newRow("key 31 digits") << QByteArray("5c09e7a1f4d2836b90ce1a7d3f6b2e4")
                                       << QByteArray("123456") << true;
        QTest::newRow("key with a non-hex digit")
            << QByteArray("5c09e7a1f4d2836b90ce1a7d3f6b2e4g") << QByteArray("123456") << true;
    }
    void encryptPasswordLeavesOutputUntouched()
    {
        QFETCH(QByteArray, keySetting);
        QFETCH(QByteArray, password);
        QFETCH(bool, warns);
        TestEnv env;
        QVERIFY(env.isValid());
        QVERIFY(setKeySetting(keySetting == "-" ? nullptr : keySetting.constData()));
        unsigned char out[16];
        // A pattern other than zero, so that even clearing the output would be noticed.
        std::memset(out, 0xA5, sizeof out);
        LogCapture log;
        // The one row that does not warn is the one with a usable key, so the flag doubles as the
        // expected answer here.
        QCOMPARE(hasPasswordKey(), !warns); // silent either way: the line count below
        QVERIFY(!encryptPassword(password.constData(), out));
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 16), QByteArray(16, char(0xA5)));
        const QStringList lines = log.lines();
        // Exactly one line although the key was looked at twice, by hasPasswordKey() and by
        // encryptPassword().
        QCOMPARE(lines.size(), warns ? 1 : 0);
        if (warns) {
            QCOMPARE(log.types().value(0), QtWarningMsg);
            // No key material, neither the configured text nor the real key.
            QVERIFY(!lines.at(0).contains(kShippedKeyHex, Qt::CaseInsensitive));
            // Two rows use a key that shares only its first 31 digits with the full one; the check
            // above would miss a line quoting those.
            QVERIFY(!lines.at(0).contains("5c09e7a1f4d2836b90ce1a7d3f6b2e4", Qt::CaseInsensitive));
            // The row that drops the key line has no configured text to look for, and a plain
            // hyphen could well stand in an ordinary message.
            if (keySetting != "-")
                QVERIFY(!lines.at(0).contains(QString::fromLatin1(keySetting)));
        }
    }

    void encryptPasswordNull()
    {
        // The key is usable, so the refusal can only be due to the null password.
        const QByteArray key = hex(kShippedKeyHex);
        unsigned char out[16] = {1};
        QVERIFY(!encryptPassword(nullptr, out, reinterpret_cast<const unsigned char *>(key.constData())));
        QCOMPARE(out[0], static_cast<unsigned char>(1));
    }

    // Empty text gives an empty result, not the MD5 of zero bytes.
    void md5Hex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digest");
        QTest::newRow("abc") << "abc" << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("RFC 1321 message digest") << "message digest" << "f96b697d7cb7938d525a2f31aaf161d0";
        // Digest of the UTF-8 bytes e4 b8 ad, not of UTF-16 or Latin-1.
        QTest::newRow("utf-8") << QString::fromUtf8("\xe4\xb8\xad") << "aed1dfbc31703955e64806b799b67645";
    }
    void md5Hex()
    {
        QFETCH(QString, text);
        QFETCH(QString, digest);
        // The leading colons reach the global function, which this slot of the same name hides.
        QCOMPARE(::md5Hex(text), digest);
    }

    void base64Encode_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("one byte") << QByteArray("a") << QByteArray("YQ==");
        QTest::newRow("two bytes") << QByteArray("ab") << QByteArray("YWI=");
        QTest::newRow("three bytes") << QByteArray("abc") << QByteArray("YWJj");
        QTest::newRow("empty") << QByteArray() << QByteArray("");
        // The bits of fb ff bf regroup into the six-bit values 62, 63, 62, 63, the two that Base64
        // writes as + and /.
        QTest::newRow("+ and /") << QByteArray("\xfb\xff\xbf", 3) << QByteArray("+/+/");
        QTest::newRow("WebSocket key") << hex("000102030405060708090a0b0c0d0e0f")
                                       << QByteArray("AAECAwQFBgcICQoLDA0ODw==");
        // 100 bytes make 33 full groups and one byte over: 34 x 4 = 136 characters ending in "==",
        // well past the width at which some encoders break lines.
        QTest::newRow("no line breaks")
            << QByteArray(100, 'x')
            << QByteArray("eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4"
                          "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eA==");
    }
    void base64Encode()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, encoded);
        char *text = ::base64Encode(data.constData(), data.size());
        // Checked before the copy, since QByteArray would turn a null pointer into an empty array
        // and the "empty" row would pass.
        QVERIFY(text);
        const QByteArray result(text);
        // The caller owns the text and releases it with free(), not delete[]; the copy above is
        // made first because the comparison comes after.
        std::free(text);
        QCOMPARE(result, encoded);
        QVERIFY(!result.contains('\n'));
    }
};

// A core application is enough, as nothing here draws.
QTEST_GUILESS_MAIN(TestCrypto)
#include "tst_crypto.moc"
