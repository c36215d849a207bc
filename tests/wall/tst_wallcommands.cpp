// The wall commands as built, without sockets: each copy's target and its datagram text,
// and the address lists the senders walk.
#include "wall/wallcommands.h"

#include <QtTest>

#include <cstring>

// The tables hand whole command results to the test functions.
Q_DECLARE_METATYPE(WallCommands::Copies)

namespace {

// JSON text written with single quotes, for readability.
QString q(const char *text)
{
    // Each apostrophe turns into a double quote, so a text passed here cannot contain a literal
    // apostrophe. The input is read as UTF-8, which is what lets textIsUtf8 pass Chinese
    // characters through it.
    return QString::fromUtf8(text).replace('\'', '"');
}

// "target:text" per copy, in sending order.
QStringList describe(const WallCommands::Copies &copies)
{
    // The copies become a list of plain strings, so one comparison covers the number of copies,
    // their order, their targets and their exact text.
    QStringList out;
    for (const WallCommands::Copy &copy : copies) {
        // Whatever is neither Wall nor AudioNodes is labelled "mirror". A further target added to
        // the enum would show up under that label until it gets a branch here.
        const char *target = copy.target == WallCommands::Target::Wall         ? "wall"
                             : copy.target == WallCommands::Target::AudioNodes ? "audio"
                                                                               : "mirror";
        // The text is compared byte for byte, so the expected strings must list their keys in
        // alphabetical order and without spaces, as wireText gives them.
        out << QString::fromLatin1(target) + ":" + QString::fromUtf8(WallCommands::wireText(copy.object));
    }
    return out;
}

// A stored window row for buildCheckCmd. Fields that have no parameter here stay zero.
WindowInfo row(int id, int left, int top, int width, int height)
{
    WindowInfo w;
    // Clearing the whole struct with memset is valid only while it holds plain data. A member with
    // a constructor, such as a QString, would need another way of setting it to zero. The same
    // goes for the other builders below.
    std::memset(&w, 0, sizeof w);
    w.id = id;
    w.left = left;
    w.top = top;
    w.width = width;
    w.height = height;
    return w;
}

WallNodeInfo cell(const char *ip, int rowIndex, int col)
{
    WallNodeInfo n;
    std::memset(&n, 0, sizeof n);
    // At most size minus one bytes are copied, and the last byte is still zero from the memset, so
    // the address stays terminated even if the text is too long for the field.
    std::strncpy(n.ip, ip, sizeof n.ip - 1);
    n.row = rowIndex;
    n.col = col;
    return n;
}

// The source behind an openwindow command. Only the type, the relay flag and the stream number
// vary; the device, the id and both URLs are fixed, so the expected texts can repeat them.
SourceInfo windowSource(int type, int relayed, int stream)
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    s.dev_id = 30;
    std::strcpy(s.id, "c0a80a0a01");
    s.type = type;
    std::strcpy(s.media_url, "rtsp://10.0.0.7/main");
    std::strcpy(s.sub_media_url, "rtsp://10.0.0.7/sub");
    s.stream_type = stream;
    s.b_server = std::uint8_t(relayed);
    // This stored server address differs from the one passed to the builders. A command that took
    // the address from the wrong place would therefore show it in its text.
    std::strcpy(s.server_ip, "10.0.0.99");
    return s;
}

// An audio record with fixed volume and URL. A window id of -1 stands for sound that belongs to no
// window, and the rows below check what becomes of the "id" key in that case.
AudioStateInfo audioRecord(int windowId, int type, int relayed)
{
    AudioStateInfo a;
    std::memset(&a, 0, sizeof a);
    a.win_id = windowId;
    a.volume = 80;
    a.source_type = type;
    a.b_server = relayed;
    std::strcpy(a.source_url, "rtsp://10.0.0.7/main");
    return a;
}

// A stored scene window: source_type is the stored code (1 relayed, 2 camera, 0 other).
SceneWindowInfo sceneWindow(int code, int relayed)
{
    // Window 6 of scene 4, in the lower left at 0,540. Only the source code and the relay flag
    // vary between the syncscenevideo rows.
    SceneWindowInfo w;
    std::memset(&w, 0, sizeof w);
    w.id = 6;
    w.scene_id = 4;
    w.left = 0;
    w.top = 540;
    w.width = 960;
    w.height = 540;
    w.input_id = 30;
    w.level = 2;
    w.source_type = code;
    std::strcpy(w.media_url, "rtsp://10.0.0.7/main");
    std::strcpy(w.sub_media_url, "rtsp://10.0.0.7/sub");
    w.stream_type = 1;
    w.protocol = 9; // the row's own protocol never goes out
    w.b_server = relayed;
    // The address stored with the scene row goes out when the stream is not relayed, and the
    // stream server's address replaces it when it is. The two values differ so that the expected
    // texts can tell them apart.
    std::strcpy(w.server_ip, "10.0.0.99");
    return w;
}

