// The audio state row of each matrix output: reading it and changing parts of it.
#include "db/dboperation.h"
#include "db/matrixaudiostatetable.h"
#include "dbtestcase.h"
#include "stdoutcapture.h"
#include "tempdb.h"
#include "wallrows.h"

#include <QtTest>
#include <functional>
#include <sqlite3.h>

using namespace SQLiteDB;

namespace {

// Every field differs from the stored row of output 10.0.0.1 of matrix 1 below.
AudioStateInfo changedAudio()
{
    return audioStateInfo(1, 9, "10.0.0.1");
}

} // namespace

class TestMatrixAudioStateTable : public DbTestCase
{
    Q_OBJECT
private:
    QStringList audioRows() const
    {
        return m_db->mainRows(QStringLiteral("SELECT %1 FROM dp_matrix_audiostate ORDER BY rowid").arg(audioRowText()));
    }
    // Two outputs of matrix 1 and the same address under matrix 2.
    void seed() const
    {
        QCOMPARE(exec("INSERT INTO dp_matrix_audiostate (wall_id, ip, win_id, volume, mute, delay, status, source_id, source_url,"
             " protocol, b_server, server_ip) VALUES (1, '10.0.0.1', -1, 100, 0, 0, 0, '', '', 0, 0, ''),"
             " (1, '10.0.0.2', 1, 50, 0, 10, 1, 's', 'u', 1, 0, 'x'), (2, '10.0.0.1', 2, 60, 0, 20, 1, 't', 'v', 1, 0, 'y')"), 0);
    }

private slots:
    void getOneReadsTheOutputsRow()
    {
        seed();
        AudioStateInfo audio = changedAudio();
        audio.scene_id = 5;
        audio.source_type = 7;
        QCOMPARE(MatrixAudioStateTable().getOne(1, "10.0.0.2", audio), 0);
        AudioStateInfo expected;
        std::memset(&expected, 0, sizeof expected);
        expected.wall_id = 1;
        expected.win_id = 1;
        expected.volume = 50;
        expected.delay = 10;
        expected.scene_id = 5; // the caller's
        expected.wall_type = 0;
        expected.status = 1;
        expected.source_type = 7; // the caller's
        std::strcpy(expected.ip, "10.0.0.2");
        std::strcpy(expected.source_id, "s");
        std::strcpy(expected.source_url, "u");
        expected.protocol = 1;
        std::strcpy(expected.server_ip, "x");
        QVERIFY(std::memcmp(&audio, &expected, sizeof audio) == 0);

        QCOMPARE(MatrixAudioStateTable().getOne(2, "10.0.0.1", audio), 0);
        QCOMPARE(audio.wall_id, 2);
        QCOMPARE(audio.volume, 60);
        QCOMPARE(QByteArray(audio.source_id), QByteArray("t"));
    }

    void getOneWithoutARowLeavesTheRecord()
    {
        seed();
        AudioStateInfo audio = changedAudio();
        QCOMPARE(MatrixAudioStateTable().getOne(2, "10.0.0.2", audio), 8);
        QCOMPARE(MatrixAudioStateTable().getOne(3, "10.0.0.1", audio), 8);
        const AudioStateInfo expected = changedAudio();
        QVERIFY(std::memcmp(&audio, &expected, sizeof audio) == 0);
    }

    void getOneWithoutItsTableReports()
    {
        QCOMPARE(exec("DROP TABLE dp_matrix_audiostate"), 0);
        AudioStateInfo audio = changedAudio();
        StdoutCapture out;
        QCOMPARE(MatrixAudioStateTable().getOne(1, "10.0.0.1", audio), 8);
        QVERIFY(out.text().startsWith("[SQLiteDB::MatrixAudioStateTable::getOne:"));
        QVERIFY(out.text().contains("error:] SQL:SELECT wall_id, ip, win_id, volume,"));
        QVERIFY(out.text().contains(" WHERE wall_id = ? AND ip = ? "));
        QVERIFY(out.text().endsWith("error:] prepare error ret : 1, \n"));
    }

