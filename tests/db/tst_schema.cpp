// The generated database files hold every table the table classes use, with the
// columns in the order their owners give, as INTEGER or TEXT, defaulting to 0 or ''.
#include "tempdb.h"
#include "testenv.h"

#include <QtTest>

namespace {

// Both paths lie below the run folder of the tests, and these tests read the files there without
// changing them.
QString mainFile()
{
    return TestEnv::runDir() + "/Resources/data/database/Velstro.db";
}

QString logFile()
{
    return TestEnv::runDir() + "/Resources/data/database/Velstro_Log.db";
}

// Column lists: a trailing ":T" marks TEXT, everything else is INTEGER.
const char *const kWindow = "id,wall_id,user_id,left,top,width,height,input_id,level,source_id:T,source_type,"
                            "media_url:T,sub_media_url:T,stream_type,has_audio,protocol,b_server,server_ip:T";
// Same columns as kWindow from "left" on, except that user_id comes after level. The matrix window
// tables put their own keys and the ip in front.
const char *const kWindowTail = "left,top,width,height,input_id,level,user_id,source_id:T,source_type,media_url:T,"
                                "sub_media_url:T,stream_type,has_audio,protocol,b_server,server_ip:T";
// Has no leading ids: each audio table puts wall_id, or wall_id and scene_id, before it.
const char *const kAudio = "ip:T,win_id,volume,mute,delay,status,source_id:T,source_url:T,protocol,b_server,server_ip:T";
// Shared by wall and matrix output captions; the latter add their ip at the end.
const char *const kOsd = "id,wall_id,content:T,x,y,font_size,font_id,color:T,bg_color:T,action,direction,status,speed,"
                         "width,height,opacity";

// Turns the columns of a table into the notation used by the lists above. "name|TEXT" becomes
// "name:T" and "id|INTEGER" becomes "id". A table that does not exist has no columns and gives an
// empty string, so the comparison fails for it as well.
QString describe(const QString &path, const QString &table)
{
    QStringList cols;
    // cid is the position of a column in its table; sorting by it makes the order part of the
    // comparison.
    const QStringList rows = TempDb::query(
        path, QStringLiteral("SELECT name || '|' || type FROM pragma_table_info('%1') ORDER BY cid").arg(table));
    for (const QString &row : rows) {
        const QStringList parts = row.split('|');
        // Any other type is written out, e.g. "x:REAL", so it cannot match an expected list and is
        // readable in the failure message.
        cols << (parts[1] == "TEXT" ? parts[0] + ":T" : parts[1] == "INTEGER" ? parts[0] : parts[0] + ":" + parts[1]);
    }
    return cols.join(',');
}

} // namespace

