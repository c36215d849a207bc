/*
 * Asks an encoder for its picture size, judges the answer, maps widget points into that picture
 * and packs them as input datagrams. The functions keep no state, so the caller carries the size
 * and the mapped point from one step to the next.
 */
#include "settings/encoderinput.h"

#include "net/nodeprotocol.h"

#include <QHostAddress>

#include <algorithm>
#include <cstring>
#include <limits>

namespace EncoderInput {

namespace {

void putU32(QByteArray &bytes, int offset, quint32 value)
{
    // Lowest byte first, whatever the host's order: 0x8102 is stored as 02 81 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

void putText(QByteArray &bytes, int offset, int capacity, const QByteArray &text)
{
    // Stops at a zero byte inside the text and leaves the field's last byte alone, which is zero
    // because the caller's buffer starts zeroed.
    const int length = std::min(int(qstrnlen(text.constData(), uint(text.size()))), capacity - 1);
    std::memcpy(bytes.data() + offset, text.constData(), size_t(length));
}

} // namespace

bool usableSize(int width, int height)
{
    return width >= 1 && width <= kMaxSide && height >= 1 && height <= kMaxSide;
}

QByteArray sizeQuery()
{
    return NodeProtocol::buildViAttrRequest(QString::fromLatin1(NodeProtocol::kWildcardIp),
                                            QString::fromLatin1(NodeProtocol::kWildcardMac));
}

bool readSizeReply(const QString &sender, const QString &sourceIp, const QByteArray &datagram, QSize *size)
{
    if (datagram.startsWith('{'))
        return false;
    // Only the encoder asked may set the size.
    const QHostAddress from(sender);
    // Texts that do not parse give null addresses, and two of those compare equal, so a null
    // sender is refused before the comparison.
    if (from.isNull() || from != QHostAddress(sourceIp))
        return false;
    const NodeProtocol::NodeReply reply = NodeProtocol::readReply(datagram);
    if (reply.kind != NodeProtocol::NodeReply::ViAttr)
        return false;
    if (!usableSize(reply.attr.width, reply.attr.height))
        return false;
    *size = QSize(reply.attr.width, reply.attr.height);
    return true;
}

QByteArray buildKvmEvent(const QByteArray &sourceIp, const QByteArray &localIp, int x, int y, int buttons,
                         int wheel)
{
    QByteArray bytes(kKvmEventSize, '\0');
    putU32(bytes, 4, kKvmCommand);
    // The length field leaves out the first 20 bytes: 111 - 20 = 91.
    putU32(bytes, 12, kKvmEventSize - 20);
    putText(bytes, 20, 32, sourceIp);
    putText(bytes, 52, 32, localIp);
    bytes[96] = char(buttons & 0xFF);
    // A negative coordinate travels as two's complement, so -1 becomes four FF bytes.
    putU32(bytes, 98, quint32(x));
    putU32(bytes, 102, quint32(y));
    bytes[106] = char(wheel & 0xFF);
    return bytes;
}

bool mapToSource(const QPoint &point, const QSize &widget, const QSize &target, const QPoint &offset, QPoint *out)
{
    if (widget.width() <= 0 || widget.height() <= 0 || target.width() <= 0 || target.height() <= 0)
        return false;
    const auto scale = [](int p, int targetSide, int widgetSide) {
        // With a widget 800 wide and a target of 1920, point 400 maps to 960, while 800 gives 1920
        // and is held to 1919. The offset is added after this clamp, so the final point may lie
        // outside the picture.
        qint64 v = qint64(p) * targetSide / widgetSide;
        if (v < 0)
            v = 0;
        if (v >= targetSide)
            v = targetSide - 1;
        return int(v);
    };
    // The offsets are stored values of any size: summed in 64 bits and held to int.
    const auto shifted = [](int mapped, int by) {
        return int(qBound<qint64>(std::numeric_limits<int>::min(), qint64(mapped) + by,
                                  std::numeric_limits<int>::max()));
    };
    *out = QPoint(shifted(scale(point.x(), target.width(), widget.width()), offset.x()),
                  shifted(scale(point.y(), target.height(), widget.height()), offset.y()));
    return true;
}

} // namespace EncoderInput
