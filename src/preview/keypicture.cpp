#include "preview/keypicture.h"

namespace KeyPicture {

bool fromNalUnits(const char *data, int length, int codecType)
{
    if (!data || length <= 0)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    const bool hevc = codecType == 1;
    for (int i = 0; i + 3 < length; ++i) {
        // A start code is 00 00 01 (a four-byte one ends the same way).
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1) {
            // Skip ahead quickly inside data: a start code needs two zero bytes.
            if (p[i + 2] != 0)
                i += 2;
            else if (p[i + 1] != 0)
                i += 1;
            continue;
        }
        const unsigned char head = p[i + 3];
        if (hevc) {
            const int type = (head >> 1) & 0x3f;
            if (type <= 31)
                return type >= 16 && type <= 23; // BLA, IDR, CRA and the reserved IRAP types
        } else {
            const int type = head & 0x1f;
            if (type >= 1 && type <= 5)
                return type == 5;
        }
        i += 3;
    }
    return true;
}

} // namespace KeyPicture
