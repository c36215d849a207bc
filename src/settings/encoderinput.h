#pragma once

#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QtGlobal>

// What the crop pop-up and the KVM window share about an encoder's input picture: the
// size query and its reply, and the KVM input datagram. Pure functions, no sockets.
namespace EncoderInput {

constexpr quint16 kQueryPort = 7000;
// The size used until the encoder says otherwise, where the record gives none.
constexpr int kDefaultWidth = 1920;
constexpr int kDefaultHeight = 1080;
// Larger sides would overflow the integer point mapping.
constexpr int kMaxSide = 16384;

// Both sides from 1 to kMaxSide.
bool usableSize(int width, int height);

// The 156-byte input size query (0x679A) sent to the encoder's own address.
QByteArray sizeQuery();

// Reads an input size reply: true, with the size, only for a 0x679B reply of at least
// 204 bytes that came from sourceIp and carries a usable size.
bool readSizeReply(const QString &sender, const QString &sourceIp, const QByteArray &datagram, QSize *size);

// --- KVM input events, one 111-byte datagram each to UDP 6001 of the encoder ---
constexpr quint16 kKvmPort = 6001;
constexpr int kKvmEventSize = 111;
constexpr quint32 kKvmCommand = 0x8102;

// sourceIp and localIp are cut to 31 bytes; buttons and wheel are sent as their low 8 bits.
QByteArray buildKvmEvent(const QByteArray &sourceIp, const QByteArray &localIp, int x, int y, int buttons,
                         int wheel);

// Maps a widget point into the input picture: scaled by target/widget, clamped to the
// picture, then moved by offset (the sum held to int). False (nothing to send) when the
// widget or the target has no area.
bool mapToSource(const QPoint &point, const QSize &widget, const QSize &target, const QPoint &offset, QPoint *out);

} // namespace EncoderInput
