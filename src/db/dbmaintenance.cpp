/*
 * Rewrites or empties whole groups of tables in the main database, one transaction per call. Each
 * operation checks its arguments, opens a DbOperation that begins the transaction, and sends its
 * statements one after another through runStatement, mostly in loops over the table lists below. A
 * failing statement does not stop the ones after it, so the order of the lists decides whose code
 * an update returns. The commit comes last and has the final say: a failed COMMIT replaces that
 * code and undoes the whole run.
 */
#include "db/dbmaintenance.h"

#include "db/dboperation.h"

#include <sqlite3.h>

using SQLiteDB::DbOperation;
using SQLiteDB::Statement;
using SQLiteDB::quoted;

namespace {

// In deletion order: grants and children before the rows they hang on.
const char *const kClearedTables[] = {
    "dp_user_wall", "dp_wall_scene", "dp_wall_scene_window", "dp_wall_scene_audiostate", "dp_wall_hide_window",
    "dp_wall_hide_audiostate", "dp_wall_window", "dp_wall_node", "dp_wall_audio_node", "dp_wall_grid", "dp_wallpic",
    "dp_wall_audiostate", "dp_wall_plan_scene", "dp_wall_plan", "dp_wall_layout_window", "dp_wall_layout_audiostate",
    "dp_wall_layout", "dp_wall_osd", "dp_wall", "dp_user_matrix", "dp_matrix_scene", "dp_matrix_scene_window",
    "dp_matrix_scene_audiostate", "dp_matrix_hide_window", "dp_matrix_hide_audiostate", "dp_matrix_window",
    "dp_matrix_outputs", "dp_matrix_outputs_grid", "dp_matrix_output_osd", "dp_matrix_audiostate",
    "dp_matrix_plan_scene", "dp_matrix_plan", "dp_matrix_layout_window", "dp_matrix_layout_audiostate",
    "dp_matrix_layout", "dp_matrix", "dp_user_source", "dp_source", "dp_user_sourcegroup", "dp_sourcegroup",
    "dp_source_extension", "dp_source_ipc_extension", "dp_source_plan", "dp_user_place", "dp_place",
    "dp_place_source", "dp_input_id", "dp_output_id", "dp_matrix_output_osd_mark", "dp_wall_osd_mark",
    "dp_grid_mark", "dp_grid_layout", "dp_grid", "dp_node_cmd", "dp_sys_config", "dp_thirdparty_data",
    "dp_op_log", "dp_login_state", "dp_user"};

// The settings row that survives a clear, so the login dialog still remembers its account.
const char kKeptConfigName[] = "remember_account";

// Tables whose ip column updateOutputNodeIp rewrites. The last entry matters: the code of its
// statement is the one returned, so a table added at the end would change what callers see.
const char *const kOutputIpTables[] = {
    "dp_matrix_outputs", "dp_matrix_window", "dp_matrix_audiostate", "dp_matrix_outputs_grid",
    "dp_matrix_scene_window", "dp_matrix_scene_audiostate", "dp_matrix_hide_window", "dp_matrix_hide_audiostate",
    "dp_matrix_layout_window", "dp_matrix_layout_audiostate", "dp_matrix_scene_window_plan", "dp_matrix_window_plan",
    "dp_matrix_output_osd", "dp_matrix_output_osd_mark", "dp_matrixpic", "dp_wall_node", "dp_wall_audio_node",
    "dp_wall_audiostate", "dp_wall_hide_audiostate", "dp_wall_layout_audiostate", "dp_wall_scene_audiostate",
    "dp_node_cmd"};

// The lists from here on drive updateSourceId. Window tables go through moveWindows, so each needs
// the columns source_id, media_url and sub_media_url.
const char *const kMatrixWindowTables[] = {"dp_matrix_window",        "dp_matrix_scene_window",
                                           "dp_matrix_hide_window",   "dp_matrix_layout_window",
                                           "dp_matrix_window_plan",   "dp_matrix_scene_window_plan"};
// Audio tables go through moveAudio, which writes source_url instead of the two window URLs; a
// table put in the wrong list would fail to prepare and be skipped.
const char *const kMatrixAudioTables[] = {"dp_matrix_audiostate", "dp_matrix_scene_audiostate",
                                          "dp_matrix_hide_audiostate", "dp_matrix_layout_audiostate"};
const char *const kWallWindowTables[] = {"dp_wall_window",        "dp_wall_scene_window",  "dp_wall_hide_window",
                                         "dp_wall_layout_window", "dp_wall_window_plan",   "dp_wall_scene_window_plan"};
// Walked last by updateSourceId, so its final entry supplies the returned code.
const char *const kWallAudioTables[] = {"dp_wall_audiostate", "dp_wall_scene_audiostate", "dp_wall_hide_audiostate",
                                        "dp_wall_layout_audiostate"};

// Runs one statement of a cascade: a failure (a missing table included) only shows in
// the code, which the caller keeps for the last statement alone.
template <typename Bind>
int runStatement(DbOperation &op, const std::string &sql, Bind bind)
{
    // A statement that cannot be prepared needs no check here: its binds do nothing and run()
    // hands back the preparation's code.
    Statement st(op.db(), sql);
    bind(st);
    return st.run();
}

// source_id, media_url, sub_media_url of every window of the old source.
int moveWindows(DbOperation &op, const char *table, const char *oldId, const DataQRM_Source_DevInfo &row)
{
    // A table name cannot be a bound parameter, so it is joined into the text; it comes from the
    // constant lists above, while the values are bound.
    return runStatement(op,
                        "UPDATE " + quoted(table) + " SET source_id = ?, media_url = ?, sub_media_url = ? WHERE source_id = ?",
                        [&](Statement &st) {
                            // The bind order follows the question marks, so oldId comes last, for
                            // the WHERE. The sizes keep the read inside each record field.
                            st.bindText(row.id, sizeof row.id)
                                .bindText(row.media_url, sizeof row.media_url)
                                .bindText(row.sub_media_url, sizeof row.sub_media_url)
                                .bindText(oldId);
                        });
}

// source_id and source_url (the main stream) of every audio row of the old source.
int moveAudio(DbOperation &op, const char *table, const char *oldId, const DataQRM_Source_DevInfo &row)
{
    return runStatement(op, "UPDATE " + quoted(table) + " SET source_id = ?, source_url = ? WHERE source_id = ?",
                        [&](Statement &st) {
                            st.bindText(row.id, sizeof row.id).bindText(row.media_url, sizeof row.media_url).bindText(oldId);
                        });
}

// The last statement's code, unless COMMIT failed: then COMMIT's, so nothing unstored reads as 0.
int finishCascade(DbOperation &op, int lastRc, const char *function, int line)
{
    // For example, a last statement with code 1 and a good COMMIT give 1, although the other
    // statements are stored; a last code of 0 and a COMMIT that ends in SQLITE_BUSY give 5, and
    // nothing is stored.
    const int commitRc = op.finishWithSqliteCode(function, line);
    return commitRc != SQLITE_OK ? commitRc : lastRc;
}

} // namespace

