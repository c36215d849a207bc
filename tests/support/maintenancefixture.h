/*
 * Fills one database file with a small, fixed set of rows that refer to each other by id, address
 * and source name. build() writes the user, then the two sources through their table class, then
 * the bulk of the rows as one SQL script, and last the matrix scene and plan through their table
 * classes. The text helpers produce the source columns for the script, so a source's stream URLs
 * are spelled the same wherever it is shown. The steps run in this order and stop at the first
 * that fails.
 */
#pragma once

// A main database holding a bit of everything, for the whole-database operations: one
// wall (cells 10.0.1.1 and 10.0.1.2, audio on 10.0.1.1), one matrix with two bound
// outputs (10.0.2.1, 10.0.2.2), sources "src-A" (10.0.3.1, input node 31) and "src-B"
// (10.0.3.2, input node 32) with extension rows and grants, windows of both sources,
// scenes, hidden windows, layouts, plans, captions, node commands, grid layouts, a
// 'remember_account' setting and a bulky other setting (so a VACUUM visibly shrinks the
// file). Output nodes: 11/12 the wall cells, 21/22 the matrix outputs.
// Needs the database paths pointed at the file (DbPaths): sources, the matrix scene and the
// matrix plan go through their table classes.
#include "db/matrixplantable.h"
#include "db/matrixscenetable.h"
#include "db/sourcetable.h"
#include "sourcerows.h"
#include "tempdb.h"

#include <cstring>

