// Screen: the senders of window editing, scene pushing and split-grid labels, each over
// its pure form in WallCommands.
#include "wall/screen.h"

#include "core/uidata.h"
#include "db/wallscenetable.h"

#include <QDebug>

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
    // Room for any stored name; a missing row leaves it empty.
    char name[128] = {};
    SQLiteDB::WallSceneTable().Get_SceneName(wallData.id, sceneId, name);
    name[sizeof name - 1] = '\0';
    sendCopies(WallCommands::buildSaveSceneCmd(sceneId, QString::fromUtf8(name)));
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
    for (const WallCommands::Copy &copy : copies)
        qDebug().noquote() << WallCommands::wireText(copy.object);
    sendCopies(copies);
}