int DbMaintenance::clearAllData()
{
    DbOperation op;
    if (!op.isOpen())
        return 1;
    for (const char *table : kClearedTables) {
        // The comparison goes through std::string because comparing two char pointers would
        // compare addresses, not text.
        if (std::string(table) == "dp_sys_config") {
            // IS NOT: a row without a name is not the remembered account either.
            runStatement(op, "DELETE FROM " + quoted(table) + " WHERE name IS NOT ?",
                         [](Statement &st) { st.bindText(kKeptConfigName); });
        } else {
            runStatement(op, "DELETE FROM " + quoted(table), [](Statement &) {});
        }
    }
    // SQLite creates this table with the first AUTOINCREMENT table; in a file without one the
    // statement merely fails and is passed over.
    runStatement(op, "DELETE FROM sqlite_sequence", [](Statement &) {});
    // The commit has to come before VACUUM, which SQLite refuses inside an open transaction.
    if (DB_FINISH(op, 5) != 0)
        return 5;
    // Outside the transaction, still holding the connection and the lock: gives the freed
    // pages back so the file shrinks.
    runStatement(op, "VACUUM", [](Statement &) {});
    // The result of VACUUM is dropped: the rows are already gone for good, so a file that could
    // not shrink still counts as cleared.
    return 0;
}

