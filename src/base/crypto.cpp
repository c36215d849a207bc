/*
 * Enciphers single 16-byte blocks, applies that to passwords, and turns data into MD5 hex or
 * Base64 text. A password takes the path from the length check, through the key read from the
 * settings, to a local AES object and one output block. AES keeps its round keys and working state
 * as members, so setKey must come before encryptBlock, and one object cannot serve two threads at
 * once. The MD5 and Base64 helpers share nothing with the cipher.
 */
#include "base/crypto.h"

#include "base/helpers.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDebug>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Indexed directly by the byte to replace; both the key expansion and subBytes look values up
// here.
const unsigned char kSBox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
};

// Round constants of the key expansion (the first byte of each Rcon word).
const unsigned char kRcon[11] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};

// Multiplication by x in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1 (0x11B).
unsigned char xtime(unsigned char b)
{
    // The cast drops the bit shifted out of the byte, and the xor folds it back in: 0x80 becomes
    // 0x100, then 0x11b, and is stored as 0x1b.
    return static_cast<unsigned char>((b << 1) ^ ((b & 0x80) ? 0x1b : 0x00));
}

} // namespace

bool AES::setKey(int keyLength, const unsigned char *key)
{
    if (!key || (keyLength != 16 && keyLength != 24 && keyLength != 32))
        return false;
    // A 16-byte key gives 4 words and 10 rounds, so 44 schedule words; a 32-byte key gives 8 words
    // and 14 rounds, so 60 words, which fill the 240 bytes of m_roundKeys exactly.
    m_nk = keyLength / 4;
    m_nr = m_nk + 6;
    std::memcpy(m_key, key, keyLength);

    // KeyExpansion: Nb * (Nr + 1) words of 4 bytes.
    const int words = m_nb * (m_nr + 1);
    std::memcpy(m_roundKeys, m_key, keyLength);
    for (int i = m_nk; i < words; ++i) {
        unsigned char temp[4];
        std::memcpy(temp, m_roundKeys + 4 * (i - 1), 4);
        if (i % m_nk == 0) {
            // RotWord, SubWord, then the round constant.
            const unsigned char first = temp[0];
            // The old temp[0] is overwritten here but still needed for temp[3], hence the copy in
            // first. The kRcon index stays in range: with a 16-byte key i ends at 43, and the last
            // index used is 40 / 4 = 10.
            temp[0] = kSBox[temp[1]] ^ kRcon[i / m_nk];
            temp[1] = kSBox[temp[2]];
            temp[2] = kSBox[temp[3]];
            temp[3] = kSBox[first];
        } else if (m_nk > 6 && i % m_nk == 4) {
            // Reached only with a 32-byte key, halfway between two rotated words: i = 12, 20, 28
            // and so on.
            for (unsigned char &t : temp)
                t = kSBox[t];
        }
        for (int j = 0; j < 4; ++j)
            m_roundKeys[4 * i + j] = m_roundKeys[4 * (i - m_nk) + j] ^ temp[j];
    }
    return true;
}

void AES::addRoundKey(int round)
{
    // The schedule lies column after column while the state is indexed by row first, so round 1
    // starts at byte 16 and its byte 21 meets row 1, column 1.
    for (int c = 0; c < m_nb; ++c)
        for (int r = 0; r < 4; ++r)
            m_state[r][c] ^= m_roundKeys[round * m_nb * 4 + c * 4 + r];
}

void AES::subBytes()
{
    for (auto &row : m_state)
        for (unsigned char &b : row)
            b = kSBox[b];
}

void AES::shiftRows()
{
    // Row r turns left by r columns.
    for (int r = 1; r < 4; ++r) {
        // Built aside, since writing in place would overwrite bytes later columns still need. Row
        // 1 turns from 0 1 2 3 into 1 2 3 0.
        unsigned char row[4];
        for (int c = 0; c < 4; ++c)
            row[c] = m_state[r][(c + r) % 4];
        std::memcpy(m_state[r], row, 4);
    }
}

