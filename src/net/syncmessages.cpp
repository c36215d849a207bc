// Frames that reach this PC from the management nodes: changes another operator PC made,
// which are written into the local database and signalled to the views, and the nodes'
// replies, which are only logged.
#include "net/synctcpjsondataprocmanager.h"

#include "base/crypto.h"
#include "base/helpers.h"
#include "base/logtext.h"
#include "core/globaldata.h"
#include "db/matrixaudiostatetable.h"
#include "db/matrixscenetable.h"
#include "db/matrixwindowtable.h"
#include "db/wallaudiostatetable.h"
#include "db/wallscenetable.h"
#include "db/wallwindowtable.h"
#include "net/netmsgheader.h"
#include "net/synctcpjsondataproc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QMutexLocker>

#include <cstring>
#include <vector>

namespace {

// Command texts in reply log lines come from the node: one line each, whatever they hold.
constexpr int kLoggedCmdBytes = 256;

// Numbers as integers; any other value (and a number that is no whole int) reads as 0.
int intOf(const QJsonObject &obj, const char *key)
{
    return obj.value(QLatin1String(key)).toInt();
}

QString textOf(const QJsonObject &obj, const char *key)
{
    return obj.value(QLatin1String(key)).toString();
}

template<std::size_t N>
void setText(char (&field)[N], const QString &text)
{
    setTextField(field, text.toUtf8());
}

// The message's "source_id", or the digest of its "url" when that is missing or empty.
QString sourceIdOf(const QJsonObject &obj)
{
    const QString id = textOf(obj, "source_id");
    return id.isEmpty() ? md5Hex(textOf(obj, "url")) : id;
}

bool nonZeroCode(const QJsonObject &obj)
{
    const QJsonValue code = obj.value(QLatin1String("code"));
    return code.isDouble() && code.toDouble() != 0;
}

// The object as text, up to a zero byte; null when the text is no JSON object.
bool parseObject(const char *body, int len, QJsonObject &out)
{
    if (!body || len <= 0)
        return false;
    const QByteArray text(body, static_cast<int>(qstrnlen(body, static_cast<uint>(len))));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    out = doc.object();
    return true;
}

// Every text value with the credentials of the addresses in it hidden.
QJsonValue maskedForLog(const QJsonValue &value)
{
    if (value.isString())
        return maskUrlCredentials(value.toString());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &v : value.toArray())
            array.append(maskedForLog(v));
        return array;
    }
    if (value.isObject()) {
        QJsonObject obj = value.toObject();
        for (auto it = obj.begin(); it != obj.end(); ++it)
            it.value() = maskedForLog(it.value());
        return obj;
    }
    return value;
}

WindowInfo emptyWindow()
{
    WindowInfo w;
    std::memset(&w, 0, sizeof w);
    return w;
}

AudioStateInfo emptyAudio()
{
    AudioStateInfo a;
    std::memset(&a, 0, sizeof a);
    return a;
}

} // namespace

struct SyncTcpJsonDataProcManager::Message
{
    QJsonObject &obj;
    int wallType;
    int wallId;
    QString outputIp;

    bool isWall() const { return wallType == 1; }
    // The output address for the matrix window and audio signals; empty for walls.
    QString signalIp() const { return isWall() ? QString() : outputIp; }
    std::string outputIpText() const { return outputIp.toStdString(); }

    // A window record of the message's wall with id and output address.
    WindowInfo window() const
    {
        WindowInfo w = emptyWindow();
        w.id = intOf(obj, "id");
        w.wall_id = wallId;
        setText(w.ip, outputIp);
        return w;
    }
    AudioStateInfo audio() const
    {
        AudioStateInfo a = emptyAudio();
        a.wall_id = wallId;
        a.win_id = -1;
        setText(a.ip, outputIp);
        return a;
    }
};

