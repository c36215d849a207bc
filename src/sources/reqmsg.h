#pragma once

#include <QByteArray>
#include <QMetaType>

// A request to the camera client: its kind and its bytes (kind 111: one PtzRequest).
struct ReqMsg
{
    qint32 type = 0;
    QByteArray data;
};

Q_DECLARE_METATYPE(ReqMsg)