// The tests compare the generated files with fixed expectations: first the columns table by table,
// then the set of tables, the journal mode, the defaults and the keys. They share no state and
// write nothing, so they can run in any order. A change to the schema usually has to be repeated
// in more than one of them, e.g. a new table in the column data and in the count.
class TestSchema : public QObject
{
    Q_OBJECT
private slots:
    void mainTables_data()
    {
        // The row's tag is the table name and its one value the full column list, so a column that
        // is missing, added or moved fails the row.
        QTest::addColumn<QString>("columns");
        const QString window = kWindow;
        const QString audio = kAudio;
        // section(',', 3) drops the first three names, id, wall_id and user_id, and keeps the rest
        // from "left" on. The result begins "id,wall_id,scene_id,user_id,left".
        const QString sceneWindow = QString("id,wall_id,scene_id,") + "user_id," +
                                    QString(kWindow).section(',', 3); // wall windows plus scene_id after wall_id
        const QString matrixWindow = QString("id,wall_id,ip:T,") + kWindowTail;
        // Differs from the plain matrix window by scene_id, which stands between wall_id and ip.
        const QString matrixSceneWindow = QString("id,wall_id,scene_id,ip:T,") + kWindowTail;
        QTest::newRow("dp_sys_config") << "name:T,key:T,value:T";
        QTest::newRow("dp_user") << "id,name:T,pwd:T,token:T,gen_time:T,login_time:T,last_login_time:T,login_cnt";
        // These columns refer to users and walls by number; neither is a key here, which
        // keysOnlyWhereNamed() checks.
        QTest::newRow("dp_user_wall") << "user_id,wall_id";
        QTest::newRow("dp_user_matrix") << "user_id,wall_id";
        QTest::newRow("dp_user_place") << "user_id,place_id";
        QTest::newRow("dp_user_source") << "user_id,source_id:T,source_name:T,trans_type";
        QTest::newRow("dp_user_sourcegroup") << "user_id,group_id";
        QTest::newRow("dp_login_state") << "id";
        QTest::newRow("dp_wall") << "id,name:T,sort,screen_type,layout_split_mode,rows,cols,unitw,unith,hz,timing,ledw,ledh,"
                                    "place_id,gen_time,grid_standard,grid_row,grid_col,grid_mode,grid_tw,grid_th,audio_mode,"
                                    "node_type,protocol,node_r_level,open_protocol,rotation,pic_mode,pic_path:T,client_pic_path:T";
        QTest::newRow("dp_wall_window") << window;
        // The hidden windows have exactly the columns of the scene windows further down, so both
        // rows use the same string.
        QTest::newRow("dp_wall_hide_window") << sceneWindow;
        // Here wall_id comes before scene_id and there is no id column, unlike in the window
        // tables.
        QTest::newRow("dp_wall_hide_audiostate") << "wall_id,scene_id," + audio;
        QTest::newRow("dp_wall_node") << "ip:T,wall_id,row,col,width,height";
        QTest::newRow("dp_wall_audio_node") << "ip:T,wall_id";
        QTest::newRow("dp_wall_grid") << "wall_id,left,top,width,height";
        QTest::newRow("dp_wall_audiostate") << "wall_id," + audio;
        QTest::newRow("dp_wall_scene") << "id,name:T,user_id,wall_id";
        QTest::newRow("dp_wall_scene_window") << sceneWindow;
        QTest::newRow("dp_wall_scene_audiostate") << "wall_id,scene_id," + audio;
        QTest::newRow("dp_wall_plan") << "id,name:T,user_id,wall_id,status";
        QTest::newRow("dp_wall_plan_scene") << "wall_id,plan_id,scene_id,time";
        QTest::newRow("dp_wall_osd") << kOsd;
        QTest::newRow("dp_wall_osd_mark") << "id";
        QTest::newRow("dp_wallpic") << "id,wall_id";
        QTest::newRow("dp_wall_layout") << "id";
        QTest::newRow("dp_wall_layout_window") << "id,wall_id,source_id:T,media_url:T,sub_media_url:T";
        // Written out rather than built from kAudio, because this table stops at source_url and
        // has no protocol or server columns.
        QTest::newRow("dp_wall_layout_audiostate") << "id,wall_id,ip:T,win_id,volume,mute,delay,status,source_id:T,source_url:T";
        QTest::newRow("dp_wall_window_plan") << "id,source_id:T,media_url:T,sub_media_url:T";
        QTest::newRow("dp_wall_scene_window_plan") << "id,source_id:T,media_url:T,sub_media_url:T";
        QTest::newRow("dp_matrix") << "id,name:T,sort,place_id,row,col,audio_mode,protocol";
        // Its id is the AUTOINCREMENT key that mainHoldsExactlyTheseTables() looks for.
        QTest::newRow("dp_matrix_outputs") << "id,wall_id,ip:T,channel,sort,grid_mode_name:T,grid_standard,grid_row,grid_col,"
                                              "grid_mode,grid_tw,grid_th,audio_mode,protocol,open_protocol,rotation,pic_path:T,"
                                              "client_pic_path:T";
        QTest::newRow("dp_matrix_outputs_grid") << "wall_id,ip:T,channel,left,top,width,height";
        QTest::newRow("dp_matrix_window") << matrixWindow;
        QTest::newRow("dp_matrix_hide_window") << matrixSceneWindow;
        QTest::newRow("dp_matrix_hide_audiostate") << "wall_id,scene_id," + audio;
        QTest::newRow("dp_matrix_audiostate") << "wall_id," + audio;
        QTest::newRow("dp_matrix_scene") << "id,name:T,user_id,wall_id";
        QTest::newRow("dp_matrix_scene_window") << matrixSceneWindow;
        QTest::newRow("dp_matrix_scene_audiostate") << "wall_id,scene_id," + audio;
        QTest::newRow("dp_matrix_plan") << "id,name:T,user_id,wall_id,status";
        QTest::newRow("dp_matrix_plan_scene") << "wall_id,plan_id,scene_id,time";
        // kOsd has to become a QString first, since two character pointers cannot be added.
        QTest::newRow("dp_matrix_output_osd") << QString(kOsd) + ",ip:T";
        QTest::newRow("dp_matrix_output_osd_mark") << "id,ip:T";
        QTest::newRow("dp_matrixpic") << "id,ip:T";
        QTest::newRow("dp_matrix_layout") << "id";
        QTest::newRow("dp_matrix_layout_window") << "id,wall_id,ip:T,source_id:T,media_url:T,sub_media_url:T";
        QTest::newRow("dp_matrix_layout_audiostate") << "id,wall_id,ip:T,source_id:T,source_url:T";
        QTest::newRow("dp_matrix_window_plan") << "id,ip:T,source_id:T,media_url:T,sub_media_url:T";
        QTest::newRow("dp_matrix_scene_window_plan") << "id,ip:T,source_id:T,media_url:T,sub_media_url:T";
        // The id of a source is text, and so are the ids of the two extension tables below.
        QTest::newRow("dp_source") << "id:T,dev_id,name:T,type,ip:T,port,m_multicast_ip:T,m_multicast_port,s_multicast_ip:T,"
                                      "s_multicast_port,media_url:T,sub_media_url:T,width,height,sub_width,sub_height,"
                                      "encode_type,fps,b_bframe,ref_frame,b_audio,audio_type,audio_width,audio_mode,"
                                      "audio_sample_rate,audio_frame_cnt,gen_time:T,group_id,sort,b_server,server_ip:T";
        QTest::newRow("dp_source_extension") << "id:T,rel_pos_x,rel_pos_y";
        QTest::newRow("dp_source_ipc_extension") << "id:T,web_svc:T,media_svc:T,ptz_url:T,image_url:T";
        QTest::newRow("dp_sourcegroup") << "id,name:T,parent_id,sort,gen_time";
        QTest::newRow("dp_source_plan") << "source_id:T,sub_source_id:T,time,sort";
        // Both times are INTEGER here, while gen_time of dp_user and dp_source is TEXT.
        QTest::newRow("dp_place") << "id,name:T,sort,gen_time,update_time";
        QTest::newRow("dp_place_source") << "id,source_id:T";
        QTest::newRow("dp_output_id") << "id,ip:T,name:T,dev_type,dev_model,width,height,state,hz,mac:T,sort,version:T";
        QTest::newRow("dp_input_id") << "id,ip:T,name:T,dev_type,dev_model,mac:T,version:T";
        QTest::newRow("dp_node_cmd") << "ip:T,on_cmd:T,off_cmd:T,type";
        QTest::newRow("dp_grid") << "id,name:T,grid_standard,grid_mode,grid_row,grid_col,grid_tw,grid_th,sort,wall_type";
        QTest::newRow("dp_grid_layout") << "grid_id,left,top,width,height";
        QTest::newRow("dp_grid_mark") << "grid_id,left,top,width,height,text:T,font,fcolor:T,bcolor:T,opacity";
        QTest::newRow("dp_thirdparty_data") << "id";
    }
    void mainTables()
    {
        QFETCH(QString, columns);
        // The tag of the current data row doubles as the table name, so renaming a row changes
        // which table is examined.
        QCOMPARE(describe(mainFile(), QTest::currentDataTag()), columns);
    }