const QList<SyncTcpJsonDataProcManager::Command> &SyncTcpJsonDataProcManager::commands()
{
    using M = SyncTcpJsonDataProcManager;
    static const QList<Command> table = {
        {"openwindow", &M::onOpenWindow,
         {"id", "x", "y", "width", "height", "devid", "url", "suburl", "type", "level"}},
        {"closewindow", &M::onCloseWindow, {"id"}},
        {"switchvideo", &M::onSwitchVideo, {"id", "stream"}},
        {"changewindow", &M::onChangeWindow, {"id", "x", "y", "width", "height"}},
        {"clearwindows", &M::onClearWindows, {}},
        {"openaudio", &M::onOpenAudio, {"type", "vol", "url"}},
        {"adjustaudio", &M::onAdjustAudio, {"vol"}},
        {"closeaudio", &M::onCloseAudio, {}},
        {"savescene", &M::onSaveScene, {"id", "name"}},
        {"deletescene", &M::onDeleteScene, {"id"}},
        {"callscene", &M::onCallScene, {"id"}},
        {"clearscenes", &M::onClearScenes, {}},
        {"syncscene", &M::onSyncScene, {"id", "name"}},
        {"syncscenevideo", &M::onSyncSceneVideo,
         {"id", "sceneid", "x", "y", "width", "height", "type", "stream", "protocol", "devid", "url", "suburl"}},
        {"syncsceneaudio", &M::onSyncSceneAudio, {"id", "sceneid", "type", "protocol", "url"}},
        {"syncscenefinish", &M::onSyncSceneFinish, {}},
        {"updatewinlevel", &M::onUpdateWinLevel, {"list"}},
        {"updatedatabase", &M::onUpdateDatabase, {}},
    };
    return table;
}

void SyncTcpJsonDataProcManager::onProcessData(QString ip, QByteArray ba, int len)
{
    NetMsgHeader header;
    if (!NetMsgHeader::decode(ba, header) || header.length == 0)
        return;
    // The frame reader hands on whole frames only; anything else is not trusted further.
    const qint64 available = qMin<qint64>(ba.size(), len) - NetMsgHeader::kSize;
    if (qint64(header.length) > available)
        return;
    const char *body = ba.constData() + NetMsgHeader::kSize;
    const int n = static_cast<int>(header.length);
    if (header.command == SyncFrame::kCmdMessage)
        processJsonData(ip, body, n);
    else if (header.command == SyncFrame::kCmdReply)
        processJsonRespData(ip, body, n);
}

void SyncTcpJsonDataProcManager::processJsonData(const QString &ip, const char *body, int len)
{
    Q_UNUSED(ip);
    QJsonObject obj;
    if (!parseObject(body, len, obj) || nonZeroCode(obj))
        return;
    const QJsonValue cmd = obj.value(QLatin1String("cmd"));
    if (!cmd.isString())
        return;
    const QString name = cmd.toString();
    for (const Command &command : commands()) {
        if (name == QLatin1String(command.cmd)) {
            runCommand(command, obj);
            break;
        }
    }
    const QByteArray logged = QJsonDocument(maskedForLog(obj).toObject()).toJson(QJsonDocument::Compact);
    qDebug("%s", logged.constData());
}

void SyncTcpJsonDataProcManager::runCommand(const Command &command, QJsonObject &obj)
{
    const bool needsWall = command.handler != &SyncTcpJsonDataProcManager::onUpdateDatabase;
    QStringList required = command.required;
    if (needsWall)
        required << "wallid" << "walltype";
    for (const QString &key : qAsConst(required)) {
        if (!obj.contains(key))
            return;
    }
    Message m{obj, intOf(obj, "walltype"), intOf(obj, "wallid"), textOf(obj, "outputip")};
    if (needsWall && m.wallType != 1 && m.wallType != 0)
        return;
    (this->*command.handler)(m);
}

