#pragma once

// Password encipherment, the MD5 digest as hex text and Base64.

#include <QString>

// The block cipher of FIPS-197 (encipherment only), for 128-, 192- and 256-bit keys.
class AES
{
public:
    // keyLength 16, 24 or 32 bytes; any other length changes nothing and gives false.
    bool setKey(int keyLength, const unsigned char *key);
    // Enciphers one 16-byte block with the current key schedule.
    void encryptBlock(const unsigned char *in, unsigned char *out);

private:
    void addRoundKey(int round);
    void subBytes();
    void shiftRows();
    void mixColumns();

    int m_nb = 4;  // columns of the state
    int m_nk = 4;  // key words
    int m_nr = 10; // rounds
    unsigned char m_key[32] = {};
    unsigned char m_roundKeys[240] = {};
    unsigned char m_state[4][4] = {}; // [row][column]
};

// The settings file that holds the password key ("/security/password_key", 32 hex digits).
QString passwordKeySettingsPath();
// Whether that file holds a well-formed password key; says nothing either way.
bool hasPasswordKey();

// Enciphers a zero-terminated password of at most 16 bytes, zero-padded to one block,
// with the password key of the settings file, into 16 output bytes. An overlong or
// missing password, or a missing or malformed key (one warning, which shows no key),
// leaves output untouched and gives false.
bool encryptPassword(const char *password, unsigned char *output);
// The same with the 16 key bytes given.
bool encryptPassword(const char *password, unsigned char *output, const unsigned char *key16);

// The MD5 digest of the text's UTF-8 bytes as 32 lower-case hex digits; "" for "".
QString md5Hex(const QString &text);

// Base64 (standard alphabet, "=" padding, no line breaks) as a new zero-terminated text
// the caller releases with free(); null only when memory runs out.
char *base64Encode(const char *data, int length);