    void mainHoldsExactlyTheseTables()
    {
        const QStringList tables = TempDb::query(
            mainFile(), "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'");
        // Equals the number of rows in mainTables_data(). Those rows prove that the named tables
        // exist, and the count proves that there are no others, so a new table needs both a row
        // and a higher number.
        QCOMPARE(tables.size(), 63);
        // sqlite_sequence exists from the start, so the whole-database clear can empty it.
        QCOMPARE(TempDb::query(mainFile(), "SELECT name FROM sqlite_master WHERE name='sqlite_sequence'"),
                 QStringList{"sqlite_sequence"});
        // The operation log belongs to the second file, and a copy in the main file would go
        // unnoticed by code that reads the log there.
        QVERIFY(TempDb::query(mainFile(), "SELECT name FROM sqlite_master WHERE name='dp_op_log'").isEmpty());
        // The only AUTOINCREMENT key: the whole-database clear restarts the output row ids.
        QCOMPARE(TempDb::query(mainFile(), "SELECT name FROM sqlite_master WHERE type='table' AND sql LIKE '%AUTOINCREMENT%'"),
                 QStringList{"dp_matrix_outputs"});
    }

    // WAL mode is recorded in the database file itself, so a newly opened connection reports it.
    // "delete" is SQLite's default rollback journal, whose file is removed when a transaction
    // ends.
    void filesKeepTheRollbackJournal()
    {
        // A fetched database replaces the main file whole; a WAL file beside it would be
        // left over (or replayed into the new file).
        for (const QString &file : {mainFile(), logFile()})
            QCOMPARE(TempDb::query(file, "PRAGMA journal_mode"), QStringList{"delete"});
    }

