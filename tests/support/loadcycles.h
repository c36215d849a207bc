#pragma once

// The rows both canvases' load tests take: open and close a window of a plain or a
// polling source with the source mode on the main (0) or the sub (1) stream. Polling
// sources are named "poll", plain ones "enc-1" in both fixtures.
#include <QString>
#include <QtTest>

inline void addLoadCycleRows()
{
    QTest::addColumn<int>("sourceMode");
    QTest::addColumn<QString>("sourceId");
    QTest::newRow("main, plain source") << 0 << QStringLiteral("enc-1");
    QTest::newRow("sub, plain source") << 1 << QStringLiteral("enc-1");
    QTest::newRow("main, polling source") << 0 << QStringLiteral("poll");
    QTest::newRow("sub, polling source") << 1 << QStringLiteral("poll");
}
