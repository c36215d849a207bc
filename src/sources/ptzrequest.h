#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstddef>
#include <cstring>

// One PTZ request as it travels in a ReqMsg of kind 111: 329 bytes, packed,
// little-endian.
#pragma pack(push, 1)
struct PtzRequest
{
    char id[64];   // source id, zero-terminated
    char url[256]; // the camera's main stream address, zero-terminated
    qint32 control;
    float speed;   // 0.0 to 1.0
    quint8 preset;

    static constexpr int kSize = 329;

    QByteArray toBytes() const
    {
        PtzRequest wire = *this;
        wire.control = qToLittleEndian(control);
        wire.speed = qToLittleEndian(speed);
        return QByteArray(reinterpret_cast<const char *>(&wire), kSize);
    }
    // False, and *out untouched, for fewer than kSize bytes; extra bytes are ignored.
    static bool fromBytes(const QByteArray &bytes, PtzRequest *out)
    {
        if (bytes.size() < kSize)
            return false;
        std::memcpy(out, bytes.constData(), kSize);
        out->control = qFromLittleEndian(out->control);
        out->speed = qFromLittleEndian(out->speed);
        return true;
    }
};
#pragma pack(pop)

static_assert(sizeof(PtzRequest) == PtzRequest::kSize, "PtzRequest is 329 bytes on the wire");
static_assert(offsetof(PtzRequest, control) == 320 && offsetof(PtzRequest, speed) == 324
                  && offsetof(PtzRequest, preset) == 328,
              "PtzRequest field offsets");
