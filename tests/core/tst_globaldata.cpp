// GlobalData as start-up builds it: environment, screen ratio and orientation, paths,
// message boxes through the prompt, notifications, database check, default-data copy,
// style sheet and fonts; and the start-up step that picks the local address.
#include "core/globaldata.h"
#include "base/hooks.h"
#include "core/prompt.h"
#include "app/startup.h"
#include "core/uidata.h"
#include "db/dbconnection.h"
#include "dbtestutil.h"
#include "fakecards.h"
#include "hangguard.h"
#include "logcapture.h"
#include "testenv.h"
#include "testfiles.h"
#include "widgets/notifymanager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QScreen>
#include <QThread>
#include <QRawFont>
#include <QtTest>

#include <cstring>
#include <memory>

// Checks one GlobalData singleton that initTestCase builds inside a private environment, after the
// fake prompt and the two hooks are in place. The slots then read what construction took from that
// environment, or call the singleton and look at the files, log lines, fonts, style sheet and
// recorded prompts that result. They share the singleton and the application, so what one slot
// changes reaches those after it, unless a scope guard puts it back. Slots with a data twin run
// once for each row.
Q_DECLARE_METATYPE(QList<NetInterfaceInfo>)

namespace {

// One request as the prompt received it. The buttons are held as plain ints so that they compare
// directly with the int masks in the data rows, and the thread shows whether a call from a worker
// was moved to the GUI thread.
struct PromptCall
{
    QString title, text;
    int buttons, defaultButton, escapeButton;
    QThread *thread;
};

// Stands in for real message boxes: it notes the request and answers at once, so no test waits for
// a click. The list has no lock, which holds only while calls arrive on the thread that reads it.
class FakePrompt : public Prompt
{
public:
    QMessageBox::StandardButton information(const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton,
                                            QMessageBox::StandardButton escapeButton) override
    {
        calls.append({title, text, int(buttons), int(defaultButton), int(escapeButton), QThread::currentThread()});
        return answer;
    }
    QList<PromptCall> calls;
    // Stays as last set, because init() clears the calls but not the answer. A slot that depends
    // on the answer has to set it itself.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

} // namespace

class TestGlobalData : public QObject
{
    Q_OBJECT
private:
    // Owns the tree behind m_env->path(). The program's relative "./Resources" paths reach the
    // same files, so a test can move or rewrite a file here and GlobalData sees the change.
    std::unique_ptr<TestEnv> m_env;
    FakePrompt m_prompt;
    // The owner handed to the receiver hook, kept for a later slot to compare. It stays null if
    // the hook never ran.
    QObject *m_receiverOwner = nullptr;
    GlobalData *gd() { return GlobalData::instance(); }

private slots:
    // The order matters: environment, version file, prompt and hooks come first, and the first
    // instance() call last, because construction already reads the files and uses the hooks.
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
        // Two lines, so that the version test also shows that only the first is taken, without its
        // line end.
        QVERIFY(writeFile(m_env->path("Resources/assets/etc/version.txt"), "v3.1.4.1\nsecond line\n"));
        Prompt::install(&m_prompt);
        // The lambda returns a plain named QObject instead of a real receiver. Its parent is the
        // owner, which therefore deletes it.
        AppHooks::setPackageReceiverStarter([this](QObject *owner) {
            m_receiverOwner = owner;
            auto *receiver = new QObject(owner);
            receiver->setObjectName("receiver");
            return receiver;
        });
        AppHooks::setNotifierFactory([](QObject *owner) -> Notifier * { return new NotifyManager(owner); });
        GlobalData::instance();
    }
    // The prompt is a member and the starter captures this, so both registrations must be gone
    // before the test object is destroyed, or they would point at freed memory.
    void cleanupTestCase()
    {
        Prompt::install(nullptr);
        AppHooks::setPackageReceiverStarter({});
        AppHooks::setNotifierFactory({});
        gd()->setInterfaceProvider({});
    }
    // Runs before each data row as well as each plain slot, so a count of one prompt call means
    // one call in that row.
    void init() { m_prompt.calls.clear(); }

