// Frames that reach this PC from the management nodes: changes another operator PC made,
// which are written into the local database and signalled to the views, and the nodes'
// replies, which are only logged.
#include "net/synctcpjsondataprocmanager.h"

#include "base/crypto.h"
#include "base/helpers.h"
#include "base/logtext.h"
#include "core/globaldata.h"
#include "db/dbworker.h"
#include "db/matrixaudiostatetable.h"
#include "db/matrixscenetable.h"
#include "db/matrixwindowtable.h"
#include "db/wallaudiostatetable.h"
#include "db/wallscenetable.h"
#include "db/wallwindowtable.h"
#include "db/windowinfo.h"
#include "net/netmsgheader.h"
#include "net/synctcpjsondataproc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QMetaObject>
#include <QMutexLocker>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Command texts in reply log lines come from the node: one line each, whatever they hold.
constexpr int kLoggedCmdBytes = 256;

// The keys that choose what a change acts on. A peer that sends one as text, as a
// fraction or out of range must not have it read as 0 (matrix 0 is the default matrix), so
// such a message is dropped instead.
const char *const kTargetKeys[] = {"walltype", "wallid", "id", "sceneid"};

bool isWholeInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    return std::isfinite(d) && std::floor(d) == d && d >= double(INT_MIN) && d <= double(INT_MAX);
}

// The first target key of obj (and of the objects of its "list", whose "id"s choose
// windows) that is present but no whole int; empty when there is none.
QString badTargetKey(const QJsonObject &obj)
{
    for (const char *key : kTargetKeys) {
        const auto it = obj.constFind(QLatin1String(key));
        if (it != obj.constEnd() && !isWholeInt(it.value()))
            return QLatin1String(key);
    }
    const QJsonValue list = obj.value(QLatin1String("list"));
    if (list.isArray()) {
        for (const QJsonValue &item : list.toArray()) {
            const QJsonObject entry = item.toObject();
            const auto it = entry.constFind(QLatin1String("id"));
            if (it != entry.constEnd() && !isWholeInt(it.value()))
                return QStringLiteral("list.id");
        }
    }
    return QString();
}

// The window rectangle of "openwindow", "changewindow" and "syncscenevideo": whole ints
// whose sums stay inside int, since every view builds a QRect of them. Checked for the
// keys present; a message missing one is dropped by its handler anyway.
const char *const kRectCommands[] = {"openwindow", "changewindow", "syncscenevideo"};

// Why the message's rectangle is refused ("\"width\" is negative"), empty when it is not.
QString badRect(const QString &cmd, const QJsonObject &obj)
{
    if (std::find_if(std::begin(kRectCommands), std::end(kRectCommands),
                     [&cmd](const char *c) { return cmd == QLatin1String(c); }) == std::end(kRectCommands))
        return QString();
    const char *const keys[] = {"x", "y", "width", "height"};
    for (const char *key : keys) {
        const auto it = obj.constFind(QLatin1String(key));
        if (it != obj.constEnd() && !isWholeInt(it.value()))
            return QStringLiteral("\"%1\" is no whole number in int range").arg(QLatin1String(key));
    }
    for (const char *key : {"width", "height"}) {
        if (obj.value(QLatin1String(key)).toInt() < 0)
            return QStringLiteral("\"%1\" is negative").arg(QLatin1String(key));
    }
    const auto fits = [&obj](const char *start, const char *size) {
        return windowSpanFits(obj.value(QLatin1String(start)).toInt(), obj.value(QLatin1String(size)).toInt());
    };
    if (!fits("x", "width"))
        return QStringLiteral("\"x\" + \"width\" leaves the int range");
    if (!fits("y", "height"))
        return QStringLiteral("\"y\" + \"height\" leaves the int range");
    return QString();
}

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

// What of a message its log line can show. Texts and keys are cut to the logged length,
// and members or elements that could only show beyond it are left out: budget counts
// down the characters that certainly come before them (each value takes at least one),
// so the copy costs the same whatever the size of the message.
struct LogExcerpt
{
    int budget = SyncTcpJsonDataProcManager::kLoggedMessageBytes + 1;
    bool cut = false;

