#pragma once

#include <QString>

// The dotted IPv4 address of the card chosen in the settings window's card selector
// (NetWorkDevSelWidget). One text for the whole process, kept until it ends and never
// stored; empty until the selector sets it. The discovery sockets take the card that
// carries it as their multicast interface.
QString selectedNicIp();

// Sets the text and copies it into GlobalData's selected local IP, to which the node
// sockets bind. GUI thread.
void setSelectedNicIp(const QString &ip);