    void constructionReadsTheEnvironment()
    {
        QCOMPARE(gd()->version(), QString("v3.1.4.1"));
        QCOMPARE(gd()->appName(), QString("Tarvoxen")); // conf.ini's "/setting/appname"
        QCOMPARE(gd()->userDir(), m_env->homeDir() + "/Documents/Tarvox");
        QCOMPARE(gd()->appDir(), QCoreApplication::applicationDirPath());
        QCOMPARE(gd()->getDefaultFontSize(), 14);
        // The offscreen platform's one screen is 800 x 600.
        QCOMPARE(gd()->screenWidth(), 800);
        QCOMPARE(gd()->screenHeight(), 600);
        // The width decides: 800 / 1920 = 0.417 is less than 600 / 1080 = 0.556.
        QCOMPARE(gd()->sizeRatio(), 800.0 / 1920);
    }

    // The hook must have been given the singleton itself as owner, and the object it returned must
    // be the one dataServer() hands out.
    void packageReceiverStartsThroughItsHook()
    {
        QCOMPARE(m_receiverOwner, static_cast<QObject *>(gd()));
        QVERIFY(gd()->dataServer());
        QCOMPARE(gd()->dataServer()->objectName(), QString("receiver"));
    }

    // The expected ratio is the smaller of width / 1920 and height / 1080, with the two bases
    // swapped under the portrait rule. 1280x1024 gives min(0.667, 0.948) = 0.667. 1024x1280 in
    // portrait gives min(1024 / 1080, 1280 / 1920), again 0.667. The rows named width-bound and
    // height-bound have one side with room to spare, so taking the larger quotient would fail
    // them.
    void sizeRatio_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("portraitRule");
        QTest::addColumn<double>("ratio");
        QTest::newRow("3840x2160") << 3840 << 2160 << false << 2.0;
        QTest::newRow("1920x1200 width-bound") << 1920 << 1200 << false << 1.0;
        QTest::newRow("2560x1080 height-bound") << 2560 << 1080 << false << 1.0;
        QTest::newRow("1280x1024") << 1280 << 1024 << false << 1280.0 / 1920;
        QTest::newRow("portrait 1080x1920") << 1080 << 1920 << true << 1.0;
        QTest::newRow("portrait 1200x1920 height-bound") << 1200 << 1920 << true << 1.0;
        QTest::newRow("portrait 1024x1280") << 1024 << 1280 << true << 1280.0 / 1920;
    }
    void sizeRatio()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, portraitRule);
        QFETCH(double, ratio);
        // QCOMPARE compares doubles with a small tolerance, so the rounding of a quotient such as
        // 1280 / 1920 cannot fail a row.
        QCOMPARE(GlobalData::sizeRatioFor(width, height, portraitRule), ratio);
    }

    // Width and height trade places only when the new orientation is of the other kind. A change
    // within portrait or within landscape leaves the stored orientation as it was too.
    void orientationSwapsOnlyBetweenPortraitAndLandscape()
    {
        const int w = 800, h = 600; // the offscreen screen
        QCOMPARE(gd()->screenWidth(), w);
        QCOMPARE(gd()->screenHeight(), h);
        QCOMPARE(gd()->orientation(), int(Qt::LandscapeOrientation));
        // If a check fails while the figures are swapped, this turns them back to 800 x 600 for
        // the later slots. After a full run the figures are landscape already, so the call changes
        // nothing and the stored value stays InvertedLandscape.
        auto back = qScopeGuard([this] { gd()->onOrientationChanged(Qt::LandscapeOrientation); });

        gd()->onOrientationChanged(Qt::PortraitOrientation);
        QCOMPARE(gd()->screenWidth(), h);
        QCOMPARE(gd()->screenHeight(), w);
        QCOMPARE(gd()->sizeRatio(), 800.0 / 1920); // the portrait rule: 800 / 1920 again

        // Still portrait: nothing changes.
        gd()->onOrientationChanged(Qt::InvertedPortraitOrientation);
        gd()->onOrientationChanged(Qt::PortraitOrientation);
        QCOMPARE(gd()->orientation(), int(Qt::PortraitOrientation));
        QCOMPARE(gd()->screenWidth(), h);
        QCOMPARE(gd()->screenHeight(), w);

        // PrimaryOrientation is neither portrait nor landscape, so it must not count as a turn
        // back to landscape.
        gd()->onOrientationChanged(Qt::PrimaryOrientation);
        QCOMPARE(gd()->screenWidth(), h);

        gd()->onOrientationChanged(Qt::InvertedLandscapeOrientation);
        QCOMPARE(gd()->orientation(), int(Qt::InvertedLandscapeOrientation));
        QCOMPARE(gd()->screenWidth(), w);
        QCOMPARE(gd()->screenHeight(), h);
        QCOMPARE(gd()->sizeRatio(), 800.0 / 1920);
        gd()->onOrientationChanged(Qt::LandscapeOrientation);
        QCOMPARE(gd()->orientation(), int(Qt::InvertedLandscapeOrientation));
    }

    // The data paths are relative and so depend on the working folder, while the two user files
    // sit under the home folder. A relative resource path comes back unchanged.
    void paths()
    {
        QCOMPARE(GlobalData::getDbPath(), QString("./Resources/data/database/Velstro.db"));
        QCOMPARE(GlobalData::getDataDir(), QString("./Resources/data"));
        QCOMPARE(GlobalData::getImageDir(), QString("./Resources/data/assets/img"));
        QCOMPARE(GlobalData::getResourcePath("a/b.ttf"), QString("a/b.ttf"));
        QCOMPARE(gd()->getConfIniPath(), m_env->homeDir() + "/Documents/Tarvox/conf.ini");
        QCOMPARE(gd()->getMidCtrlJsonPath(), m_env->homeDir() + "/Documents/Tarvox/mid_ctrl.json");
    }

    // Languages 0, 1 and 3 have folders of their own. Besides 2, the values outside the range on
    // either side, 4 and -1, also end at "en".
    void languageConfigDir_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("folder");
        QTest::newRow("0") << 0 << "zh_cn";
        QTest::newRow("1") << 1 << "zh_tw";
        QTest::newRow("2") << 2 << "en";
        QTest::newRow("3") << 3 << "ru";
        QTest::newRow("4") << 4 << "en";
        QTest::newRow("-1") << -1 << "en";
    }
    void languageConfigDir()
    {
        QFETCH(int, language);
        QFETCH(QString, folder);
        const int old = UIData::instance()->getLanguage();
        UIData::instance()->setLanguage(language);
        const QString dir = GlobalData::getLanguageConfigDir();
        // Put back before the compare, because a failing QCOMPARE returns from the slot at once
        // and would leave the row's language set.
        UIData::instance()->setLanguage(old);
        QCOMPARE(dir, "./Resources/data/Project/config/" + folder);
    }

    // The main database is looked at first, and each buffer is filled as its file is found. A
    // missing log database therefore still leaves the main path filled, while a missing main
    // database leaves both empty even though the log file is there.
    void checkDbFiles_data()
    {
        QTest::addColumn<bool>("mainPresent");
        QTest::addColumn<bool>("logPresent");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("mainFilled");
        QTest::addColumn<bool>("logFilled");
        QTest::newRow("both present") << true << true << true << true << true;
        QTest::newRow("log database missing") << true << false << false << true << false;
        QTest::newRow("main database missing") << false << true << false << false << false;
    }
    void checkDbFiles()
    {
        QFETCH(bool, mainPresent);
        QFETCH(bool, logPresent);
        QFETCH(bool, result);
        QFETCH(bool, mainFilled);
        QFETCH(bool, logFilled);
        // The buffers have to start empty: a filled one is kept as it is, and the row would then
        // say nothing about the files on disk.
        DbPaths empty{QString(), QString()}; // filled by the check, emptied again at the end
        const QString mainDb = m_env->path("Resources/data/database/Velstro.db");
        const QString logDb = m_env->path("Resources/data/database/Velstro_Log.db");
        // Runs on a failed check too, so the next row finds both files. For a file that was not
        // moved there is no ".away" copy, and the rename just returns false.
        auto putBack = qScopeGuard([&] {
            QFile::rename(mainDb + ".away", mainDb);
            QFile::rename(logDb + ".away", logDb);
        });
        if (!mainPresent)
            QVERIFY(QFile::rename(mainDb, mainDb + ".away"));
        if (!logPresent)
            QVERIFY(QFile::rename(logDb, logDb + ".away"));
        LogCapture log;
        const bool ok = gd()->checkDbFiles();
        QCOMPARE(ok, result);
        QCOMPARE(QString(g_dbFilePath), mainFilled ? QString("./Resources/data/database/Velstro.db") : QString());
        QCOMPARE(QString(g_logDbFilePath), logFilled ? QString("./Resources/data/database/Velstro_Log.db") : QString());
        QCOMPARE(log.contains("dbfile is not exist "), !result);
    }

    void checkDbFilesKeepsFilledBuffers()
    {
        DbPaths chosen{"chosen.db", "chosen_log.db"};
        QVERIFY(gd()->checkDbFiles()); // neither file exists, and neither is looked at
        QCOMPARE(QString(g_dbFilePath), QString("chosen.db"));
        QCOMPARE(QString(g_logDbFilePath), QString("chosen_log.db"));
    }

    // The call on the worker returns 0 without waiting for an answer, and the box is shown later
    // from the GUI thread's event loop.
    void showInformationFromAWorkerIsShownLaterOnTheGuiThread()
    {
        std::unique_ptr<QThread> worker(QThread::create(
            [] { QCOMPARE(GlobalData::instance()->showInformation("提示", "done", QMessageBox::Ok), 0); }));
        // While the GUI thread sits in wait() it handles no events, so the prompt list must still
        // be empty afterwards. QTRY_COMPARE then runs the event loop and lets the queued call
        // through. The time limit turns a showInformation that blocks on the GUI thread into a
        // failure instead of a hang.
        worker->start();
        QVERIFY(worker->wait(kHangGuardMs));
        QVERIFY(m_prompt.calls.isEmpty());
        QTRY_COMPARE(m_prompt.calls.size(), 1);
        const PromptCall call = m_prompt.calls.first();
        QCOMPARE(call.thread, qApp->thread());
        QCOMPARE(call.title, QString("提示"));
        QCOMPARE(call.text, QString("done"));
        QCOMPARE(call.buttons, int(QMessageBox::Ok));
        QCOMPARE(call.defaultButton, int(QMessageBox::NoButton));
    }

    // A call made on the GUI thread itself is queued as well, so the caller's next lines run
    // before the box appears.
    void showInformationDoesNotWait()
    {
        gd()->showInformation("提示", "later", QMessageBox::Ok);
        QVERIFY(m_prompt.calls.isEmpty());
        QTRY_COMPARE(m_prompt.calls.size(), 1);
    }

    // Default and Escape are flags that may be added to a button value. They pick that button for
    // the role and are taken out of the mask given to the prompt: Yes and No | Default become the
    // mask Yes | No with default No. With no Default flag the first button is the default, and
    // with no Escape flag the escape button is 0, which is NoButton.
    void showMessageBox_data()
    {
        QTest::addColumn<int>("button0");
        QTest::addColumn<int>("button1");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<int>("escapeButton");
        const int yes = QMessageBox::Yes, no = QMessageBox::No;
        QTest::newRow("Yes default, No escape") << (yes | QMessageBox::Default) << (no | QMessageBox::Escape)
                                                << (yes | no) << yes << no;
        QTest::newRow("No default") << yes << (no | QMessageBox::Default) << (yes | no) << no << 0;
        QTest::newRow("Yes and No, no flags") << yes << no << (yes | no) << yes << 0;
        // Here the first argument already holds both buttons and the second names the default. The
        // mask stays Yes | No, and No is the default without any flag.
        QTest::newRow("set and default") << (yes | no) << no << (yes | no) << no << 0;
        QTest::newRow("Ok alone") << int(QMessageBox::Ok) << 0 << int(QMessageBox::Ok) << int(QMessageBox::Ok) << 0;
    }
    void showMessageBox()
    {
        QFETCH(int, button0);
        QFETCH(int, button1);
        QFETCH(int, buttons);
        QFETCH(int, defaultButton);
        QFETCH(int, escapeButton);
        // No differs from the fake's initial Yes and is not even offered in the "Ok alone" row, so
        // the compare passes only if the prompt's answer is returned untouched.
        m_prompt.answer = QMessageBox::No;
        QCOMPARE(gd()->showMessageBox("提示", "确定删除吗?", button0, button1), int(QMessageBox::No));
        QCOMPARE(m_prompt.calls.size(), 1); // at once, not queued
        QCOMPARE(m_prompt.calls.first().buttons, buttons);
        QCOMPARE(m_prompt.calls.first().defaultButton, defaultButton);
        QCOMPARE(m_prompt.calls.first().escapeButton, escapeButton);
    }

    // These are the values set at start-up, read from the real NotifyManager that the factory hook
    // made. The notify test restores the same corner, offsets and time.
    void notificationManagerSetUp()
    {
        auto *manager = dynamic_cast<NotifyManager *>(gd()->notifyManager());
        QVERIFY(manager);
        QCOMPARE(manager->parent(), static_cast<QObject *>(gd()));
        QCOMPARE(manager->maxCount(), 5);
        QCOMPARE(manager->position(), 1);
        QCOMPARE(manager->displayTime(), 5000);
        QCOMPARE(manager->notifySize(), QSize(320, 80));
        // 10 in from the top-right corner (799, 0) of the 800 x 600 offscreen screen.
        QCOMPARE(manager->basePoint(), QPoint(789, 10));
        const QString sheet = manager->styleSheet("black");
        // The length covers the part of the sheet that startsWith does not reach. It counts UTF-8
        // bytes, so each Chinese character in the font name adds three.
        QCOMPARE(sheet.toUtf8().size(), 230);
        QVERIFY(sheet.startsWith("#notify-background {background: black;}#notify-title{font: bold 14px 黑体;"));
    }

    // The corner and time are set on the shared manager, not on the single toast. Corner 2
    // measures from the bottom left: 10 in from (0, 599) is (0 + 10, 599 - 10) = (10, 589).
    void notifySetsCornerAndTimeThenQueues()
    {
        auto *manager = dynamic_cast<NotifyManager *>(gd()->notifyManager());
        QVERIFY(manager);
        auto back = qScopeGuard([manager] { // the start-up corner and time again
            manager->setPosition(1, 10, 10);
            manager->setDisplayTime(5000);
        });
        gd()->notify("提示", "操作过快", 2, 1000);
        QCOMPARE(manager->position(), 2);
        QCOMPARE(manager->displayTime(), 1000);
        QCOMPARE(manager->basePoint(), QPoint(10, 589)); // from the bottom-left (0, 599)
        QCOMPARE(manager->shownCount(), 1);
        // Corner and time stay for the next one; the toast goes after its time.
        QTRY_COMPARE_WITH_TIMEOUT(manager->shownCount(), 0, kHangGuardMs);
        QCOMPARE(manager->position(), 2);
    }

    void shippedStyleSheetIsPlainAscii()
    {
        // The sheet is read as Latin-1, so any other byte would show as the wrong letter.
        const QByteArray qss = readFile(TestEnv::sourceDir() + "/Resources/data/assets/qss/silvery.css");
        // The marker for a missing file is itself plain ASCII, so without this check the loop
        // below would pass with no sheet read.
        QVERIFY(qss != "<missing>");
        // The cast is needed where char is signed: a byte such as 0xE9 would be negative there and
        // pass the < 0x80 test. Zero is refused as well, since loading stops at the first one.
        for (char c : qss)
            QVERIFY2(uchar(c) < 0x80 && c != '\0', "silvery.css holds a byte outside ASCII");
    }

    void styleSheetStopsAtTheFirstZeroByte()
    {
        const QString qss = m_env->path("Resources/data/assets/qss/silvery.css");
        // The length is given because the constructor would otherwise stop at the zero. The 7
        // bytes are three for "a{}", the zero, and three for "b{}".
        QVERIFY(writeFile(qss, QByteArray("a{}\0b{}", 7)));
        gd()->loadStyleSheet();
        QCOMPARE(qApp->styleSheet(), QString("a{}"));

        // With the file gone, loading logs the failed open and leaves the sheet already applied in
        // place, rather than clearing it.
        QVERIFY(QFile::remove(qss));
        LogCapture log;
        gd()->loadStyleSheet();
        QVERIFY(log.contains("Open failed ./Resources/data/assets/qss/silvery.css"));
        QCOMPARE(qApp->styleSheet(), QString("a{}"));
    }

    void fontsSetTheDefaultFont()
    {
        gd()->loadFonts();
        // Checked before the skip, because the size must be set even on a machine where the font
        // file is absent.
        QCOMPARE(QApplication::font().pointSize(), 14);
        if (!QFileInfo(m_env->path("Resources/assets/font/arial.ttf")).exists())
            QSKIP("no free font linked for arial.ttf on this machine");
        // The family name comes from inside the font file, not from the file's name, so the free
        // font linked as arial.ttf reports its own.
        QCOMPARE(QApplication::font().family(), QString("Liberation Sans"));
    }

    // Every Traditional Chinese text the operator meets (the zh_tw pages and translations)
    // is drawn from one font: the default font's Chinese fallback holds every character.
    void traditionalChineseFromOneFont()
    {
        gd()->loadFonts();
        const QString hei = m_env->path("Resources/assets/font/msyh.ttf");
        if (!QFileInfo(hei).exists() || !QFileInfo(m_env->path("Resources/assets/font/arial.ttf")).exists())
            QSKIP("no free fonts linked on this machine");
        QCOMPARE(QFont::substitutes(QApplication::font().family()).value(0).toLower(), QString("wenquanyi micro hei"));
        // A raw font answers for this one file alone. An ordinary QFont could take a missing
        // character from another installed font and hide the gap.
        QRawFont raw(hei, 14);
        QVERIFY(raw.isValid());
        QString text;
        const QString pages = TestEnv::sourceDir() + "/Resources/data/Project/config/zh_tw";
        for (const QString &name : QDir(pages).entryList({"*.json"}, QDir::Files))
            text += QString::fromUtf8(readFile(pages + '/' + name));
        text += QString::fromUtf8(readFile(TestEnv::sourceDir() + "/translations/language_zh_tw.ts"));
        // Guards against a wrong folder or unreadable files: with next to no text, the search
        // below would find nothing lacking and pass.
        QVERIFY(text.size() > 1000);
        QString lacking;
        // Only characters from 0x2e80 upwards are checked, where the Chinese ones lie; Latin text
        // is left out. Each lacking character is listed once, so the failure message stays short.
        for (const QChar c : qAsConst(text))
            if (c.unicode() >= 0x2e80 && !raw.supportsCharacter(c) && !lacking.contains(c))
                lacking += c;
        QVERIFY2(lacking.isEmpty(), qPrintable("characters the font lacks: " + lacking));
    }

    void copyDirRecursivelyCopiesTheTreeAndOverwrites()
    {
        QTemporaryDir tmp;
        const QString from = tmp.path() + "/from", to = tmp.path() + "/to/deeper";
        QVERIFY(writeFile(from + "/a.txt", "new a"));
        QVERIFY(writeFile(from + "/sub/b.txt", "b"));
        // An older file already at the target, so the copy has to replace content as well as add
        // the missing "sub" folder.
        QVERIFY(writeFile(to + "/a.txt", "old a"));
        QVERIFY(gd()->copyDirRecursively(from, to, true));
        QCOMPARE(readFile(to + "/a.txt"), QByteArray("new a"));
        QCOMPARE(readFile(to + "/sub/b.txt"), QByteArray("b"));

        // A target below a plain file cannot be made.
        QVERIFY(!gd()->copyDirRecursively(from, tmp.path() + "/from/a.txt/x", true));
    }

    void copyDirRecursivelyLogsEachFile()
    {
        QTemporaryDir tmp;
        const QString from = tmp.path() + "/from", to = tmp.path() + "/to";
        QVERIFY(writeFile(from + "/a.txt", "a"));
        LogCapture log;
        QVERIFY(gd()->copyDirRecursively(from, to, true));
        // One line a file, at debug level: a copy made is no fault.
        const int line = log.lines().indexOf("copy file sucess " + from + "/a.txt fileInfo: a.txt targetDir: " + to
                                             + "/a.txt");
        QVERIFY2(line >= 0, qPrintable(log.lines().join('\n')));
        // types() runs parallel to lines(), so the index of the message also gives its level.
        QCOMPARE(log.types().at(line), QtDebugMsg);
        // The target path is "/to/a.txt", so it does not add to the count for the source path.
        QCOMPARE(log.count(from + "/a.txt"), 1);
        QVERIFY(!log.types().contains(QtWarningMsg));
    }

    // The user copy is replaced as a whole, not merged, but only once a source is known to exist.
    // The first call runs with an empty program folder and must fail before anything is removed.
    void initDefaultPorfileReplacesTheUserCopy()
    {
        QTemporaryDir app, outside;
        gd()->setAppDir(app.path());
        auto appBack = qScopeGuard([this] { gd()->setAppDir(QCoreApplication::applicationDirPath()); });
        const QString target = gd()->userDir() + "/Resources/data";

        // No source: false, and the user copy stays as it is.
        QVERIFY(writeFile(target + "/stale.txt", "stale"));
        QVERIFY(!gd()->initDefaultPorfile());
        QVERIFY(QFile::exists(target + "/stale.txt"));

        QVERIFY(writeFile(app.path() + "/Resources/data/database/Velstro.db", "db"));
        QVERIFY(writeFile(app.path() + "/Resources/data/Project/config/en/index.projectui", "{}"));
        QVERIFY(writeFile(outside.path() + "/keep.txt", "keep"));
        // A link inside the old copy to a folder outside it. Clearing the copy must remove the
        // link itself; going through it would delete keep.txt.
        QVERIFY(QFile::link(outside.path(), target + "/link"));
        QVERIFY(gd()->initDefaultPorfile());

        QVERIFY(!QFile::exists(target + "/stale.txt"));
        // isSymLink looks at the link itself, while exists would follow it and report on the
        // folder it leads to.
        QVERIFY(!QFileInfo(target + "/link").isSymLink());
        QCOMPARE(readFile(outside.path() + "/keep.txt"), QByteArray("keep")); // the link was not followed
        QCOMPARE(readFile(target + "/database/Velstro.db"), QByteArray("db"));
        QCOMPARE(readFile(target + "/Project/config/en/index.projectui"), QByteArray("{}"));
    }

    // Source and target are one tree here, so clearing the target first would destroy the only
    // copy. The call must notice this, return false and leave the database as it is.
    void initDefaultPorfileRunFromTheUserFolderKeepsTheTree()
    {
        // The program folder is the user folder: the default tree is the user copy.
        const QString tree = gd()->userDir() + "/Resources/data";
        QVERIFY(writeFile(tree + "/database/Velstro.db", "db"));
        auto appBack = qScopeGuard([this] { gd()->setAppDir(QCoreApplication::applicationDirPath()); });
        gd()->setAppDir(gd()->userDir());
        LogCapture log;
        QVERIFY(!gd()->initDefaultPorfile());
        QCOMPARE(readFile(tree + "/database/Velstro.db"), QByteArray("db"));
        QVERIFY(log.contains("GlobalData::initDefaultPorfile() " + gd()->userDir()));

        // Reached through a link to it, it is still the same tree.
        QTemporaryDir links;
        // As text, this path and the user folder differ, so comparing strings would miss the
        // match. The links have to be resolved first.
        QVERIFY(QFile::link(gd()->userDir(), links.path() + "/app"));
        gd()->setAppDir(links.path() + "/app");
        QVERIFY(!gd()->initDefaultPorfile());
        QCOMPARE(readFile(tree + "/database/Velstro.db"), QByteArray("db"));
    }

    void pageSizeAndSettingsWindow()
    {
        gd()->setPageWidth(1280);
        gd()->setPageHeight(700);
        QWidget settings;
        gd()->setSettingsWindow(&settings);
        // Declared after the widget, so it runs before the widget is destroyed and GlobalData
        // never holds a pointer to a dead window.
        auto clear = qScopeGuard([this] { gd()->setSettingsWindow(nullptr); });
        QCOMPARE(gd()->pageWidth(), 1280);
        QCOMPARE(gd()->pageHeight(), 700);
        QCOMPARE(gd()->settingsWindow(), &settings);
    }

    // A sole usable card is selected. With two the choice is left alone and nothing is logged. A
    // VMware card does not count, so a list with only that one leaves no candidate, which is
    // logged.
    void selectLocalIp_data()
    {
        QTest::addColumn<QList<NetInterfaceInfo>>("cards");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("logged");
        QTest::newRow("one card") << QList<NetInterfaceInfo>{fakeCard("eth0", "127.0.0.2", "127.0.0.255")}
                                  << "127.0.0.2" << false;
        QTest::newRow("two cards") << QList<NetInterfaceInfo>{fakeCard("eth0", "127.0.0.2", "127.0.0.255"),
                                                               fakeCard("eth1", "127.0.0.3", "127.0.0.255")}
                                   << "kept" << false;
        QTest::newRow("only VMware") << QList<NetInterfaceInfo>{fakeCard("VMware x", "127.0.0.5", "127.0.0.255")}
                                     << "kept" << true;
    }
    void selectLocalIp()
    {
        QFETCH(QList<NetInterfaceInfo>, cards);
        QFETCH(QString, selected);
        QFETCH(bool, logged);
        gd()->setInterfaceProvider(fakeCardProvider(cards));
        // Not an address any card has, so finding it afterwards shows that the selection was not
        // written.
        gd()->setSelectedLocalIp("kept");
        auto back = qScopeGuard([this] {
            gd()->setSelectedLocalIp(QString());
            gd()->setInterfaceProvider({});
        });
        // The :: in the call below reaches the start-up function. Without it the name would mean
        // this slot, which would call itself without end.
        LogCapture log;
        ::selectLocalIp();
        QCOMPARE(gd()->getSelectedLocalIp(), selected);
        QCOMPARE(log.contains("no ip select "), logged);
    }
};

// Builds a full QApplication, which the widget, font and style sheet checks need.
QTEST_MAIN(TestGlobalData)
#include "tst_globaldata.moc"