    void logHoldsOnlyTheOperationLog()
    {
        // Internal tables are not filtered out here, so this also shows that the log file has no
        // sqlite_sequence and hence no AUTOINCREMENT key.
        QCOMPARE(TempDb::query(logFile(), "SELECT name FROM sqlite_master WHERE type='table'"), QStringList{"dp_op_log"});
        // Tested apart from mainTables(), which looks into the main file.
        QCOMPARE(describe(logFile(), "dp_op_log"), QString("id,userid,type,action:T,gen_time:T"));
        // No key, and every column reads as 0 or '' when an insert leaves it out.
        QCOMPARE(TempDb::query(logFile(), "SELECT name || '|' || coalesce(dflt_value, '<none>') || '|' || pk "
                                          "FROM pragma_table_info('dp_op_log') ORDER BY cid"),
                 (QStringList{"id|0|0", "userid|0|0", "type|0|0", "action|''|0", "gen_time|''|0"}));
    }

    void columnsDefaultToZeroOrEmpty()
    {
        // Every column but the keys and the two login times reads as 0 or '' when an
        // insert leaves it out.
        const QStringList rows = TempDb::query(
            mainFile(), "SELECT m.name || '.' || p.name || '|' || p.type || '|' || coalesce(p.dflt_value, '<none>') || '|' || p.pk "
                        "FROM sqlite_master m, pragma_table_info(m.name) p "
                        "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%'");
        // Without this the loop below would pass on an empty result, for instance when the file is
        // missing.
        QVERIFY(rows.size() > 500);
        for (const QString &row : rows) {
            const QStringList f = row.split('|');
            // The last part is the position within the primary key, 0 for ordinary columns. Key
            // columns are exempt from the rule about defaults.
            if (f[3] != "0")
                continue;
            if (f[0] == "dp_user.login_time" || f[0] == "dp_user.last_login_time") {
                QCOMPARE(f[2], QString("<none>"));
                continue;
            }
            // SQLite reports a default as the SQL text it was declared with, so an empty string
            // appears as two quote characters, not as nothing. The row is printed on failure to
            // name the column.
            QVERIFY2(f[2] == (f[1] == "TEXT" ? "''" : "0"), qPrintable(row));
        }
    }

    // Most tables have no primary key, so SQLite does not refuse a second row with the same id.
    // Code that stores such a record again has to delete the old row itself.
    void keysOnlyWhereNamed()
    {
        // The tables known only by the columns other statements use carry a plain row id.
        const QStringList keyed = TempDb::query(
            mainFile(), "SELECT m.name || '.' || p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                        "WHERE m.type = 'table' AND p.pk > 0 AND m.name NOT IN ("
                        "'dp_wallpic','dp_matrixpic','dp_matrix_output_osd_mark','dp_wall_layout_window',"
                        "'dp_matrix_layout_window','dp_wall_layout_audiostate','dp_matrix_layout_audiostate',"
                        "'dp_wall_window_plan','dp_wall_scene_window_plan','dp_matrix_window_plan',"
                        "'dp_matrix_scene_window_plan','dp_place_source','dp_wall_layout','dp_matrix_layout',"
                        "'dp_wall_osd_mark','dp_thirdparty_data','dp_login_state') ORDER BY 1");
        // Sorted by byte value, where "." comes before "_" and "_" before letters: dp_source.id,
        // then dp_source_extension.id, then dp_sourcegroup.id. A new key has to be entered at its
        // place in this order.
        QCOMPARE(keyed, (QStringList{"dp_grid.id", "dp_matrix.id", "dp_matrix_outputs.id", "dp_node_cmd.ip", "dp_place.id",
                                     "dp_source.id", "dp_source_extension.id", "dp_source_ipc_extension.id",
                                     "dp_sourcegroup.id", "dp_wall.id"}));
        // No UNIQUE constraint on dp_sys_config: its one index is a lookup.
        QCOMPARE(TempDb::query(mainFile(), "SELECT il.name || '|' || il.\"unique\" FROM pragma_index_list('dp_sys_config') il"),
                 QStringList{"dp_sys_config_key|0"});
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The included moc file is
// necessary because the test class is declared in this source file.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