    // A text cut for the line. When the cut falls inside the last address of the part
    // kept, before any "@" of it, what follows "://" may be the start of a user name
    // and password whose end was cut off, so it is hidden.
    QString text(const QString &full)
    {
        const int cap = SyncTcpJsonDataProcManager::kLoggedMessageBytes;
        if (full.size() <= cap)
            return maskUrlCredentials(full);
        cut = true;
        QString part = full.left(cap);
        const int scheme = part.lastIndexOf(QLatin1String("://"));
        if (scheme >= 0) {
            const int start = scheme + 3;
            bool open = true;
            for (int i = start; i < part.size() && open; ++i)
                open = !part.at(i).isSpace() && part.at(i) != QLatin1Char('@');
            if (open)
                part = part.left(start) + QLatin1String("***");
        }
        return maskUrlCredentials(part);
    }

    // A copy of the value with the credentials of the addresses in it hidden.
    QJsonValue value(const QJsonValue &v)
    {
        if (v.isString()) {
            const QString shown = text(v.toString());
            budget -= qMax(1, shown.size());
            return shown;
        }
        budget -= 1;
        if (v.isArray()) {
            const QJsonArray source = v.toArray();
            QJsonArray array;
            int i = 0;
            for (; i < source.size() && budget > 0; ++i)
                array.append(value(source.at(i)));
            cut = cut || i < source.size();
            return array;
        }
        if (v.isObject()) {
            const QJsonObject source = v.toObject();
            QJsonObject obj;
            auto it = source.constBegin();
            for (; it != source.constEnd() && budget > 0; ++it) {
                const QString key = text(it.key());
                budget -= key.size();
                obj.insert(key, value(it.value()));
            }
            cut = cut || it != source.constEnd();
            return obj;
        }
        return v;
    }
};

// One log line for a message of any size: the compact JSON with credentials hidden, its
// first bytes escaped and, when it did not fit, its size as received after them.
QString loggedMessage(const QJsonObject &obj, int messageBytes)
{
    const int cap = SyncTcpJsonDataProcManager::kLoggedMessageBytes;
    LogExcerpt excerpt;
    const QByteArray text = QJsonDocument(excerpt.value(obj).toObject()).toJson(QJsonDocument::Compact);
    if (text.size() <= cap && !excerpt.cut)
        return escapedForLog(text, cap);
    return escapedForLog(text.left(cap), cap) + QStringLiteral("... (%1 bytes)").arg(messageBytes);
}

// "incoming change cmd openwindow walltype 1 wallid 3 id 5 from 10.0.0.9": what names a
// change in the line that reports it given up.
QString describeChange(const QJsonObject &obj, const QString &from)
{
    QString text = QStringLiteral("incoming change cmd ") +
                   escapedForLog(obj.value(QLatin1String("cmd")).toString().toUtf8(), kLoggedCmdBytes);
    for (const char *key : kTargetKeys) {
        const QJsonValue value = obj.value(QLatin1String(key));
        if (value.isUndefined())
            continue;
        const QByteArray json = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        text += QLatin1Char(' ') + QLatin1String(key) + QLatin1Char(' ') + escapedForLog(json.mid(1).chopped(1), 32);
    }
    return text + QStringLiteral(" from ") + escapedForLog(from.toUtf8(), kLoggedCmdBytes);
}

WindowInfo emptyWindow()
{
    WindowInfo w;
    std::memset(&w, 0, sizeof w);
    return w;
}

// A scene name as a value a queued write can hold.
struct SceneName
{
    char text[sizeof(SceneInfo::name)];
};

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
    QString from; // the management node that passed it on
    qint64 bytes; // of the message as received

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
    QJsonObject obj;
    if (!parseObject(body, len, obj) || nonZeroCode(obj))
        return;
    const QJsonValue cmd = obj.value(QLatin1String("cmd"));
    if (!cmd.isString())
        return;
    const QString name = cmd.toString();
    const int messageBytes = static_cast<int>(qstrnlen(body, static_cast<uint>(len)));
    for (const Command &command : commands()) {
        if (name == QLatin1String(command.cmd)) {
            const QString bad = badTargetKey(obj);
            if (!bad.isEmpty()) {
                qWarning("sync message dropped, \"%s\" is no whole number in int range: %s", qUtf8Printable(bad),
                         qUtf8Printable(loggedMessage(obj, messageBytes)));
                return;
            }
            const QString badRectangle = badRect(name, obj);
            if (!badRectangle.isEmpty()) {
                qWarning("sync message dropped, %s: %s", qUtf8Printable(badRectangle),
                         qUtf8Printable(loggedMessage(obj, messageBytes)));
                return;
            }
            runCommand(command, obj, ip, messageBytes);
            break;
        }
    }
    qDebug("%s", qUtf8Printable(loggedMessage(obj, messageBytes)));
}

