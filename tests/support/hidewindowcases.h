#pragma once

// The checks that wall and matrix hide-window tables share: a wall's live windows and
// audio rows are saved as its hidden copy and shown again, each family in its own tables.
// A test class builds a HideWindowCases for its family and calls one case from each of
// its slots (and _data slots).
#include "dbtestutil.h"
#include "stdoutcapture.h"

#include <QtTest>
#include <functional>

struct HideWindowFamily
{
    QString tablePrefix;  // "dp_wall" or "dp_matrix"
    QByteArray className; // "WallHideWindowTable" or "MatrixHideWindowTable"
    // One live (window 1, volume 80) and one saved (window 8, volume 10) window and audio
    // row of wall 1, and a trigger made of its text that fails.
    std::function<void(const QString &trigger)> seedLiveAndSaved;
};

template <class HideTable>
class HideWindowCases
{
public:
    HideWindowCases(const FreshDb &db, HideWindowFamily family) : m_db(db), m_family(std::move(family)) {}

    // The failure tables' columns: the trigger, the result and what is printed (an empty
    // report: nothing).
    static void failureColumns()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("report");
    }

    // Every step of a save that can fail, and what it gives.
    static void savingFailureRows(const QString &prefix)
    {
        failureColumns();
        QTest::newRow("clearing windows") << QStringLiteral("BEFORE DELETE ON %1_hide_window").arg(prefix) << 5
                                          << QByteArray();
        QTest::newRow("clearing audio") << QStringLiteral("BEFORE DELETE ON %1_hide_audiostate").arg(prefix) << 5
                                        << QByteArray();
        QTest::newRow("copying windows") << QStringLiteral("BEFORE INSERT ON %1_hide_window").arg(prefix) << 4
                                         << QStringLiteral("`%1_hide_window` (scene_id, id, wall_id").arg(prefix).toUtf8();
        QTest::newRow("copying audio")
            << QStringLiteral("BEFORE INSERT ON %1_hide_audiostate").arg(prefix) << 4
            << QStringLiteral("INSERT INTO `%1_hide_audiostate` (wall_id, scene_id, ip, win_id,").arg(prefix).toUtf8();
    }

    // A failed save reports the statement and leaves the old copy whole.
    void savingFailures() const
    {
        QFETCH(QString, trigger);
        QFETCH(int, result);
        QFETCH(QByteArray, report);
        m_family.seedLiveAndSaved(trigger);
        StdoutCapture out;
        QCOMPARE(HideTable().saveWindows(1), result);
        if (report.isEmpty()) {
            QVERIFY(out.text().isEmpty());
        } else {
            QVERIFY(out.text().startsWith("[SQLiteDB::" + m_family.className + "::saveWindows:"));
            QVERIFY(out.text().contains(report));
            QVERIFY(out.text().endsWith("error:] insert scene table error: made to fail !\n"));
        }
        QCOMPARE(m_db.mainRows(QStringLiteral("SELECT group_concat(id) FROM %1_hide_window").arg(m_family.tablePrefix)),
                 QStringList{"8"});
        QCOMPARE(m_db.mainRows(
                     QStringLiteral("SELECT group_concat(volume) FROM %1_hide_audiostate").arg(m_family.tablePrefix)),
                 QStringList{"10"});
    }

    // A failed show reports as the rows say and changes nothing half-way: the live windows
    // and audio row stay as they were.
    void showingFailures() const
    {
        QFETCH(QString, trigger);
        QFETCH(int, result);
        QFETCH(QByteArray, report);
        m_family.seedLiveAndSaved(trigger);
        StdoutCapture out;
        QCOMPARE(HideTable().callWindows(1), result);
        if (report.isEmpty()) {
            QVERIFY(out.text().isEmpty());
        } else {
            QVERIFY(out.text().startsWith("[SQLiteDB::" + m_family.className + "::callWindows:"));
            QVERIFY(out.text().endsWith(report));
        }
        QCOMPARE(m_db.mainRows(QStringLiteral("SELECT group_concat(id) FROM %1_window").arg(m_family.tablePrefix)),
                 QStringList{"1"});
        QCOMPARE(m_db.mainRows(QStringLiteral("SELECT group_concat(volume) FROM %1_audiostate").arg(m_family.tablePrefix)),
                 QStringList{"80"});
    }

private:
    const FreshDb &m_db;
    HideWindowFamily m_family;
};
