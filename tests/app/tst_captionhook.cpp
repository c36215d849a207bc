// The start-up hooks give the wall window's font button its caption dialog: a click runs
// the dialog of the window's encoder modally, without parent, and it is gone afterwards.
#include "app/startup.h"
#include "base/crypto.h"
#include "base/hooks.h"
#include "core/uidata.h"
#include "preview/videoclientbase.h"
#include "preview/videoclientmanager.h"
#include "wall/unitwindow.h"

#include "dbtestutil.h"
#include "dialogprompt.h"
#include "plainvideoviews.h"
#include "testenv.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <cstring>

class TestCaptionHook : public QObject
{
    Q_OBJECT
private slots:
    void fontButtonOpensCaptionDialog();
};

void TestCaptionHook::fontButtonOpensCaptionDialog()
{
    TestEnv env;
    QVERIFY(env.isValid());
    FreshDb db;
    UIData::instance()->setLanguage(0);
    PlainVideoViews views;
    registerStartupHooks();

    SourceInfo source;
    std::memset(&source, 0, sizeof source);
    std::strcpy(source.id, "src-1");
    std::strcpy(source.name, "Lobby");
    std::strcpy(source.ip, "127.0.89.9");
    source.type = 1;
    QWidget canvas;
    UnitWindow window(3, QStringLiteral("Lobby"), &canvas);
    window.setSourceInfo(source, false);

    DialogPrompt prompt;
    QPointer<QDialog> seen;
    QPointer<VideoClientBase> client;
    QStringList shown;
    prompt.look = [&](QDialog *dialog) {
        seen = dialog;
        const QString key = VideoClientManager::streamKey(md5Hex("127.0.89.9:9705/channel=0/stream=0"), 2);
        client = VideoClientManager::instance()->client(key);
        shown << QString::number(VideoClientManager::instance()->views(key).size());
        shown << dialog->windowTitle() << QString::number(dialog->parentWidget() == nullptr)
              << dialog->findChild<QComboBox *>(QStringLiteral("comboBox"))->currentText();
    };
    Prompt::install(&prompt);
    window.findChild<QPushButton *>(QStringLiteral("windowFontBtn"))->click();
    Prompt::install(nullptr);

    QCOMPARE(prompt.dialogs, QStringList{"EncodeSetFontDlg"});
    QCOMPARE(shown, QStringList({"1", "OSD设置", "1", "127.0.89.9"}));
    QVERIFY(seen.isNull()); // destroyed when the run returned
    // Its preview left the registry with it.
    const QString key = VideoClientManager::streamKey(md5Hex("127.0.89.9:9705/channel=0/stream=0"), 2);
    QVERIFY(VideoClientManager::instance()->views(key).isEmpty());
    AppHooks::setEncoderCaptionDialogOpener({});
    // The stream the dialog stopped ends on its own time and its client is deleted then,
    // not left behind in the registry (which would end it at quit anyway).
    QVERIFY(client);
    QTRY_VERIFY_WITH_TIMEOUT(client.isNull(), 30000);
}

QTEST_MAIN(TestCaptionHook)
#include "tst_captionhook.moc"
