#pragma once

#include "db/sourceinfo.h"

#include <QString>

// Fills row with the source record of channel 0 of the encoder at ip: its two stream
// addresses on TCP 9705, its two multicast groups, the built-in stream and audio
// defaults, the display name (the IP when name is empty or "N/A") and the id, the
// lower-case MD5 of the main stream address. Prints one line per multicast group.
void fillTxSourceDevInfo(DataQRM_Source_DevInfo *row, const char *ip, int devId, const QString &name);
