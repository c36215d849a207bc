#pragma once

#include <QByteArray>

// One user command of a panel button: read from the page file, queued to the command
// sender, which sends length bytes of data and then pauses for delay milliseconds.
struct CmdMessage
{
    int protocol = 0; // 0 UDP, 1 TCP; the sender skips any other value
    int port = 0;
    char ip[32] = {}; // zero-terminated, at most 31 bytes
    int length = 0;   // bytes of data to send
    int delay = 0;    // pause after sending in ms; below 1 means 20
    QByteArray data;
};
