#pragma once

// The table of operator edits made while another PC's scene call waits, for the wall and
// the matrix canvases: each edit once while the call waits for its pace (its rows read),
// once while its rows are still on their way from the database worker (another process
// holds the file), once, as its control, after the call was applied, and once with this
// PC's own call of the scene still on its way. While rows are on their way an edit on the
// canvas is refused with the reason and sends nothing; a page command (open-all, the audio
// switch, the current source as audio) waits for the scene and is applied after it.
#include <QString>
#include <QtTest>

#include <utility>
#include <vector>

struct PeerCallEdit
{
    const char *name;
    const char *edit;
    // Windows before the call, in the scene, and after the edit (placedwindows.h).
    QString before;
    QString scene;
    QString after;
    // The window commands the edit sends, in short ("openwindow 2"), and its refusal.
    const char *sent;
    const char *refusal;
    // The scene's audio ("status window", empty: off on window 0) and the canvas's audio
    // after ("status window [marked windows]", empty: not looked at).
    const char *sceneAudio = "";
    const char *audio = "";
};

// Where the peer's call is when the edit comes.
enum class PeerCallStage
{
    Paced,   // heard of, waiting for its pace
    Queued,  // its rows still on their way from the database worker (the file is held)
    Applied, // applied before the edit (the control)
    // Instead of the peer's call, this PC's own call of the scene, still with the database
    // worker (the canvas busy until the worker reports the rows).
    OwnQueued,
};
Q_DECLARE_METATYPE(PeerCallStage)

// The usual fixture: before the call window 0 alone; the scene keeps window 0 at its
// place with another source and adds window 1 on the top right and window 2 on the top
// left.
inline QString windowZeroAlone()
{
    return QStringLiteral("0 BL enc-3");
}

inline QString sceneOfThree()
{
    return QStringLiteral("0 BL enc-1; 1 TR enc-1; 2 TL enc-1");
}

// The edits both canvases take alike, with their fixtures.
inline std::vector<PeerCallEdit> sharedPeerCallEdits()
{
    const QString before = windowZeroAlone();
    const QString scene = sceneOfThree();
    const QString dropped = QStringLiteral("0 BL enc-1; 1 TR enc-1; 2 TL enc-2");
    return {
        {"tree drop on a window of the scene", "tree drop", before, scene, dropped, "openwindow 2", ""},
        {"strip drop on a window of the scene", "strip drop", before, scene, dropped, "openwindow 2", ""},
        // Gone with the scene: nothing is left to close.
        {"close a window the scene leaves out", "close", QStringLiteral("0 BL enc-3; 3 BR enc-3"),
         QStringLiteral("0 BL enc-1; 1 TR enc-1"), QStringLiteral("0 BL enc-1; 1 TR enc-1"), "", ""},
        // The scene moves window 1: its new source goes to where the scene shows it.
        {"switch the source of a window the scene moves", "switch", QStringLiteral("0 BL enc-3; 1 BR enc-3"),
         QStringLiteral("0 BL enc-1; 1 TR enc-1"), QStringLiteral("0 BL enc-1; 1 TR enc-2"), "openwindow 1", ""},
        // The scene's audio is on: switching it on again changes nothing.
        {"audio switch with the scene's audio on", "audio switch", before, scene, scene, "", "", "1 1", "1 1 [1]"},
        // A window's audio button clears the marks of the others, the scene's mark included.
        {"audio button with the scene's audio on", "audio button", before, scene, scene, "", "", "1 1", "1 1 []"},
        {"current source as audio", "open audio", before, scene, scene, "", "", "", "1 -1 []"},
    };
}

// The audio of the scene's row as the test stores it: {status, window}.
inline QStringList sceneAudioOf(const QString &sceneAudio)
{
    return sceneAudio.isEmpty() ? QStringList{QStringLiteral("0"), QStringLiteral("0")}
                                : sceneAudio.split(QLatin1Char(' '));
}

// A command of the page rather than an edit on the canvas: it waits for a scene on its way.
inline bool isPageCommand(const char *edit)
{
    const QString e = QString::fromUtf8(edit);
    return e == QLatin1String("open all") || e == QLatin1String("audio switch") || e == QLatin1String("open audio");
}

// The refusal of an edit on the canvas while a scene's rows are on their way.
inline const char *waitingRefusal()
{
    return "提示|正在调用场景，请稍后再操作";
}

// The table's columns and rows: own, then shared.
inline void addPeerCallEdits(std::vector<PeerCallEdit> rows)
{
    for (const PeerCallEdit &row : sharedPeerCallEdits())
        rows.push_back(row);
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("sceneAudio");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<PeerCallStage>("stage");
    const std::pair<PeerCallStage, const char *> stages[] = {
        {PeerCallStage::Paced, "while the call waits"},
        {PeerCallStage::Queued, "while the call is with the database worker"},
        {PeerCallStage::Applied, "after the call (control)"},
        {PeerCallStage::OwnQueued, "while this PC's own call is with the database worker"},
    };
    for (const PeerCallEdit &row : rows) {
        for (const auto &[stage, when] : stages) {
            const bool refused =
                (stage == PeerCallStage::Queued || stage == PeerCallStage::OwnQueued) && !isPageCommand(row.edit);
            // Refused: the scene as called, nothing sent; its audio as the scene has it.
            QString audio = QString::fromUtf8(row.audio);
            if (refused && !audio.isEmpty()) {
                const QStringList scene = sceneAudioOf(QString::fromUtf8(row.sceneAudio));
                audio = QStringLiteral("%1 %2 [%3]").arg(scene.value(0), scene.value(1),
                                                         scene.value(0) == QLatin1String("1") ? scene.value(1) : QString());
            }
            QTest::addRow("%s, %s", row.name, when)
                << QString::fromUtf8(row.edit) << row.before << row.scene << (refused ? row.scene : row.after)
                << (refused ? QString() : QString::fromUtf8(row.sent))
                << QString::fromUtf8(refused ? waitingRefusal() : row.refusal) << QString::fromUtf8(row.sceneAudio)
                << audio << stage;
        }
    }
}

// One row of the table as the test function reads it.
struct FetchedPeerCallEdit
{
    QString edit;
    QString before;
    QString scene;
    QString after;
    QString sent;
    QString refusal;
    QString sceneAudio;
    QString audio;
    PeerCallStage stage;
};

inline FetchedPeerCallEdit fetchPeerCallEdit()
{
    QFETCH(QString, edit);
    QFETCH(QString, before);
    QFETCH(QString, scene);
    QFETCH(QString, after);
    QFETCH(QString, sent);
    QFETCH(QString, refusal);
    QFETCH(QString, sceneAudio);
    QFETCH(QString, audio);
    QFETCH(PeerCallStage, stage);
    return {edit, before, scene, after, sent, refusal, sceneAudio, audio, stage};
}