    void updatesSetTheirColumnsOfOneOutput_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("mute") << "updateMute" << "1|10.0.0.1|-1|100|1|0|0|||0|0|";
        QTest::newRow("volume") << "updateVolume" << "1|10.0.0.1|-1|35|0|0|0|||0|0|";
        QTest::newRow("status") << "updateStatus" << "1|10.0.0.1|4|100|0|0|1|cam-4|rtsp://user:secret@10.0.0.4/main|2|1|10.0.0.8";
        QTest::newRow("whole row") << "updateOne" << "1|10.0.0.1|4|35|1|120|1|cam-4|rtsp://user:secret@10.0.0.4/main|2|1|10.0.0.8";
    }
    void updatesSetTheirColumnsOfOneOutput()
    {
        QFETCH(QString, operation);
        QFETCH(QString, expected);
        seed();
        const std::function<int(const AudioStateInfo &)> update = [&](const AudioStateInfo &audio) {
            MatrixAudioStateTable table;
            if (operation == "updateMute")
                return table.updateMute(audio);
            if (operation == "updateVolume")
                return table.updateVolume(audio);
            if (operation == "updateStatus")
                return table.updateStatus(audio);
            return table.updateOne(audio);
        };
        QStringList after = audioRows();
        after[0] = expected;
        AudioStateInfo audio = changedAudio();
        {
            StdoutCapture out;
            QCOMPARE(update(audio), 0);
            QVERIFY(out.text().isEmpty());
        }
        QCOMPARE(audioRows(), after);

        // An output without a row: 6, nothing reported, nothing inserted.
        for (const auto &key : {std::make_pair(3, "10.0.0.1"), std::make_pair(2, "10.0.0.2"), std::make_pair(1, "10.0.0.3")}) {
            audio.wall_id = key.first;
            std::strcpy(audio.ip, key.second);
            StdoutCapture out;
            QCOMPARE(update(audio), 6);
            QVERIFY(out.text().isEmpty());
        }
        QCOMPARE(audioRows(), after);

        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_matrix_audiostate"));
        audio = changedAudio();
        {
            StdoutCapture out;
            QCOMPARE(update(audio), 6);
            const QByteArray text = out.text();
            QVERIFY(text.startsWith("[SQLiteDB::MatrixAudioStateTable::" + operation.toLatin1() + ':'));
            QVERIFY(text.contains("error:] SQL:UPDATE `dp_matrix_audiostate` SET "));
            QVERIFY(text.endsWith(" WHERE wall_id = ? AND ip = ?, error: made to fail ,  error ret : 19, \n"));
            QVERIFY(!text.contains("secret"));
        }
        QCOMPARE(audioRows(), after);
    }

    // Closing an output's audio and opening it again, as the matrix view does.
    void closingAndOpeningAudio()
    {
        seed();
        AudioStateInfo audio = changedAudio();
        audio.win_id = -1;
        audio.status = 0;
        std::memset(audio.source_id, 0, sizeof audio.source_id);
        std::memset(audio.source_url, 0, sizeof audio.source_url);
        std::memset(audio.server_ip, 0, sizeof audio.server_ip);
        audio.protocol = 0;
        audio.b_server = 0;
        std::strcpy(audio.ip, "10.0.0.2");
        QCOMPARE(MatrixAudioStateTable().updateStatus(audio), 0);
        QCOMPARE(audioRows().value(1), QString("1|10.0.0.2|-1|50|0|10|0|||0|0|"));
        audio.win_id = 3;
        audio.status = 1;
        std::strcpy(audio.source_id, "cam-3");
        QCOMPARE(MatrixAudioStateTable().updateStatus(audio), 0);
        QCOMPARE(audioRows().value(1), QString("1|10.0.0.2|3|50|0|10|1|cam-3||0|0|"));
    }

    void checkAudioStateExistOnTheCallersConnection()
    {
        seed();
        QVERIFY(!MatrixAudioStateTable().checkAudioStateExist(nullptr, 1, "10.0.0.1"));
        DbOperation op;
        QVERIFY(op.isOpen());
        QVERIFY(MatrixAudioStateTable().checkAudioStateExist(op.db(), 1, "10.0.0.2"));
        QVERIFY(!MatrixAudioStateTable().checkAudioStateExist(op.db(), 2, "10.0.0.2"));
    }

    void noDatabase()
    {
        QTemporaryDir dir;
        DbPaths paths(dir.path() + "/missing/Velstro.db", dir.path() + "/missing/Velstro_Log.db");
        AudioStateInfo audio = changedAudio();
        MatrixAudioStateTable table;
        QCOMPARE(table.getOne(1, "10.0.0.1", audio), 1);
        QCOMPARE(table.updateMute(audio), 1);
        QCOMPARE(table.updateVolume(audio), 1);
        QCOMPARE(table.updateStatus(audio), 1);
        QCOMPARE(table.updateOne(audio), 1);
        QVERIFY(dbMutexFree());
    }
};

QTEST_GUILESS_MAIN(TestMatrixAudioStateTable)
#include "tst_matrixaudiostatetable.moc"
