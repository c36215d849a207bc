#pragma once

#include <QHostAddress>
#include <QString>

// Every fake node and sink binds and sends only through these checks: tests talk to
// 127.0.0.0/8 and nothing else.
namespace LoopbackGuard {

bool isLoopback(const QHostAddress &address);
bool isLoopback(const QString &address);

// Aborts the test process with a clear message when address is outside 127.0.0.0/8.
void require(const QHostAddress &address);
void require(const QString &address);

} // namespace LoopbackGuard