void SyncTcpJsonDataProcManager::processJsonRespData(const QString &ip, const char *body, int len)
{
    QJsonObject obj;
    if (!parseObject(body, len, obj)) {
        qDebug("processJsonRespData json error");
        return;
    }
    const QJsonValue cmd = obj.value(QLatin1String("cmd"));
    if (!cmd.isString()) {
        qDebug("processJsonRespData json error cmd");
        return;
    }
    const QString name = escapedForLog(cmd.toString().toUtf8(), kLoggedCmdBytes);
    if (nonZeroCode(obj)) {
        qDebug("processJsonRespData json error code, cmd is %s", qUtf8Printable(name));
        return;
    }
    if (cmd.toString() == QLatin1String("keepalive"))
        qDebug("keepalive %s", qUtf8Printable(ip));
    else
        qDebug("cmd %s %s", qUtf8Printable(name), qUtf8Printable(ip));
}

// ---- Live windows ----

void SyncTcpJsonDataProcManager::onOpenWindow(Message &m)
{
    WindowInfo w = m.window();
    w.left = intOf(m.obj, "x");
    w.top = intOf(m.obj, "y");
    w.width = intOf(m.obj, "width");
    w.height = intOf(m.obj, "height");
    w.input_id = intOf(m.obj, "devid");
    w.level = intOf(m.obj, "level");
    w.source_type = intOf(m.obj, "type");
    setText(w.media_url, textOf(m.obj, "url"));
    setText(w.sub_media_url, textOf(m.obj, "suburl"));
    w.stream_type = intOf(m.obj, "stream");
    w.has_audio = 1;
    setText(w.source_id, sourceIdOf(m.obj));
    w.protocol = intOf(m.obj, "protocol");
    w.b_server = intOf(m.obj, "b_server");
    setText(w.server_ip, textOf(m.obj, "ip"));

    emit signalOpenWindowProcess(m.obj, m.wallType, m.wallId, m.signalIp());
    if (m.isWall())
        SQLiteDB::WallWindowTable().Create_Window(&w);
    else if (!m.outputIp.isEmpty())
        SQLiteDB::MatrixWindowTable().Create_Window(&w);
}

void SyncTcpJsonDataProcManager::onCloseWindow(Message &m)
{
    const int id = intOf(m.obj, "id");
    emit signalCloseWindowProcess(m.obj, m.wallType, m.wallId, m.signalIp());
    if (m.isWall())
        SQLiteDB::WallWindowTable().Delete_Window(id, m.wallId, 0);
    else
        SQLiteDB::MatrixWindowTable().Delete_Window(id, m.wallId, m.outputIpText());
}

void SyncTcpJsonDataProcManager::onSwitchVideo(Message &m)
{
    WindowInfo w = m.window();
    w.stream_type = intOf(m.obj, "stream");
    emit signalSwitchVideoProcess(m.obj, m.wallType, m.wallId, m.signalIp());
    if (m.isWall())
        SQLiteDB::WallWindowTable().Modify_Window_Stream_Type(&w);
    else
        SQLiteDB::MatrixWindowTable().Modify_Window_Stream_Type(&w);
}

void SyncTcpJsonDataProcManager::onChangeWindow(Message &m)
{
    WindowInfo w = m.window();
    w.left = intOf(m.obj, "x");
    w.top = intOf(m.obj, "y");
    w.width = intOf(m.obj, "width");
    w.height = intOf(m.obj, "height");
    emit signalChangeWindowProcess(m.obj, m.wallType, m.wallId, m.signalIp());
    if (m.isWall())
        SQLiteDB::WallWindowTable().Modify_Window_Rect(&w);
    else
        SQLiteDB::MatrixWindowTable().Modify_Window_Rect(&w);
}

void SyncTcpJsonDataProcManager::onClearWindows(Message &m)
{
    if (m.isWall())
        SQLiteDB::WallWindowTable().Clear_Wall_Windows(m.wallId);
    else
        SQLiteDB::MatrixWindowTable().Clear_Wall_Windows(m.wallId, m.outputIpText());
    emit signalClearWindowsProcess(m.obj, m.wallType, m.wallId, m.signalIp());
}