namespace MaintenanceFixture {

// An encoder channel row for one source, named after its id ("src-A" gives "camera src-A"). devId
// replaces whatever dev_id the base row had; build() passes 31 and 32, the ids it also gives the
// dp_input_id rows with the same addresses.
inline DataQRM_Source_DevInfo sourceRow(const QByteArray &id, int devId, const QByteArray &ip)
{
    DataQRM_Source_DevInfo row = encoderChannelRow(id, "camera " + id, ip);
    row.dev_id = devId;
    return row;
}

// Window columns shared by every window table; url A/B are the sources' own stream URLs.
inline QString windowValues(const QString &sourceId)
{
    // Any id other than src-A gets src-B's address, so a third source would need a case of its own
    // here and in audioValues().
    const QString ip = sourceId == "src-A" ? "10.0.3.1" : "10.0.3.2";
    return QStringLiteral("'%1', 'tcp://%2:9705/channel=0', 'tcp://%2:9705/channel=1'").arg(sourceId, ip);
}

// The two values for source_id and source_url at the end of an audio row. The URL equals the
// media_url that windowValues() gives for the same source, channel 0.
inline QString audioValues(const QString &sourceId)
{
    const QString ip = sourceId == "src-A" ? "10.0.3.1" : "10.0.3.2";
    return QStringLiteral("'%1', 'tcp://%2:9705/channel=0'").arg(sourceId, ip);
}

// Matrix 1's scene 1 (a window and the audio of output 10.0.2.1, both showing src-A) and
// plan 1 with one step on it, stored through the matrix scene and plan tables.
inline bool addMatrixSceneAndPlan()
{
    SceneWindowInfo window;
    // Zeroing the whole struct gives the fields not set below a known value. The strcpy calls do
    // not check lengths, so a longer literal must still fit its array with the closing zero.
    std::memset(&window, 0, sizeof window);
    window.id = 1;
    window.wall_id = 1;
    window.scene_id = 1;
    std::strcpy(window.ip, "10.0.2.1");
    std::strcpy(window.source_id, "src-A");
    std::strcpy(window.media_url, "tcp://10.0.3.1:9705/channel=0");
    std::strcpy(window.sub_media_url, "tcp://10.0.3.1:9705/channel=1");
    AudioStateInfo audio;
    std::memset(&audio, 0, sizeof audio);
    // The audio names the same wall_id, scene_id, output address and source as the window above,
    // so both belong to scene 1.
    audio.wall_id = 1;
    audio.scene_id = 1;
    std::strcpy(audio.ip, "10.0.2.1");
    std::strcpy(audio.source_id, "src-A");
    std::strcpy(audio.source_url, "tcp://10.0.3.1:9705/channel=0");
    PlanInfo plan;
    std::memset(&plan, 0, sizeof plan);
    plan.id = 1;
    std::strcpy(plan.name, "plan");
    plan.wall_id = 1;
    // The count must match the entries filled in scenes: one here, so only scenes[0] is set. Its
    // scene_id is the scene stored below, and its time of 30 is the one the wall's plan step has
    // in build().
    plan.scene_count = 1;
    plan.scenes[0].scene_id = 1;
    plan.scenes[0].time = 30;
    // Each call reports success as 0. The chain stores the scene, then its window and audio, then
    // the plan that names the scene, and stops at the first failure; rows stored before that are
    // not taken back here.
    return SQLiteDB::MatrixSceneTable().Sync_Scene(1, 1, "scene") == 0 &&
           SQLiteDB::MatrixSceneWindowTable().insertSceneWindow(&window) == 0 &&
           SQLiteDB::MatrixSceneAudioStateTable().insertOne(&audio) == 0 && SQLiteDB::MatrixPlanTable().insertOne(plan) == 0;
}

// Returns false at the first step that fails and leaves what earlier steps stored, so a caller
// should give up the file then. mainPath is used directly by the script, while the table classes
// find the file through the configured paths; both must mean the same file.
inline bool build(const QString &mainPath)
{
    // User 0 comes first because the grants in the script (source group, place, wall and matrix)
    // name user_id 0.
    if (TempDb::exec(mainPath, "INSERT INTO dp_user (id, name, pwd) VALUES (0, 'admin', 'x')") != 0)
        return false;
    SQLiteDB::SourceTable sources;
    const DataQRM_Source_DevInfo a = sourceRow("src-A", 31, "10.0.3.1");
    const DataQRM_Source_DevInfo b = sourceRow("src-B", 32, "10.0.3.2");
    // Both sources are stored before the script adds the extension rows, windows and audio states
    // that name them.
    if (sources.add(&a, 0) != 0 || sources.add(&b, 0) != 0)
        return false;

    const QString wa = windowValues("src-A"), wb = windowValues("src-B");
    const QString aa = audioValues("src-A");
    // One transaction, so the rows are committed together. The ids tie the rows to each other:
    // hidden windows take id 3, beside the live windows 1 and 2, and scene, plan and layout rows
    // use 1. The bulky setting is the hex text of 200000 random bytes, 400000 characters.
    const QString sql = QStringLiteral(
        "BEGIN;"
        // Nodes.
        "INSERT INTO dp_output_id (id, ip, name, mac) VALUES (11, '10.0.1.1', 'cell 1', 'aa:00:00:00:01:01'),"
        " (12, '10.0.1.2', 'cell 2', 'aa:00:00:00:01:02'), (21, '10.0.2.1', 'out 1', 'aa:00:00:00:02:01'),"
        " (22, '10.0.2.2', 'out 2', 'aa:00:00:00:02:02');"
        "INSERT INTO dp_input_id (id, ip, name, mac) VALUES (31, '10.0.3.1', 'enc A', 'bb:01'), (32, '10.0.3.2', 'enc B', 'bb:02');"
        "INSERT INTO dp_node_cmd (ip, on_cmd, off_cmd, type) VALUES ('10.0.1.1', 'on', 'off', 1), ('10.0.2.1', 'on', 'off', 1);"
        // Source extras, groups, places and grants.
        "INSERT INTO dp_source_extension (id, rel_pos_x, rel_pos_y) VALUES ('src-A', 1, 2), ('src-B', 3, 4);"
        "INSERT INTO dp_source_ipc_extension (id, web_svc) VALUES ('src-A', 'http://10.0.3.1/web');"
        "INSERT INTO dp_sourcegroup (id, name) VALUES (1, 'group');"
        "INSERT INTO dp_user_sourcegroup (user_id, group_id) VALUES (0, 1);"
        "INSERT INTO dp_source_plan (source_id, sub_source_id, time) VALUES ('poll', 'src-B', 10);"
        "INSERT INTO dp_place (id, name) VALUES (1, 'hall');"
        "INSERT INTO dp_place_source (id, source_id) VALUES (1, 'src-A');"
        "INSERT INTO dp_user_place (user_id, place_id) VALUES (0, 1);"
        // The wall.
        "INSERT INTO dp_wall (id, name, rows, cols) VALUES (1, 'wall', 1, 2);"
        "INSERT INTO dp_user_wall (user_id, wall_id) VALUES (0, 1);"
        "INSERT INTO dp_wall_node (ip, wall_id, row, col) VALUES ('10.0.1.1', 1, 0, 0), ('10.0.1.2', 1, 0, 1);"
        "INSERT INTO dp_wall_audio_node (ip, wall_id) VALUES ('10.0.1.1', 1);"
        "INSERT INTO dp_wall_grid (wall_id, width, height) VALUES (1, 1920, 1080);"
        "INSERT INTO dp_wall_audiostate (wall_id, ip, win_id, source_id, source_url) VALUES (1, '10.0.1.1', 1, %3);"
        "INSERT INTO dp_wall_window (id, wall_id, source_id, media_url, sub_media_url) VALUES (1, 1, %1), (2, 1, %2);"
        "INSERT INTO dp_wall_scene (id, name, wall_id) VALUES (1, 'scene', 1);"
        "INSERT INTO dp_wall_scene_window (id, wall_id, scene_id, source_id, media_url, sub_media_url) VALUES (1, 1, 1, %1);"
        "INSERT INTO dp_wall_scene_audiostate (wall_id, scene_id, ip, source_id, source_url) VALUES (1, 1, '10.0.1.1', %3);"
        "INSERT INTO dp_wall_hide_window (id, wall_id, scene_id, source_id, media_url, sub_media_url) VALUES (3, 1, 1, %1);"
        "INSERT INTO dp_wall_hide_audiostate (wall_id, scene_id, ip, source_id, source_url) VALUES (1, 1, '10.0.1.1', %3);"
        "INSERT INTO dp_wall_plan (id, name, wall_id) VALUES (1, 'plan', 1);"
        "INSERT INTO dp_wall_plan_scene (wall_id, plan_id, scene_id, time) VALUES (1, 1, 1, 30);"
        "INSERT INTO dp_wall_layout (id) VALUES (1);"
        "INSERT INTO dp_wall_layout_window (id, wall_id, source_id, media_url, sub_media_url) VALUES (1, 1, %1);"
        "INSERT INTO dp_wall_layout_audiostate (id, wall_id, ip, source_id, source_url) VALUES (1, 1, '10.0.1.1', %3);"
        "INSERT INTO dp_wall_window_plan (id, source_id, media_url, sub_media_url) VALUES (1, %1);"
        "INSERT INTO dp_wall_scene_window_plan (id, source_id, media_url, sub_media_url) VALUES (1, %1);"
        "INSERT INTO dp_wall_osd (id, wall_id, content) VALUES (1, 1, 'wall caption');"
        "INSERT INTO dp_wall_osd_mark (id) VALUES (1);"
        "INSERT INTO dp_wallpic (id, wall_id) VALUES (1, 1);"
        // The matrix and its two outputs.
        "INSERT INTO dp_matrix (id, name) VALUES (1, 'matrix');"
        "INSERT INTO dp_user_matrix (user_id, wall_id) VALUES (0, 1);"
        "INSERT INTO dp_matrix_outputs (wall_id, ip, channel) VALUES (1, '10.0.2.1', 0), (1, '10.0.2.2', 1);"
        "INSERT INTO dp_matrix_outputs_grid (wall_id, ip, width, height) VALUES (1, '10.0.2.1', 1920, 1080);"
        "INSERT INTO dp_matrix_window (id, wall_id, ip, source_id, media_url, sub_media_url) VALUES (1, 1, '10.0.2.1', %1),"
        " (2, 1, '10.0.2.2', %2);"
        "INSERT INTO dp_matrix_audiostate (wall_id, ip, win_id, source_id, source_url) VALUES (1, '10.0.2.1', 1, %3);"
        "INSERT INTO dp_matrix_hide_window (id, wall_id, scene_id, ip, source_id, media_url, sub_media_url)"
        " VALUES (3, 1, 1, '10.0.2.1', %1);"
        "INSERT INTO dp_matrix_hide_audiostate (wall_id, scene_id, ip, source_id, source_url) VALUES (1, 1, '10.0.2.1', %3);"
        "INSERT INTO dp_matrix_layout (id) VALUES (1);"
        "INSERT INTO dp_matrix_layout_window (id, wall_id, ip, source_id, media_url, sub_media_url) VALUES (1, 1, '10.0.2.1', %1);"
        "INSERT INTO dp_matrix_layout_audiostate (id, wall_id, ip, source_id, source_url) VALUES (1, 1, '10.0.2.1', %3);"
        "INSERT INTO dp_matrix_window_plan (id, ip, source_id, media_url, sub_media_url) VALUES (1, '10.0.2.1', %1);"
        "INSERT INTO dp_matrix_scene_window_plan (id, ip, source_id, media_url, sub_media_url) VALUES (1, '10.0.2.1', %1);"
        "INSERT INTO dp_matrix_output_osd (id, wall_id, ip, content) VALUES (1, 1, '10.0.2.1', 'caption 1'),"
        " (1, 1, '10.0.2.2', 'caption 2');"
        "INSERT INTO dp_matrix_output_osd_mark (id, ip) VALUES (1, '10.0.2.1');"
        "INSERT INTO dp_matrixpic (id, ip) VALUES (1, '10.0.2.1');"
        // Grid layouts, settings and the rest.
        "INSERT INTO dp_grid (id, name) VALUES (1, 'grid');"
        "INSERT INTO dp_grid_layout (grid_id, width, height) VALUES (1, 960, 540);"
        "INSERT INTO dp_grid_mark (grid_id, text) VALUES (1, 'mark');"
        "INSERT INTO dp_sys_config (name, \"key\", value) VALUES ('remember_account', 'account', 'admin'),"
        " ('display', 'history', hex(randomblob(200000)));"
        "INSERT INTO dp_thirdparty_data (id) VALUES (1);"
        "INSERT INTO dp_login_state (id) VALUES (1);"
        "COMMIT;")
                            .arg(wa, wb, aa);
    return TempDb::exec(mainPath, sql) == 0 && addMatrixSceneAndPlan();
}

} // namespace MaintenanceFixture
