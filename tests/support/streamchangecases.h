#pragma once

// The rows both canvases (wall and matrix) check a scene against that differs from the
// canvas only in one window's stream (0 main, 1 sub), and the check of the openwindow
// that tells a polling window's decoder the member on show ("enc-2", whose streams are
// rtsp://10.0.0.7/enc-2/main and /sub).
#include <QJsonObject>
#include <QtTest>

inline void addStreamChangeRows(const char *pollingId)
{
    QTest::addColumn<QString>("sourceId");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("main to sub") << "enc-1" << 0 << 1;
    QTest::newRow("sub to main") << "enc-1" << 1 << 0;
    QTest::newRow("polling source, sub to main") << pollingId << 1 << 0;
    QTest::newRow("polling source, main to sub") << pollingId << 0 << 1;
}

inline void checkMemberOpen(const QJsonObject &open, int stream)
{
    QCOMPARE(open.value("cmd").toString(), QStringLiteral("openwindow"));
    QCOMPARE(open.value("source_id").toString(), QStringLiteral("enc-2"));
    QCOMPARE(open.value("stream").toInt(), stream);
    QCOMPARE(open.value("url").toString(), QStringLiteral("rtsp://10.0.0.7/enc-2/main"));
    QCOMPARE(open.value("suburl").toString(), QStringLiteral("rtsp://10.0.0.7/enc-2/sub"));
}
