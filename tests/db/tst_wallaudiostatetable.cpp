// The audio state row of each wall: reading it and changing parts of it.
#include "db/dboperation.h"
#include "db/wallaudiostatetable.h"
#include "db/walltable.h"
#include "dbtestutil.h"
#include "stdoutcapture.h"
#include "tempdb.h"
#include "wallrows.h"

#include <QtTest>
#include <functional>
#include <sqlite3.h>

using namespace SQLiteDB;

class TestWallAudioStateTable : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<FreshDb> m_db;

    QStringList audioRows() const
    {
        return m_db->mainRows(QStringLiteral("SELECT %1 FROM dp_wall_audiostate ORDER BY rowid").arg(audioRowText()));
    }
    void exec(const QString &sql) const { QCOMPARE(m_db->mainExec(sql), 0); }
    void seed() const
    {
        exec("INSERT INTO dp_wall_audiostate (wall_id, ip, win_id, volume, mute, delay, status, source_id, source_url,"
             " protocol, b_server, server_ip) VALUES (1, '10.0.0.1', -1, 100, 0, 0, 0, '', '', 0, 0, ''),"
             " (2, '10.0.0.2', 1, 50, 0, 10, 1, 's', 'u', 1, 0, 'x')");
    }

private slots:
    void init()
    {
        m_db.reset(new FreshDb);
        QVERIFY(m_db->files.isValid());
    }
    void cleanup()
    {
        m_db.reset();
        QVERIFY(dbMutexFree());
    }

    void newWallReadsBackItsAudioState()
    {
        WallData wall;
        std::memset(&wall, 0, sizeof wall);
        wall.id = 6;
        QCOMPARE(WallTable().insertOne(&wall), 0);
        AudioStateInfo audio = audioStateInfo(1);
        audio.scene_id = 5;
        audio.source_type = 7;
        audio.wall_type = 0;
        QCOMPARE(WallAudioStateTable().getOne(6, audio), 0);
        AudioStateInfo expected;
        std::memset(&expected, 0, sizeof expected);
        expected.wall_id = 6;
        expected.win_id = -1;
        expected.volume = 100;
        expected.scene_id = 5; // the caller's
        expected.source_type = 7; // the caller's
        expected.wall_type = 1;
        QVERIFY(std::memcmp(&audio, &expected, sizeof audio) == 0);
    }

    void getOneReadsTheFirstRowOfTheWall()
    {
        exec("INSERT INTO dp_wall_audiostate (wall_id, ip, win_id, volume, mute, delay, status, source_id, source_url,"
             " protocol, b_server, server_ip) VALUES (2, '10.0.0.7', 3, 60, 1, 25, 1, 'cam', 'rtsp://c', 4, 1, '10.0.0.3'),"
             " (2, '10.0.0.8', 0, 0, 0, 0, 0, '', '', 0, 0, '')");
        AudioStateInfo audio;
        std::memset(&audio, 0, sizeof audio);
        QCOMPARE(WallAudioStateTable().getOne(2, audio), 0);
        QCOMPARE(audio.wall_id, 2);
        QCOMPARE(QByteArray(audio.ip), QByteArray("10.0.0.7"));
        QCOMPARE(audio.win_id, 3);
        QCOMPARE(audio.volume, 60);
        QCOMPARE(audio.mute, 1);
        QCOMPARE(audio.delay, 25);
        QCOMPARE(audio.status, 1);
        QCOMPARE(QByteArray(audio.source_id), QByteArray("cam"));
        QCOMPARE(QByteArray(audio.source_url), QByteArray("rtsp://c"));
        QCOMPARE(audio.protocol, 4);
        QCOMPARE(audio.b_server, 1);
        QCOMPARE(QByteArray(audio.server_ip), QByteArray("10.0.0.3"));
    }

    void getOneWithoutARowLeavesTheRecord()
    {
        seed();
        AudioStateInfo audio = audioStateInfo(1);
        QCOMPARE(WallAudioStateTable().getOne(3, audio), 8);
        const AudioStateInfo expected = audioStateInfo(1);
        QVERIFY(std::memcmp(&audio, &expected, sizeof audio) == 0);
    }

    void getOneWithoutItsTableReports()
    {
        exec("DROP TABLE dp_wall_audiostate");
        AudioStateInfo audio = audioStateInfo(1);
        StdoutCapture out;
        QCOMPARE(WallAudioStateTable().getOne(1, audio), 8);
        QVERIFY(out.text().startsWith("[SQLiteDB::WallAudioStateTable::getOne:"));
        QVERIFY(out.text().contains("error:] SQL:SELECT wall_id, ip, win_id, volume,"));
        QVERIFY(out.text().endsWith("error:] prepare error ret : 1, \n"));
    }

    void updatesSetTheirColumnsAndNeverIp_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mute") << "updateMute" << "1|10.0.0.1|-1|100|1|0|0|||0|0|";
        QTest::newRow("volume") << "updateVolume" << "1|10.0.0.1|-1|35|0|0|0|||0|0|";
        QTest::newRow("status") << "updateStatus" << "1|10.0.0.1|4|100|0|0|1|cam-4|rtsp://user:secret@10.0.0.4/main|2|1|10.0.0.8";
        QTest::newRow("whole row") << "updateOne" << "1|10.0.0.1|4|35|1|120|1|cam-4|rtsp://user:secret@10.0.0.4/main|2|1|10.0.0.8";
    }
    void updatesSetTheirColumnsAndNeverIp()
    {
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        seed();
        const std::function<int(const AudioStateInfo *)> update = [&](const AudioStateInfo *audio) {
            WallAudioStateTable table;
            if (operation == "updateMute")
                return table.updateMute(audio);
            if (operation == "updateVolume")
                return table.updateVolume(audio);
            if (operation == "updateStatus")
                return table.updateStatus(audio);
            return table.updateOne(audio);
        };
        const QString otherWall = audioRows().value(1);
        AudioStateInfo audio = audioStateInfo(1);
        {
            StdoutCapture out;
            QCOMPARE(update(&audio), 0);
            QVERIFY(out.text().isEmpty());
        }
        QCOMPARE(audioRows(), (QStringList{expected, otherWall}));

        // A wall without a row: 6, nothing reported, nothing inserted.
        audio.wall_id = 3;
        {
            StdoutCapture out;
            QCOMPARE(update(&audio), 6);
            QVERIFY(out.text().isEmpty());
        }
        QCOMPARE(audioRows(), (QStringList{expected, otherWall}));

        {
            StdoutCapture out;
            QCOMPARE(update(nullptr), 7);
            QVERIFY(out.text().startsWith("[SQLiteDB::WallAudioStateTable::" + operation.toLatin1() + ':'));
            QVERIFY(out.text().endsWith("error:] param is invalid \n"));
        }

        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_wall_audiostate"));
        audio = audioStateInfo(1);
        audio.wall_id = 2;
        {
            StdoutCapture out;
            QCOMPARE(update(&audio), 6);
            const QByteArray text = out.text();
            QVERIFY(text.startsWith("[SQLiteDB::WallAudioStateTable::" + operation.toLatin1() + ':'));
            QVERIFY(text.contains("error:] SQL:UPDATE `dp_wall_audiostate` SET "));
            QVERIFY(text.endsWith(" WHERE wall_id = ?, error: made to fail ,  error ret : 19, \n"));
            QVERIFY(!text.contains("secret"));
        }
        QCOMPARE(audioRows(), (QStringList{expected, otherWall}));
    }

    void checkAudioStateExistOnTheCallersConnection()
    {
        seed();
        QVERIFY(!WallAudioStateTable().checkAudioStateExist(nullptr, 1));
        DbOperation op;
        QVERIFY(op.isOpen());
        QVERIFY(WallAudioStateTable().checkAudioStateExist(op.db(), 2));
        QVERIFY(!WallAudioStateTable().checkAudioStateExist(op.db(), 3));
    }

    void noDatabase()
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        AudioStateInfo audio = audioStateInfo(1);
        WallAudioStateTable table;
        QCOMPARE(table.getOne(1, audio), 1);
        QCOMPARE(table.updateMute(&audio), 1);
        QCOMPARE(table.updateVolume(&audio), 1);
        QCOMPARE(table.updateStatus(&audio), 1);
        QCOMPARE(table.updateOne(&audio), 1);
        QVERIFY(dbMutexFree());
    }
};

QTEST_GUILESS_MAIN(TestWallAudioStateTable)
#include "tst_wallaudiostatetable.moc"