void AES::mixColumns()
{
    for (int c = 0; c < 4; ++c) {
        // All four bytes are saved first because every new byte of the column depends on each old
        // one.
        const unsigned char a0 = m_state[0][c], a1 = m_state[1][c], a2 = m_state[2][c],
                            a3 = m_state[3][c];
        // {02}a ^ {03}b == xtime(a) ^ xtime(b) ^ b
        m_state[0][c] = xtime(a0) ^ xtime(a1) ^ a1 ^ a2 ^ a3;
        m_state[1][c] = a0 ^ xtime(a1) ^ xtime(a2) ^ a2 ^ a3;
        m_state[2][c] = a0 ^ a1 ^ xtime(a2) ^ xtime(a3) ^ a3;
        m_state[3][c] = xtime(a0) ^ a0 ^ a1 ^ a2 ^ xtime(a3);
    }
}

void AES::encryptBlock(const unsigned char *in, unsigned char *out)
{
    // The block fills the state by columns: in[4] lands in row 0, column 1. The whole input is
    // copied before out is written, so both may be the same buffer.
    for (int i = 0; i < 16; ++i)
        m_state[i % 4][i / 4] = in[i];
    addRoundKey(0);
    for (int round = 1; round < m_nr; ++round) {
        subBytes();
        shiftRows();
        mixColumns();
        addRoundKey(round);
    }
    // The last round has no mixColumns, which is why it stands outside the loop.
    subBytes();
    shiftRows();
    addRoundKey(m_nr);
    for (int i = 0; i < 16; ++i)
        out[i] = m_state[i % 4][i / 4];
}

QString passwordKeySettingsPath()
{
    return QStringLiteral("./Resources/assets/etc/conf.ini");
}

namespace {

// The 16 key bytes from the setting's 32 hex digits; false when missing or malformed.
bool readPasswordKey(unsigned char *key16)
{
    const QByteArray text =
        readStringSetting(passwordKeySettingsPath(), QStringLiteral("/security/password_key"))
            .trimmed()
            .toLatin1();
    if (text.size() != 32)
        return false;
    // fromHex skips characters that are not hex digits, so without this check a malformed text
    // could yield fewer than the 16 bytes copied below.
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    const QByteArray bytes = QByteArray::fromHex(text);
    std::memcpy(key16, bytes.constData(), 16);
    return true;
}

} // namespace

bool hasPasswordKey()
{
    unsigned char key[16];
    const bool found = readPasswordKey(key);
    std::memset(key, 0, sizeof key);
    return found;
}

bool encryptPassword(const char *password, unsigned char *output, const unsigned char *key16)
{
    if (!password || !output || !key16)
        return false;
    // Longer than one block: not enciphered. strnlen reads no further than 17 bytes.
    const std::size_t length = strnlen(password, 17);
    // A password of exactly 16 bytes passes and fills the block with no zero after it.
    if (length > 16)
        return false;
    // Zero-padded copy: a shorter password's buffer is never read past its end.
    unsigned char block[16] = {};
    std::memcpy(block, password, length);
    AES aes;
    // The result needs no check: the length is fixed at 16 and key16 was tested for null above.
    aes.setKey(16, key16);
    aes.encryptBlock(block, output);
    return true;
}

bool encryptPassword(const char *password, unsigned char *output)
{
    // Tested before the key is read, so a refused password causes neither a settings read nor the
    // warning below.
    if (!password || !output || strnlen(password, 17) > 16)
        return false;
    unsigned char key[16];
    if (!readPasswordKey(key)) {
        qWarning("encryptPassword: the setting /security/password_key in %s is missing or is not "
                 "32 hex digits; the password was not enciphered",
                 qPrintable(passwordKeySettingsPath()));
        return false;
    }
    const bool done = encryptPassword(password, output, key);
    std::memset(key, 0, sizeof key);
    return done;
}

QString md5Hex(const QString &text)
{
    if (text.isEmpty())
        return QString();
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

char *base64Encode(const char *data, int length)
{
    // Null data or a length of zero or less ends as an allocated empty text, which the caller must
    // free as well.
    const QByteArray encoded = (data && length > 0) ? QByteArray(data, length).toBase64()
                                                    : QByteArray();
    // Taken with malloc to match the caller's free(); 3 input bytes become 4 characters plus the
    // terminator, 5 bytes in all.
    char *text = static_cast<char *>(std::malloc(encoded.size() + 1));
    if (!text)
        return nullptr;
    std::memcpy(text, encoded.constData(), encoded.size());
    text[encoded.size()] = '\0';
    return text;
}
