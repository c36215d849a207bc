// Screen: the senders of window editing, scene pushing and split-grid labels, each over
// its pure form in WallCommands.
#include "wall/screen.h"

#include "core/uidata.h"
#include "db/dbworker.h"
#include "db/wallscenetable.h"

#include <QDebug>

#include <array>
#include <memory>

// Forwards edits of windows, scenes and labels as ready-made command copies: each sender passes
// its arguments to a WallCommands builder and the result to sendCopies. What the caller does not
// supply, such as the wall's id and size, the stream protocol or the stream address, comes from
// the screen or UIData at the moment of the call. Saving a scene is the exception, since its
// command goes out only once a database job has fetched the scene's name.
void Screen::sendChangeWindow(int windowId, QRect wallRect)
{
    sendCopies(WallCommands::buildChangeWindowCmd(windowId, wallRect));
}

void Screen::sendCloseWindow(int windowId)
{
    sendCopies(WallCommands::buildCloseWindowCmd(windowId));
}

void Screen::sendTopBottom(int windowId, int raise)
{
    sendCopies(WallCommands::buildTopBottomCmd(windowId, raise));
}

void Screen::sendSaveScene(int sceneId)
{
    // The name is read by the database thread, after the scene's own write; a missing row
    // leaves it empty.
    auto name = std::make_shared<std::array<char, 128>>();
    name->fill('\0');
    // Copied here so that the job reads no member of the screen while it runs on the database
    // thread.
    const int id = wallData.id;
    DbWorker::instance()->post(
        [name, id, sceneId] {
            // The last byte is forced to zero after the read, so fromUtf8 finds an end within the
            // buffer and takes at most 127 bytes.
            name->fill('\0');
            SQLiteDB::WallSceneTable().Get_SceneName(id, sceneId, name->data());
            name->back() = '\0';
        },
        this, [this, name, sceneId] { sendCopies(WallCommands::buildSaveSceneCmd(sceneId, QString::fromUtf8(name->data()))); },
        QStringLiteral("name of scene %1 of wall %2").arg(sceneId).arg(id));
}

void Screen::sendSyncScene(int sceneId, const QString &name)
{
    qDebug().noquote() << "syncscene name:" << name;
    sendCopies(WallCommands::buildSyncSceneCmd(wallData.id, sceneId, name));
}

void Screen::sendSyncSceneVideo(const SceneWindowInfo &row)
{
    sendCopies(WallCommands::buildSyncSceneVideoCmd(row, streamProtocol, UIData::instance()->getStreamIp()));
}

void Screen::sendSyncSceneAudio(const AudioStateInfo &row)
{
    sendCopies(WallCommands::buildSyncSceneAudioCmd(row, streamProtocol, UIData::instance()->getStreamIp()));
}

void Screen::sendMirrorClearScenes()
{
    sendCopies(WallCommands::buildMirrorClearScenesCmd());
}

void Screen::sendSyncSceneFinish()
{
    sendCopies(WallCommands::buildSyncSceneFinishCmd());
}

void Screen::sendClearOsdLabel()
{
    sendCopies(WallCommands::buildClearOsdLabelCmd());
}

void Screen::sendSetOsdLabel(const QVector<MarkInfo> &marks, int referenceWidth, int referenceHeight)
{
    const WallCommands::Copies copies =
        WallCommands::buildSetOsdLabelCmd(marks, wallWidth, wallHeight, referenceWidth, referenceHeight);
    // The copies are kept in a variable because the same set is logged first and then sent.
    for (const WallCommands::Copy &copy : copies)
        qDebug().noquote() << WallCommands::wireText(copy.object);
    sendCopies(copies);
}