// A stored scene audio row of scene 4.
AudioStateInfo sceneAudio(int windowId, int status, int type, int relayed)
{
    // Starts from the live audio record and adds what a stored scene row has on top: the scene,
    // the status and its own server address.
    AudioStateInfo a = audioRecord(windowId, type, relayed);
    a.scene_id = 4;
    a.status = status;
    std::strcpy(a.server_ip, "10.0.0.99");
    return a;
}

// A label with a fixed font size and a fixed 200 x 40 box; that size comes out unscaled in the
// setosdlabel rows below. Colours are "#aarrggbb" texts.
MarkInfo mark(const char *text, int x, int y, const char *fcolor, const char *bcolor, int transparent)
{
    MarkInfo m;
    std::memset(&m, 0, sizeof m);
    std::strcpy(m.text, text);
    m.font = 24;
    m.x = x;
    m.y = y;
    m.w = 200;
    m.h = 40;
    std::strcpy(m.fcolor, fcolor);
    std::strcpy(m.bcolor, bcolor);
    // The parameter lands in the field named opacity, yet a value of 1 makes the background
    // transparent: the expected bcolor is then 0x00000000 whatever bcolor was given.
    m.opacity = transparent;
    return m;
}

} // namespace

// The command forms are checked through one table, forms_data with forms, since each case is only
// builder arguments and an expected text. The UTF-8 encoding and the address lists have functions
// of their own.
class TestWallCommands : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before forms() and then runs forms() once per row. The builders run while
    // the table is being filled, so a crash in one of them stops the table and not a single row.
    void forms_data()
    {
        // The column names must match the variable names in the QFETCH lines of forms(). The
        // Copies type can be a column because it is declared as a metatype above.
        QTest::addColumn<WallCommands::Copies>("copies");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("switchvideo to sub")
            << WallCommands::buildSwitchVideoCmd(4, 1)
            << QStringList{q("wall:{'cmd':'switchvideo','id':4,'stream':1}"),
                           q("mirror:{'cmd':'switchvideo','id':4,'stream':1}")};
        // The simplest pattern: the same object goes to the wall first and to the mirror second.
        QTest::newRow("clearwindows") << WallCommands::buildClearWindowsCmd()
                                      << QStringList{q("wall:{'cmd':'clearwindows'}"), q("mirror:{'cmd':'clearwindows'}")};
        // The copies differ in "type": 1 for the wall, 2 for the audio nodes, and no such key for
        // the mirror. One shared object for all three targets would fail here.
        QTest::newRow("callscene") << WallCommands::buildCallSceneCmd(7)
                                   << QStringList{q("wall:{'cmd':'callscene','id':7,'type':1}"),
                                                  q("audio:{'cmd':'callscene','id':7,'type':2}"),
                                                  q("mirror:{'cmd':'callscene','id':7}")};
        QTest::newRow("deletescene") << WallCommands::buildDeleteSceneCmd(12)
                                     << QStringList{q("wall:{'cmd':'deletescene','id':12,'type':1}"),
                                                    q("audio:{'cmd':'deletescene','id':12,'type':2}"),
                                                    q("mirror:{'cmd':'deletescene','id':12}")};
        // The wall's copy has type 0 here, not the 1 of callscene and deletescene. The mirror's
        // copy comes from buildMirrorClearScenesCmd, which has its own row further down.
        QTest::newRow("clearscenes, nothing mirrored")
            << WallCommands::buildClearScenesCmd()
            << QStringList{q("wall:{'cmd':'clearscenes','type':0}"), q("audio:{'cmd':'clearscenes','type':2}")};
        // Window id 0 is a real window, so the "id" key must stay in the text. The empty URL is
        // also sent as an empty string and not left out.
        QTest::newRow("adjustaudio, volume change")
            << WallCommands::buildAdjustAudioCmd(50, "", 0, 0)
            << QStringList{q("audio:{'cmd':'adjustaudio','id':0,'type':0,'url':'','vol':50}"),
                           q("mirror:{'cmd':'adjustaudio','id':0,'type':0,'url':'','vol':50}")};
        // Here the window id is -1 and the "id" key is missing from both copies, in contrast to
        // closeaudio, where the mirror keeps it.
        QTest::newRow("adjustaudio without window")
            << WallCommands::buildAdjustAudioCmd(30, "rtsp://a/b", -1, 2)
            << QStringList{q("audio:{'cmd':'adjustaudio','type':2,'url':'rtsp://a/b','vol':30}"),
                           q("mirror:{'cmd':'adjustaudio','type':2,'url':'rtsp://a/b','vol':30}")};
        // The audio nodes get no "id" key for window -1, while the mirror gets the -1 itself. The
        // two copies therefore cannot share one object.
        QTest::newRow("closeaudio without window")
            << WallCommands::buildCloseAudioCmd("rtsp://a/b", -1)
            << QStringList{q("audio:{'cmd':'closeaudio','url':'rtsp://a/b'}"),
                           q("mirror:{'cmd':'closeaudio','id':-1,'url':'rtsp://a/b'}")};
        // The counterpart of the row above: with window 0 both copies carry the id. A builder that
        // tested for zero instead of for -1 would lose it.
        QTest::newRow("closeaudio of window 0")
            << WallCommands::buildCloseAudioCmd("", 0)
            << QStringList{q("audio:{'cmd':'closeaudio','id':0,'url':''}"),
                           q("mirror:{'cmd':'closeaudio','id':0,'url':''}")};
        // Without rows the command has no "ids" key at all, which is different from sending an
        // empty list. There is no mirror copy in either check row.
        QTest::newRow("check without rows") << WallCommands::buildCheckCmd({}) << QStringList{q("wall:{'cmd':'check'}")};
        // Id 5 stands before id 2 on purpose: a builder that sorted by id would swap the entries
        // and fail.
        QTest::newRow("check keeps row order")
            << WallCommands::buildCheckCmd({row(5, 0, 0, 1920, 1080), row(2, 1920, 540, 960, 540)})
            << QStringList{q("wall:{'cmd':'check','ids':[{'h':1080,'id':5,'w':1920,'x':0,'y':0},"
                             "{'h':540,'id':2,'w':960,'x':1920,'y':540}]}")};
        // The relay rule: relayed streams go through the stream server's port and address.
        const char *openRelayed = "{'cmd':'openwindow','devid':30,'height':540,'id':2,'ip':'10.1.1.9','level':4,"
                                  "'port':9705,'protocol':1,'source_id':'c0a80a0a01','source_type':1,'stream':1,"
                                  "'suburl':'rtsp://10.0.0.7/sub','type':1,'url':'rtsp://10.0.0.7/main','width':960,"
                                  "'wintype':%1,'x':1920,'y':0}";
        // The arguments after the source are level 4, window type 0, protocol 1 and the stream
        // server's address. The placeholder in the shared text is the window type, and 0 is the
        // value for which a mirror copy is expected.
        QTest::newRow("openwindow, relayed, opened by the operator")
            << WallCommands::buildOpenWindowCmd(2, QRect(1920, 0, 960, 540), windowSource(1, 1, 1), 4, 0, 1, "10.1.1.9")
            << QStringList{"wall:" + q(openRelayed).arg(0), "mirror:" + q(openRelayed).arg(0)};
        // The same call with window type 1: the object differs only in "wintype", and the mirror
        // copy disappears.
        QTest::newRow("openwindow, relayed, re-created: not mirrored")
            << WallCommands::buildOpenWindowCmd(2, QRect(1920, 0, 960, 540), windowSource(1, 1, 1), 4, 1, 1, "10.1.1.9")
            << QStringList{"wall:" + q(openRelayed).arg(1)};
        // Source type 5 without a relay gives "type" 2, and neither "ip" nor "port" is sent. The
        // original source type still goes out as "source_type".
        QTest::newRow("openwindow, camera not relayed")
            << WallCommands::buildOpenWindowCmd(0, QRect(0, 0, 1920, 1080), windowSource(5, 0, 0), 0, 1, 0, "10.1.1.9")
            << QStringList{q("wall:{'cmd':'openwindow','devid':30,'height':1080,'id':0,'level':0,'protocol':0,"
                             "'source_id':'c0a80a0a01','source_type':5,'stream':0,'suburl':'rtsp://10.0.0.7/sub',"
                             "'type':2,'url':'rtsp://10.0.0.7/main','width':1920,'wintype':1,'x':0,'y':0}")};
        // Source type 1 without a relay gives "type" 0. Together with the two rows before, "type"
        // is 1 when relayed, and otherwise 2 for source type 5 and 0 for source type 1.
        QTest::newRow("openwindow, encoder not relayed")
            << WallCommands::buildOpenWindowCmd(0, QRect(0, 0, 64, 64), windowSource(1, 0, 0), 0, 1, 0, "10.1.1.9")
            << QStringList{q("wall:{'cmd':'openwindow','devid':30,'height':64,'id':0,'level':0,'protocol':0,"
                             "'source_id':'c0a80a0a01','source_type':1,'stream':0,'suburl':'rtsp://10.0.0.7/sub',"
                             "'type':0,'url':'rtsp://10.0.0.7/main','width':64,'wintype':1,'x':0,'y':0}")};
        // As with closeaudio, window -1 drops the "id" key for the audio nodes but reaches the
        // mirror as -1. Without a relay there is no address or port.
        QTest::newRow("openaudio without window")
            << WallCommands::buildOpenAudioCmd(audioRecord(-1, 1, 0), "10.1.1.9")
            << QStringList{q("audio:{'cmd':'openaudio','source_type':1,'type':0,'url':'rtsp://10.0.0.7/main','vol':80}"),
                           q("mirror:{'cmd':'openaudio','id':-1,'source_type':1,'type':0,'url':'rtsp://10.0.0.7/main',"
                             "'vol':80}")};
        // The relay decides before the source type does: source type 5 gives "type" 1 here, not 2.
        // The stream server's address and port are added to both copies.
        QTest::newRow("openaudio of window 3, relayed camera")
            << WallCommands::buildOpenAudioCmd(audioRecord(3, 5, 1), "10.1.1.9")
            << QStringList{q("audio:{'cmd':'openaudio','id':3,'ip':'10.1.1.9','port':9705,'source_type':5,'type':1,"
                             "'url':'rtsp://10.0.0.7/main','vol':80}"),
                           q("mirror:{'cmd':'openaudio','id':3,'ip':'10.1.1.9','port':9705,'source_type':5,'type':1,"
                             "'url':'rtsp://10.0.0.7/main','vol':80}")};
        // The rectangle is sent as position plus width and height, so its right and bottom edges
        // do not appear in the text.
        QTest::newRow("changewindow: the wall, then the mirror")
            << WallCommands::buildChangeWindowCmd(2, QRect(0, 0, 1920, 1080))
            << QStringList{q("wall:{'cmd':'changewindow','height':1080,'id':2,'width':1920,'x':0,'y':0}"),
                           q("mirror:{'cmd':'changewindow','height':1080,'id':2,'width':1920,'x':0,'y':0}")};
        QTest::newRow("closewindow: the wall, then the mirror")
            << WallCommands::buildCloseWindowCmd(5)
            << QStringList{q("wall:{'cmd':'closewindow','id':5}"), q("mirror:{'cmd':'closewindow','id':5}")};
        QTest::newRow("top: the wall only") << WallCommands::buildTopBottomCmd(3, 1)
                                            << QStringList{q("wall:{'cmd':'top','id':3}")};
        // The argument is tested against zero, not for being positive, so -2 raises the window
        // just as 1 does.
        QTest::newRow("top for any non-zero raise") << WallCommands::buildTopBottomCmd(3, -2)
                                                    << QStringList{q("wall:{'cmd':'top','id':3}")};
        QTest::newRow("bottom: the wall only") << WallCommands::buildTopBottomCmd(3, 0)
                                               << QStringList{q("wall:{'cmd':'bottom','id':3}")};
        // Three different objects: the wall gets name and type, the audio nodes get the type
        // without the name, and the mirror gets the name without the type.
        QTest::newRow("savescene 4 named Day")
            << WallCommands::buildSaveSceneCmd(4, "Day")
            << QStringList{q("wall:{'cmd':'savescene','id':4,'name':'Day','type':1}"),
                           q("audio:{'cmd':'savescene','id':4,'type':2}"), q("mirror:{'cmd':'savescene','id':4,'name':'Day'}")};
        // The first argument is the wall and the second the scene: 3 comes out as "wall_id" and 4
        // as "id". Swapping two integers would compile, so the row uses different numbers.
        QTest::newRow("syncscene: one object everywhere")
            << WallCommands::buildSyncSceneCmd(3, 4, "Day")
            << QStringList{q("wall:{'cmd':'syncscene','id':4,'name':'Day','wall_id':3}"),
                           q("audio:{'cmd':'syncscene','id':4,'name':'Day','wall_id':3}"),
                           q("mirror:{'cmd':'syncscene','id':4,'name':'Day','wall_id':3}")};
        const char *videoRelayed = "{'b_server':1,'cmd':'syncscenevideo','devid':30,'height':540,'id':6,"
                                   "'ip':'10.1.1.9','level':2,'port':9705,'protocol':1,'sceneid':4,'source_type':1,"
                                   "'stream':1,'suburl':'rtsp://10.0.0.7/sub','type':1,'url':'rtsp://10.0.0.7/main',"
                                   "'width':960,'x':0,'y':540}";
        // The stored row holds protocol 9 and its own server address. The text must show 1 and the
        // stream server's address instead, both taken from the arguments.
        QTest::newRow("syncscenevideo, relayed: the stream server's address, the wall's protocol")
            << WallCommands::buildSyncSceneVideoCmd(sceneWindow(1, 1), 1, "10.1.1.9")
            << QStringList{"wall:" + q(videoRelayed), "mirror:" + q(videoRelayed)};
        const char *videoCamera = "{'b_server':0,'cmd':'syncscenevideo','devid':30,'height':540,'id':6,"
                                  "'ip':'10.0.0.99','level':2,'protocol':0,'sceneid':4,'source_type':2,"
                                  "'stream':1,'suburl':'rtsp://10.0.0.7/sub','type':2,'url':'rtsp://10.0.0.7/main',"
                                  "'width':960,'x':0,'y':540}";
        // Unlike openwindow, this command keeps an "ip" key without a relay, filled from the
        // stored row. Only the port is left out.
        QTest::newRow("syncscenevideo, camera code, not relayed: type 2, no port")
            << WallCommands::buildSyncSceneVideoCmd(sceneWindow(2, 0), 0, "10.1.1.9")
            << QStringList{"wall:" + q(videoCamera), "mirror:" + q(videoCamera)};
        const char *videoOther = "{'b_server':0,'cmd':'syncscenevideo','devid':30,'height':540,'id':6,"
                                 "'ip':'10.0.0.99','level':2,'protocol':0,'sceneid':4,'source_type':0,"
                                 "'stream':1,'suburl':'rtsp://10.0.0.7/sub','type':0,'url':'rtsp://10.0.0.7/main',"
                                 "'width':960,'x':0,'y':540}";
        // Stored code 0 gives "type" 0, and "source_type" repeats the code. The rest equals the
        // camera text above, so a failure here points at the mapping of the type.
        QTest::newRow("syncscenevideo, other source: type 0")
            << WallCommands::buildSyncSceneVideoCmd(sceneWindow(0, 0), 0, "10.1.1.9")
            << QStringList{"wall:" + q(videoOther), "mirror:" + q(videoOther)};
        // "type" means different things in the two copies. For the audio nodes it is 1, for
        // relayed, with the source type beside it; for the mirror it is the source type 5 itself.
        // The mirror also keeps the stored address and gets the status but no port.
        QTest::newRow("syncsceneaudio, active, relayed")
            << WallCommands::buildSyncSceneAudioCmd(sceneAudio(3, 1, 5, 1), 1, "10.1.1.9")
            << QStringList{q("audio:{'b_server':1,'cmd':'syncsceneaudio','id':3,'ip':'10.1.1.9','port':9705,"
                             "'protocol':1,'sceneid':4,'source_type':5,'type':1,'url':'rtsp://10.0.0.7/main','vol':80}"),
                           q("mirror:{'b_server':1,'cmd':'syncsceneaudio','id':3,'ip':'10.0.0.99','protocol':1,"
                             "'sceneid':4,'status':1,'type':5,'url':'rtsp://10.0.0.7/main','vol':80}")};
        // Without a window the "id" key is missing from both copies here, so the mirror does not
        // get a -1 as it does with openaudio and closeaudio.
        QTest::newRow("syncsceneaudio, active, without window")
            << WallCommands::buildSyncSceneAudioCmd(sceneAudio(-1, 1, 1, 0), 0, "10.1.1.9")
            << QStringList{q("audio:{'b_server':0,'cmd':'syncsceneaudio','ip':'10.0.0.99','protocol':0,'sceneid':4,"
                             "'source_type':1,'type':0,'url':'rtsp://10.0.0.7/main','vol':80}"),
                           q("mirror:{'b_server':0,'cmd':'syncsceneaudio','ip':'10.0.0.99','protocol':0,'sceneid':4,"
                             "'status':1,'type':1,'url':'rtsp://10.0.0.7/main','vol':80}")};
        // An inactive row sends none of its sound settings to the audio nodes, only the scene and
        // type 2. The mirror still gets the whole record, with status 0.
        QTest::newRow("syncsceneaudio, status 0: deletescene to the audio nodes")
            << WallCommands::buildSyncSceneAudioCmd(sceneAudio(3, 0, 5, 0), 1, "10.1.1.9")
            << QStringList{q("audio:{'cmd':'deletescene','sceneid':4,'type':2}"),
                           q("mirror:{'b_server':0,'cmd':'syncsceneaudio','id':3,'ip':'10.0.0.99','protocol':1,"
                             "'sceneid':4,'status':0,'type':5,'url':'rtsp://10.0.0.7/main','vol':80}")};
        // The mirror's half of clearscenes, which buildClearScenesCmd leaves out. A caller that
        // wants the mirror cleared as well has to send both results.
        QTest::newRow("clearscenes mirrored alone") << WallCommands::buildMirrorClearScenesCmd()
                                                    << QStringList{q("mirror:{'cmd':'clearscenes'}")};
        QTest::newRow("syncscenefinish") << WallCommands::buildSyncSceneFinishCmd()
                                         << QStringList{q("mirror:{'cmd':'syncscenefinish'}")};
        QTest::newRow("clearosdlabel") << WallCommands::buildClearOsdLabelCmd()
                                       << QStringList{q("wall:{'cmd':'clearosdlabel','type':0}")};
        // Positions are scaled from 1920 x 1080 to 3840 x 2160: 960 * 3840 / 1920 = 1920 and 540 *
        // 2160 / 1080 = 1080. Only an opaque black background is changed, to 0xff010101; black
        // text stays 0xff000000. The ids are the places in the list, starting at 0.
        QTest::newRow("setosdlabel: positions scaled, black kept off the key")
            << WallCommands::buildSetOsdLabelCmd({mark("Lobby", 960, 540, "#ff000000", "#ff000000", 0),
                                                  mark("Door", 10, 20, "#ffffffff", "#ff336699", 1)},
                                                 3840, 2160, 1920, 1080)
            << QStringList{q("wall:{'cmd':'setosdlabel','data':["
                             "{'bcolor':'0xff010101','fcolor':'0xff000000','fontsize':24,'height':40,'id':0,"
                             "'status':1,'text':'Lobby','type':0,'width':200,'x':1920,'y':1080},"
                             "{'bcolor':'0x00000000','fcolor':'0xffffffff','fontsize':24,'height':40,'id':1,"
                             "'status':1,'text':'Door','type':0,'width':200,'x':20,'y':40}]}")};
        // The multiplication must come first: 5 * 1000 / 3 = 1666, whereas 5 * (1000 / 3) would
        // give 1665. The alpha 80 of the text colour passes through unchanged.
        QTest::newRow("setosdlabel: an opaque colour as it is, integer division")
            << WallCommands::buildSetOsdLabelCmd({mark("A", 5, 5, "#80102030", "#ff336699", 0)}, 1000, 1000, 3, 3)
            << QStringList{q("wall:{'cmd':'setosdlabel','data':[{'bcolor':'0xff336699','fcolor':'0x80102030',"
                             "'fontsize':24,'height':40,'id':0,'status':1,'text':'A','type':0,'width':200,"
                             "'x':1666,'y':1666}]}")};
        // Stored layouts may come from other PCs: products beyond int range stay exact.
        QTest::newRow("setosdlabel: large positions in 64 bits")
            << WallCommands::buildSetOsdLabelCmd({mark("B", 2000000000, 1500000000, "#ff000000", "#ff000000", 1)},
                                                 30720, 17280, 1920, 1080)
            << QStringList{q("wall:{'cmd':'setosdlabel','data':[{'bcolor':'0x00000000','fcolor':'0xff000000',"
                             "'fontsize':24,'height':40,'id':0,'status':1,'text':'B','type':0,'width':200,"
                             "'x':32000000000,'y':24000000000}]}")};
        // A reference width of 0 would mean a division by zero and a height of -1 a negative
        // position, so with such sizes the marks keep 30 and 40 as they are.
        QTest::newRow("setosdlabel: no reference size leaves positions unscaled")
            << WallCommands::buildSetOsdLabelCmd({mark("C", 30, 40, "#ff000000", "#ff000000", 1)}, 3840, 2160, 0, -1)
            << QStringList{q("wall:{'cmd':'setosdlabel','data':[{'bcolor':'0x00000000','fcolor':'0xff000000',"
                             "'fontsize':24,'height':40,'id':0,'status':1,'text':'C','type':0,'width':200,"
                             "'x':30,'y':40}]}")};
        // An empty list of marks gives no copies at all, not a command with empty data. Removing
        // labels is the task of clearosdlabel.
        QTest::newRow("setosdlabel: nothing without marks")
            << WallCommands::buildSetOsdLabelCmd({}, 3840, 2160, 1920, 1080) << QStringList{};
        // Entries keep the order of the list, here ids 4, 0, 2 with rising levels, and are sorted
        // neither by id nor otherwise. The first argument comes out as "raise".
        QTest::newRow("updatewinlevel, mirror only, in list order")
            << WallCommands::buildUpdateWinLevelCmd(1, {{4, 1}, {0, 2}, {2, 3}})
            << QStringList{q("mirror:{'cmd':'updatewinlevel','list':[{'id':4,'level':1},{'id':0,'level':2},"
                             "{'id':2,'level':3}],'raise':1}")};
    }
    // Runs once per row of forms_data. Nothing is sent: the builders only return objects, which
    // describe() turns into text.
    void forms()
    {
        QFETCH(WallCommands::Copies, copies);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(copies), expected);
    }

    void textIsUtf8()
    {
        // The first copy is the one for the audio nodes, since buildCloseAudioCmd puts it before
        // the mirror's.
        const WallCommands::Copies copies = WallCommands::buildCloseAudioCmd(QString::fromUtf8("rtsp://大厅"), 1);
        const QByteArray expected = q("{'cmd':'closeaudio','id':1,'url':'rtsp://大厅'}").toUtf8();
        QCOMPARE(WallCommands::wireText(copies.first().object), expected);
    }

    // Covers the three rules of the address lists: empty entries are skipped, the order is kept,
    // and an address that occurs twice is listed twice.
    void targetsSkipEmptyAndKeepRepeats()
    {
        // The first and third cells share an address and the second has none, so four cells give
        // three targets. Removing duplicates would leave two.
        std::vector<WallNodeInfo> nodes{cell("127.0.0.2", 0, 0), cell("", 0, 1), cell("127.0.0.2", 1, 0),
                                        cell("127.0.0.3", 1, 1)};
        QCOMPARE(WallCommands::nodeTargets(nodes), QStringList({"127.0.0.2", "127.0.0.2", "127.0.0.3"}));
        // A text that fills its field without a terminating zero is read to the field's end.
        WallNodeInfo full = cell("", 2, 0);
        // The fill covers the whole field, terminator included. Reading it as an ordinary C string
        // would run on into the members behind it.
        std::memset(full.ip, '1', sizeof full.ip);
        nodes = {full};
        // The 20 is the size of the address field. If that size changes, this number has to change
        // with it.
        QCOMPARE(WallCommands::nodeTargets(nodes), QStringList({QString(20, '1')}));

        // The middle record stays all zero, so its address is empty. It must be skipped without
        // ending the walk, or the third address would be lost.
        std::vector<WallAudioNode> audio(3);
        std::memset(audio.data(), 0, sizeof(WallAudioNode) * audio.size());
        std::strcpy(audio[0].ip, "127.0.0.9");
        std::strcpy(audio[2].ip, "127.0.0.8");
        QCOMPARE(WallCommands::audioTargets(audio), QStringList({"127.0.0.9", "127.0.0.8"}));
    }
};

// No application object is created, so the builders tested here must work without an event loop.
QTEST_APPLESS_MAIN(TestWallCommands)
#include "tst_wallcommands.moc"