void SyncTcpJsonDataProcManager::runCommand(const Command &command, QJsonObject &obj, const QString &from,
                                            int bytes)
{
    const bool needsWall = command.handler != &SyncTcpJsonDataProcManager::onUpdateDatabase;
    QStringList required = command.required;
    if (needsWall)
        required << "wallid" << "walltype";
    for (const QString &key : qAsConst(required)) {
        if (!obj.contains(key))
            return;
    }
    Message m{obj, intOf(obj, "walltype"), intOf(obj, "wallid"), textOf(obj, "outputip"), from, bytes};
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

void SyncTcpJsonDataProcManager::store(const Message &m, std::function<void()> write, ChangeSignal signal,
                                       const QString &signalIp)
{
    // The write is queued first, then the views hear of the change at once: a view applies
    // it in its own order (after a scene still on its way) and reads what it needs after
    // it from the database thread, so what it shows is what a restart reads back.
    DbWorker::instance()->post(std::move(write), this, {}, describeChange(m.obj, m.from), m.bytes,
                               DbWorker::Origin::OtherPc);
    if (signal) {
        QJsonObject obj = m.obj;
        emit(this->*signal)(obj, m.wallType, m.wallId, signalIp);
    }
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

    const bool wall = m.isWall();
    const bool matrixRow = !wall && !m.outputIp.isEmpty();
    store(
        m,
        [w, wall, matrixRow] {
            if (wall)
                SQLiteDB::WallWindowTable().Create_Window(&w);
            else if (matrixRow)
                SQLiteDB::MatrixWindowTable().Create_Window(&w);
        },
        &SyncTcpJsonDataProcManager::signalOpenWindowProcess, m.signalIp());
}

void SyncTcpJsonDataProcManager::onCloseWindow(Message &m)
{
    const int id = intOf(m.obj, "id");
    store(
        m,
        [id, wall = m.isWall(), wallId = m.wallId, ip = m.outputIpText()] {
            if (wall)
                SQLiteDB::WallWindowTable().Delete_Window(id, wallId, 0);
            else
                SQLiteDB::MatrixWindowTable().Delete_Window(id, wallId, ip);
        },
        &SyncTcpJsonDataProcManager::signalCloseWindowProcess, m.signalIp());
}

void SyncTcpJsonDataProcManager::onSwitchVideo(Message &m)
{
    WindowInfo w = m.window();
    w.stream_type = intOf(m.obj, "stream");
    store(
        m,
        [w, wall = m.isWall()] {
            if (wall)
                SQLiteDB::WallWindowTable().Modify_Window_Stream_Type(&w);
            else
                SQLiteDB::MatrixWindowTable().Modify_Window_Stream_Type(&w);
        },
        &SyncTcpJsonDataProcManager::signalSwitchVideoProcess, m.signalIp());
}

void SyncTcpJsonDataProcManager::onChangeWindow(Message &m)
{
    WindowInfo w = m.window();
    w.left = intOf(m.obj, "x");
    w.top = intOf(m.obj, "y");
    w.width = intOf(m.obj, "width");
    w.height = intOf(m.obj, "height");
    store(
        m,
        [w, wall = m.isWall()] {
            if (wall)
                SQLiteDB::WallWindowTable().Modify_Window_Rect(&w);
            else
                SQLiteDB::MatrixWindowTable().Modify_Window_Rect(&w);
        },
        &SyncTcpJsonDataProcManager::signalChangeWindowProcess, m.signalIp());
}

void SyncTcpJsonDataProcManager::onClearWindows(Message &m)
{
    store(
        m,
        [wall = m.isWall(), wallId = m.wallId, ip = m.outputIpText()] {
            if (wall)
                SQLiteDB::WallWindowTable().Clear_Wall_Windows(wallId);
            else
                SQLiteDB::MatrixWindowTable().Clear_Wall_Windows(wallId, ip);
        },
        &SyncTcpJsonDataProcManager::signalClearWindowsProcess, m.signalIp());
}

void SyncTcpJsonDataProcManager::onUpdateWinLevel(Message &m)
{
    const QJsonValue list = m.obj.value(QLatin1String("list"));
    if (!list.isArray())
        return;
    const QJsonArray items = list.toArray();
    if (items.size() > kMaxWinLevelEntries)
        qWarning("updatewinlevel list of %d entries cut to %d", items.size(), kMaxWinLevelEntries);
    const int kept = qMin(items.size(), kMaxWinLevelEntries);
    std::vector<WindowInfo> windows;
    for (int i = 0; i < kept; ++i) {
        const QJsonValue item = items.at(i);
        const QJsonObject entry = item.toObject();
        if (!item.isObject() || !entry.contains(QLatin1String("id")) || !entry.contains(QLatin1String("level")))
            continue;
        WindowInfo w = m.window();
        w.id = intOf(entry, "id");
        w.level = intOf(entry, "level");
        windows.push_back(w);
    }
    // Matrix windows keep no level of their own in the database. The list is stored in one
    // transaction, the worker's.
    if (!m.isWall())
        windows.clear();
    store(
        m,
        [windows = std::move(windows)] {
            SQLiteDB::WallWindowTable table;
            for (const WindowInfo &w : windows)
                table.Modify_Window_Level(&w);
        },
        &SyncTcpJsonDataProcManager::signalSyncUpdateWinLevelProcess, m.signalIp());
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

    store(
        m,
        [a, wall = m.isWall()]() mutable {
            if (wall)
                SQLiteDB::WallAudioStateTable().updateOne(&a);
            else
                SQLiteDB::MatrixAudioStateTable().updateOne(a);
        },
        &SyncTcpJsonDataProcManager::signalOpenAudioProcess, m.signalIp());
}

void SyncTcpJsonDataProcManager::onAdjustAudio(Message &m)
{
    AudioStateInfo a = m.audio();
    a.volume = intOf(m.obj, "vol");
    store(
        m,
        [a, wall = m.isWall()]() mutable {
            if (wall)
                SQLiteDB::WallAudioStateTable().updateVolume(&a);
            else
                SQLiteDB::MatrixAudioStateTable().updateVolume(a);
        },
        &SyncTcpJsonDataProcManager::signalAdjustAudioProcess, m.signalIp());
}

void SyncTcpJsonDataProcManager::onCloseAudio(Message &m)
{
    // Status 0 with no source, no relay and no server: the record's zeroed fields.
    const AudioStateInfo a = m.audio();
    store(
        m,
        [a, wall = m.isWall()]() mutable {
            if (wall)
                SQLiteDB::WallAudioStateTable().updateStatus(&a);
            else
                SQLiteDB::MatrixAudioStateTable().updateStatus(a);
        },
        &SyncTcpJsonDataProcManager::signalCloseAudioProcess, m.signalIp());
}

// ---- Scenes ----

void SyncTcpJsonDataProcManager::onSaveScene(Message &m)
{
    const int sceneId = intOf(m.obj, "id");
    SceneName name;
    setText(name.text, textOf(m.obj, "name"));
    store(
        m,
        [sceneId, name, wall = m.isWall(), wallId = m.wallId] {
            if (wall) {
                SQLiteDB::WallSceneTable table;
                table.Delete_Scene(wallId, sceneId, 0);
                table.Create_Scene(wallId, sceneId, name.text, 1);
            } else {
                SQLiteDB::MatrixSceneTable table;
                table.Delete_Scene(wallId, sceneId, 0);
                table.Create_Scene(wallId, sceneId, name.text, 1);
            }
        },
        &SyncTcpJsonDataProcManager::signalSaveSceneProcess, QString());
}

void SyncTcpJsonDataProcManager::onDeleteScene(Message &m)
{
    const int sceneId = intOf(m.obj, "id");
    store(
        m,
        [sceneId, wall = m.isWall(), wallId = m.wallId] {
            if (wall)
                SQLiteDB::WallSceneTable().Delete_Scene(wallId, sceneId, 0);
            else
                SQLiteDB::MatrixSceneTable().Delete_Scene(wallId, sceneId, 0);
        },
        &SyncTcpJsonDataProcManager::signalDeleteSceneProcess, QString());
}

void SyncTcpJsonDataProcManager::onCallScene(Message &m)
{
    const int sceneId = intOf(m.obj, "id");
    store(
        m,
        [sceneId, wall = m.isWall(), wallId = m.wallId] {
            if (wall)
                SQLiteDB::WallSceneTable().Call_Scene(wallId, sceneId, 0);
            else
                SQLiteDB::MatrixSceneTable().Call_Scene(wallId, sceneId, 0);
        },
        &SyncTcpJsonDataProcManager::signalCallSceneProcess, QString());
}

void SyncTcpJsonDataProcManager::onClearScenes(Message &m)
{
    store(
        m,
        [wall = m.isWall(), wallId = m.wallId] {
            if (wall)
                SQLiteDB::WallSceneTable().Delete_All_Scenes(wallId);
            else
                SQLiteDB::MatrixSceneTable().Delete_All_Scenes(wallId);
        },
        &SyncTcpJsonDataProcManager::signalClearScenesProcess, QString());
}

void SyncTcpJsonDataProcManager::onSyncScene(Message &m)
{
    const int sceneId = intOf(m.obj, "id");
    SceneName name;
    setText(name.text, textOf(m.obj, "name"));
    store(
        m,
        [sceneId, name, wall = m.isWall(), wallId = m.wallId] {
            if (wall)
                SQLiteDB::WallSceneTable().Sync_Scene(wallId, sceneId, name.text);
            else
                SQLiteDB::MatrixSceneTable().Sync_Scene(wallId, sceneId, name.text);
        },
        &SyncTcpJsonDataProcManager::signalSyncSceneProcess, QString());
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
    store(
        m,
        [w, wall = m.isWall()]() mutable {
            if (wall)
                SQLiteDB::WallSceneWindowTable().insertSceneWindow(&w);
            else
                SQLiteDB::MatrixSceneWindowTable().insertSceneWindow(&w);
        },
        nullptr, QString());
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
    store(
        m,
        [a, wall = m.isWall()]() mutable {
            if (wall)
                SQLiteDB::WallSceneAudioStateTable().insertOne(&a);
            else
                SQLiteDB::MatrixSceneAudioStateTable().insertOne(&a);
        },
        nullptr, QString());
}

void SyncTcpJsonDataProcManager::onSyncSceneFinish(Message &m)
{
    // Nothing to store; it follows the scenes before it.
    store(m, [] {}, &SyncTcpJsonDataProcManager::signalSyncSceneFinishProcess, QString());
}

// ---- The whole database ----

void SyncTcpJsonDataProcManager::onUpdateDatabase(Message &)
{
    // The question is modal: asked from inside this handler, its event loop would run the
    // next frame, which could ask again inside it, until the stack overflows. So it is
    // asked from the event loop, once: further requests while it is open or while the
    // fetch it started runs are dropped.
    if (m_askOpen || !m_fetchWaiting.isEmpty()) {
        qDebug("updatedatabase dropped: the question is open or its fetch is pending");
        return;
    }
    m_askOpen = true;
    QMetaObject::invokeMethod(this, &SyncTcpJsonDataProcManager::askUpdateDatabase, Qt::QueuedConnection);
}

void SyncTcpJsonDataProcManager::askUpdateDatabase()
{
    const int answer = GlobalData::instance()->showMessageBox(
        tr("提示"), tr("有数据文件正在同步,是否立刻更新本机数据?"), QMessageBox::Yes | QMessageBox::Default,
        QMessageBox::No | QMessageBox::Escape);
    if (answer == QMessageBox::Yes) {
        setUpdatePending(1);
        QMutexLocker lock(&m_peerLock);
        for (SyncTcpJsonDataProc *peer : qAsConst(m_peers)) {
            m_fetchWaiting.insert(peer);
            emit peer->startFile(2);
        }
    }
    m_askOpen = false;
}