void SyncTcpJsonDataProcManager::onUpdateWinLevel(Message &m)
{
    const QJsonValue list = m.obj.value(QLatin1String("list"));
    if (!list.isArray())
        return;
    std::vector<WindowInfo> windows;
    for (const QJsonValue &item : list.toArray()) {
        const QJsonObject entry = item.toObject();
        if (!item.isObject() || !entry.contains(QLatin1String("id")) || !entry.contains(QLatin1String("level")))
            continue;
        WindowInfo w = m.window();
        w.id = intOf(entry, "id");
        w.level = intOf(entry, "level");
        windows.push_back(w);
    }
    // Matrix windows keep no level of their own in the database.
    if (m.isWall()) {
        SQLiteDB::WallWindowTable table;
        for (const WindowInfo &w : windows)
            table.Modify_Window_Level(&w);
    }
    emit signalSyncUpdateWinLevelProcess(m.obj, m.wallType, m.wallId, m.signalIp());
}

// ---- Audio ----

void SyncTcpJsonDataProcManager::onOpenAudio(Message &m)
{
    AudioStateInfo a = m.audio();
    if (m.obj.contains(QLatin1String("id")))
        a.win_id = intOf(m.obj, "id");
    a.volume = intOf(m.obj, "vol");
    a.source_type = intOf(m.obj, "type");
    a.status = 1;
    const QString url = textOf(m.obj, "url");
    setText(a.source_id, md5Hex(url));
    setText(a.source_url, url);
    a.b_server = intOf(m.obj, "b_server");
    setText(a.server_ip, textOf(m.obj, "ip"));

    emit signalOpenAudioProcess(m.obj, m.wallType, m.wallId, m.signalIp());
    if (m.isWall())
        SQLiteDB::WallAudioStateTable().updateOne(&a);
    else
        SQLiteDB::MatrixAudioStateTable().updateOne(a);
}

void SyncTcpJsonDataProcManager::onAdjustAudio(Message &m)
{
    AudioStateInfo a = m.audio();
    a.volume = intOf(m.obj, "vol");
    emit signalAdjustAudioProcess(m.obj, m.wallType, m.wallId, m.signalIp());
    if (m.isWall())
        SQLiteDB::WallAudioStateTable().updateVolume(&a);
    else
        SQLiteDB::MatrixAudioStateTable().updateVolume(a);
}

void SyncTcpJsonDataProcManager::onCloseAudio(Message &m)
{
    // Status 0 with no source, no relay and no server: the record's zeroed fields.
    const AudioStateInfo a = m.audio();
    emit signalCloseAudioProcess(m.obj, m.wallType, m.wallId, m.signalIp());
    if (m.isWall())
        SQLiteDB::WallAudioStateTable().updateStatus(&a);
    else
        SQLiteDB::MatrixAudioStateTable().updateStatus(a);
}

// ---- Scenes ----

void SyncTcpJsonDataProcManager::onSaveScene(Message &m)
{
    const int sceneId = intOf(m.obj, "id");
    char name[sizeof(SceneInfo::name)];
    setText(name, textOf(m.obj, "name"));
    if (m.isWall()) {
        SQLiteDB::WallSceneTable table;
        table.Delete_Scene(m.wallId, sceneId, 0);
        table.Create_Scene(m.wallId, sceneId, name, 1);
    } else {
        SQLiteDB::MatrixSceneTable table;
        table.Delete_Scene(m.wallId, sceneId, 0);
        table.Create_Scene(m.wallId, sceneId, name, 1);
    }
    emit signalSaveSceneProcess(m.obj, m.wallType, m.wallId, QString());
}

void SyncTcpJsonDataProcManager::onDeleteScene(Message &m)
{
    const int sceneId = intOf(m.obj, "id");
    if (m.isWall())
        SQLiteDB::WallSceneTable().Delete_Scene(m.wallId, sceneId, 0);
    else
        SQLiteDB::MatrixSceneTable().Delete_Scene(m.wallId, sceneId, 0);
    emit signalDeleteSceneProcess(m.obj, m.wallType, m.wallId, QString());
}

void SyncTcpJsonDataProcManager::onCallScene(Message &m)
{
    const int sceneId = intOf(m.obj, "id");
    if (m.isWall())
        SQLiteDB::WallSceneTable().Call_Scene(m.wallId, sceneId, 0);
    else
        SQLiteDB::MatrixSceneTable().Call_Scene(m.wallId, sceneId, 0);
    emit signalCallSceneProcess(m.obj, m.wallType, m.wallId, QString());
}

