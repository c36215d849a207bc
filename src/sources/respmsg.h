#pragma once

#include <QByteArray>
#include <QMetaType>

// A reply of the camera client: its kind and its bytes. Carried by queued signals.
struct RespMsg
{
    qint32 type = 0;
    QByteArray data;
};

Q_DECLARE_METATYPE(RespMsg)
