#pragma once

// Stored scenes for the scene views' tests: scene rows and their saved windows written
// through the table classes, decoder rows that give matrix outputs their size, the
// administrator and sources.
#include "db/dboperation.h"
#include "db/matrixscenetable.h"
#include "db/outputtable.h"
#include "db/sourcetable.h"
#include "db/usertable.h"
#include "db/wallscenetable.h"
#include "sourcerows.h"
#include "tempdb.h"
#include "wallrows.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <cstring>
#include <vector>

// A saved window of a wall (ip empty) or of a matrix output (ip set) at the given
// rectangle, showing sourceId.
inline SceneWindowInfo sceneWindow(int id, int wallId, int sceneId, QRect rect, const char *sourceId,
                                   const char *ip = "", int level = 0)
{
    SceneWindowInfo w = windowInfo<SceneWindowInfo>(id, wallId, level, sourceId);
    w.scene_id = sceneId;
    std::strncpy(w.ip, ip, sizeof w.ip - 1);
    w.left = rect.x();
    w.top = rect.y();
    w.width = rect.width();
    w.height = rect.height();
    return w;
}

// Runs write as one transaction, as the program stores a scene: a fixture of hundreds of
// rows would otherwise commit, and wait for the disk, once per row, which beside another
// program's disk writes takes minutes. write's code, or the COMMIT's when that failed.
template <typename Write>
int inOneTransaction(Write write)
{
    SQLiteDB::DbBatch batch;
    if (!batch.isOpen())
        return 1;
    const int rc = write();
    const int committed = batch.commit(__PRETTY_FUNCTION__, __LINE__);
    return rc != 0 ? rc : committed;
}

// A wall scene with its windows, in one transaction: 0 when all is stored.
inline int addWallScene(int wallId, int sceneId, const char *name, const std::vector<SceneWindowInfo> &windows = {})
{
    return inOneTransaction([&] {
        if (int rc = SQLiteDB::WallSceneTable().Sync_Scene(wallId, sceneId, name))
            return rc;
        for (const SceneWindowInfo &w : windows)
            if (int rc = SQLiteDB::WallSceneWindowTable().insertSceneWindow(&w))
                return rc;
        return 0;
    });
}

// A matrix scene with its windows, in one transaction: 0 when all is stored.
inline int addMatrixScene(int matrixId, int sceneId, const char *name, const std::vector<SceneWindowInfo> &windows = {})
{
    return inOneTransaction([&] {
        if (int rc = SQLiteDB::MatrixSceneTable().Sync_Scene(matrixId, sceneId, name))
            return rc;
        for (const SceneWindowInfo &w : windows)
            if (int rc = SQLiteDB::MatrixSceneWindowTable().insertSceneWindow(&w))
                return rc;
        return 0;
    });
}

// Scene rows `first` .. `first + count - 1` of a wall (or matrix) named "Scene <id>",
// written straight into the file at path: true when all were stored.
inline bool storeSceneRows(const QString &path, const char *sceneTable, int wallId, int first, int count)
{
    return TempDb::insertNumbered(path,
                                  QStringLiteral("INSERT INTO %1 (id, name, user_id, wall_id) "
                                                 "VALUES (?1, 'Scene ' || ?1, 0, %2)")
                                      .arg(QLatin1String(sceneTable))
                                      .arg(wallId),
                                  first, count);
}

// A decoder row: its output size is what a matrix output bound to ip reads. Its id and
// sort are the address's last number (one row per id), so outputs list in address order.
inline int addDecoder(const char *ip, int width, int height)
{
    OutputNode node;
    std::memset(&node, 0, sizeof node);
    node.id = QByteArray(ip).split('.').last().toInt();
    node.sort = node.id;
    std::strncpy(node.ip, ip, sizeof node.ip - 1);
    std::strncpy(node.name, ip, sizeof node.name - 1);
    node.width = width;
    node.height = height;
    return SQLiteDB::OutputTable().insertNode(node);
}

inline int addAdministrator()
{
    UserInfo admin{};
    std::strcpy(admin.name, "admin");
    return SQLiteDB::UserTable().insertAdmin(&admin);
}

// An encoder channel (type 1) or, with camera set, a camera stream (type 5) on a loopback
// address that nothing answers.
inline int addSource(const QByteArray &id, bool camera = false)
{
    DataQRM_Source_DevInfo row = encoderChannelRow(id, "Source " + id, "127.0.0.77");
    row.b_server = 0;
    if (camera) {
        row.type = 5;
        SET_SOURCE_TEXT(row.media_url, "rtsp://127.0.0.77:1/main");
        SET_SOURCE_TEXT(row.sub_media_url, "rtsp://127.0.0.77:1/sub");
    }
    return SQLiteDB::SourceTable().add(&row, 0);
}