void SyncTcpJsonDataProcManager::onClearScenes(Message &m)
{
    if (m.isWall())
        SQLiteDB::WallSceneTable().Delete_All_Scenes(m.wallId);
    else
        SQLiteDB::MatrixSceneTable().Delete_All_Scenes(m.wallId);
    emit signalClearScenesProcess(m.obj, m.wallType, m.wallId, QString());
}

void SyncTcpJsonDataProcManager::onSyncScene(Message &m)
{
    const int sceneId = intOf(m.obj, "id");
    char name[sizeof(SceneInfo::name)];
    setText(name, textOf(m.obj, "name"));
    if (m.isWall())
        SQLiteDB::WallSceneTable().Sync_Scene(m.wallId, sceneId, name);
    else
        SQLiteDB::MatrixSceneTable().Sync_Scene(m.wallId, sceneId, name);
    emit signalSyncSceneProcess(m.obj, m.wallType, m.wallId, QString());
}

void SyncTcpJsonDataProcManager::onSyncSceneVideo(Message &m)
{
    SceneWindowInfo w;
    std::memset(&w, 0, sizeof w);
    w.id = intOf(m.obj, "id");
    w.wall_id = m.wallId;
    w.scene_id = intOf(m.obj, "sceneid");
    setText(w.ip, m.outputIp);
    w.left = intOf(m.obj, "x");
    w.top = intOf(m.obj, "y");
    w.width = intOf(m.obj, "width");
    w.height = intOf(m.obj, "height");
    w.input_id = intOf(m.obj, "devid");
    setText(w.source_id, sourceIdOf(m.obj));
    w.source_type = intOf(m.obj, "type");
    setText(w.media_url, textOf(m.obj, "url"));
    setText(w.sub_media_url, textOf(m.obj, "suburl"));
    w.stream_type = intOf(m.obj, "stream");
    w.has_audio = 1;
    w.protocol = intOf(m.obj, "protocol");
    w.b_server = intOf(m.obj, "b_server");
    if (m.isWall())
        SQLiteDB::WallSceneWindowTable().insertSceneWindow(&w);
    else
        SQLiteDB::MatrixSceneWindowTable().insertSceneWindow(&w);
}

void SyncTcpJsonDataProcManager::onSyncSceneAudio(Message &m)
{
    AudioStateInfo a = m.audio();
    a.win_id = intOf(m.obj, "id");
    a.scene_id = intOf(m.obj, "sceneid");
    a.source_type = intOf(m.obj, "type");
    a.volume = intOf(m.obj, "vol");
    a.protocol = intOf(m.obj, "protocol");
    a.status = intOf(m.obj, "status");
    const QString url = textOf(m.obj, "url");
    setText(a.source_url, url);
    setText(a.source_id, md5Hex(url));
    if (m.isWall())
        SQLiteDB::WallSceneAudioStateTable().insertOne(&a);
    else
        SQLiteDB::MatrixSceneAudioStateTable().insertOne(&a);
}

void SyncTcpJsonDataProcManager::onSyncSceneFinish(Message &m)
{
    emit signalSyncSceneFinishProcess(m.obj, m.wallType, m.wallId, QString());
}

// ---- The whole database ----

void SyncTcpJsonDataProcManager::onUpdateDatabase(Message &)
{
    // Modal: further messages run while the question is open.
    const int answer = GlobalData::instance()->showMessageBox(
        tr("提示"), tr("有数据文件正在同步,是否立刻更新本机数据?"), QMessageBox::Yes | QMessageBox::Default,
        QMessageBox::No | QMessageBox::Escape);
    if (answer != QMessageBox::Yes)
        return;
    setUpdatePending(1);
    QMutexLocker lock(&m_peerLock);
    for (SyncTcpJsonDataProc *peer : qAsConst(m_peers))
        emit peer->startFile(2);
}