// The node's own row is found by id, all other rows by the old address. A null oldIp binds NULL,
// and a comparison with NULL matches no row, so then only dp_output_id changes. A null newMac
// stores NULL.
int DbMaintenance::updateOutputNodeIp(int id, const char *oldIp, const char *newIp, const char *newMac)
{
    // Tested before the DbOperation exists, so a refused call neither opens nor locks the
    // database.
    if (!newIp)
        return 7;
    DbOperation op;
    if (!op.isOpen())
        return 1;
    // The loop overwrites this code. A result of 0 also does not prove that a row changed, since
    // an UPDATE that matches nothing succeeds.
    int rc = runStatement(op, "UPDATE `dp_output_id` SET ip = ?, mac = ? WHERE id = ?",
                          [&](Statement &st) { st.bindText(newIp).bindText(newMac).bindInt(id); });
    for (const char *table : kOutputIpTables)
        rc = runStatement(op, "UPDATE " + quoted(table) + " SET ip = ? WHERE ip = ?",
                          [&](Statement &st) { st.bindText(newIp).bindText(oldIp); });
    return finishCascade(op, rc, __PRETTY_FUNCTION__, __LINE__);
}

int DbMaintenance::updateSourceId(const char *oldId, const DataQRM_Source_DevInfo &newRow)
{
    if (newRow.ip[0] == '\0')
        return 7;
    DbOperation op;
    if (!op.isOpen())
        return 1;
    const DataQRM_Source_DevInfo &n = newRow;
    // The input row is found by the device number, not by the source id that the later statements
    // look for.
    runStatement(op, "UPDATE `dp_input_id` SET ip = ? WHERE id = ?",
                 [&](Statement &st) { st.bindText(n.ip, sizeof n.ip).bindInt(n.dev_id); });
    runStatement(op,
                 "UPDATE `dp_source` SET id = ?, ip = ?, media_url = ?, sub_media_url = ?, m_multicast_ip = ?,"
                 " s_multicast_ip = ? WHERE id = ?",
                 [&](Statement &st) {
                     st.bindText(n.id, sizeof n.id)
                         .bindText(n.ip, sizeof n.ip)
                         .bindText(n.media_url, sizeof n.media_url)
                         .bindText(n.sub_media_url, sizeof n.sub_media_url)
                         .bindText(n.m_multicast_ip, sizeof n.m_multicast_ip)
                         .bindText(n.s_multicast_ip, sizeof n.s_multicast_ip)
                         .bindText(oldId);
                 });
    // This table keys the source by id, whereas the tables that refer to a source use source_id.
    runStatement(op, "UPDATE `dp_source_extension` SET id = ? WHERE id = ?",
                 [&](Statement &st) { st.bindText(n.id, sizeof n.id).bindText(oldId); });
    for (const char *table : {"dp_place_source", "dp_user_source"})
        runStatement(op, "UPDATE " + quoted(table) + " SET source_id = ? WHERE source_id = ?",
                     [&](Statement &st) { st.bindText(n.id, sizeof n.id).bindText(oldId); });
    // The four loops run 6 + 4 + 6 + 4 = 20 statements, and only the twentieth's code is left in
    // rc at the end.
    int rc = SQLITE_OK;
    for (const char *table : kMatrixWindowTables)
        rc = moveWindows(op, table, oldId, n);
    for (const char *table : kMatrixAudioTables)
        rc = moveAudio(op, table, oldId, n);
    for (const char *table : kWallWindowTables)
        rc = moveWindows(op, table, oldId, n);
    for (const char *table : kWallAudioTables)
        rc = moveAudio(op, table, oldId, n);
    // Function and line are taken here, so a failed COMMIT is reported under this operation and
    // not under the helper.
    return finishCascade(op, rc, __PRETTY_FUNCTION__, __LINE__);
}
