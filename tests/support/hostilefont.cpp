/*
 * Patches the big-endian tables of a real font in memory. withUnitsPerEm() collects the face
 * offsets, walks each chosen face's table directory to "head" and overwrites one field in a copy;
 * checksums stay as they were.
 */
#include "hostilefont.h"

#include <QVector>
#include <QtEndian>

namespace HostileFont {

QString liberationSansPath()
{
    return QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
}

QString microHeiPath()
{
    return QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
}

QByteArray withUnitsPerEm(const QByteArray &font, quint16 unitsPerEm, int face)
{
    if (font.size() < 12)
        return QByteArray();
    QByteArray out = font;
    const auto u32 = [&](int at) { return qFromBigEndian<quint32>(out.constData() + at); };
    QVector<int> faces;
    if (out.startsWith("ttcf")) {
        for (quint32 i = 0; i < u32(8); ++i)
            faces << int(u32(12 + int(i) * 4));
    } else {
        faces << 0;
    }
    bool patched = false;
    for (int i = 0; i < faces.size(); ++i) {
        if (face >= 0 && i != face)
            continue;
        const int tables = qFromBigEndian<quint16>(out.constData() + faces[i] + 4);
        for (int t = 0; t < tables; ++t) {
            // Records of 16 bytes follow a 12-byte header: for a face at 0, table 2 has its record
            // at 44 and its offset at 52. That offset counts from the file's start, in collections
            // too.
            const int record = faces[i] + 12 + t * 16;
            if (out.mid(record, 4) != "head")
                continue;
            qToBigEndian<quint16>(unitsPerEm, out.data() + u32(record + 8) + 18);
            patched = true;
        }
    }
    return patched ? out : QByteArray();
}

} // namespace HostileFont
