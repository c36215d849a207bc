// The settings object: defaults, language and translations, placeholder pictures,
// model codes and the text rules of stored settings.
#include "core/uidata.h"

#include "app/startup.h"
#include "dbtestutil.h"
#include "base/crypto.h"
#include "core/globaldata.h"
#include "base/helpers.h"
#include "logcapture.h"
#include "stdoutcapture.h"
#include "tempdb.h"
#include "testenv.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSettings>
#include <QTranslator>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The lines at warning level that hold word.
int warningsAbout(const LogCapture &log, const char *word)
{
    // types() and lines() run in parallel, entry i of one describing entry i of the other, so the
    // loop goes by index. A line that holds the word twice still counts once.
    int n = 0;
    for (int i = 0; i < log.lines().size(); ++i)
        n += log.types().at(i) == QtWarningMsg && log.lines().at(i).contains(QLatin1String(word)) ? 1 : 0;
    return n;
}

// Both paths are relative to the install directory. Tests that touch the files join them to the
// environment's root with m_env->path(), while UIData logs the same paths with "./" in front.
const char kNoinput[] = "Resources/data/assets/img/yuv/noinput.yuv";
const char kOffline[] = "Resources/data/assets/img/yuv/offline.yuv";
// The stored form of the password 123456 under the shipped password key.
const char kAdmin123456[] = "0|admin|6F EA D8 B0 78 B4 5F 7F 70 A2 B7 EE 7F AD C6 4A ";
// The 32 hex digits make a 16-byte key. kAdmin123456 holds only under this key, so changing one
// means changing the other.
const char kShippedKey[] = "5c09e7a1f4d2836b90ce1a7d3f6b2e48";

QString fullScreenText()
{
    // The source text is Chinese and its context is "UIData". The lookup goes through the
    // translators installed in the application, so the result shows which language is active right
    // now. With no match it gives back the source text.
    return QCoreApplication::translate("UIData", "全屏");
}

QString sqlText(const QString &text)
{
    // replace() works in place, hence the copy of the const argument. Doubling the quotes keeps a
    // value with quotes in one SQL literal: a'b becomes 'a''b'.
    return "'" + QString(text).replace("'", "''") + "'";
}

} // namespace

// Each test builds its UIData objects on a fresh environment and database, puts rows in with
// addRow() before or after construction, and then compares the getters with what rows() reads
// straight from the database. A slot with the suffix _data supplies the table for the slot of the
// same name. Constructing a UIData changes process-wide state, namely the installed translator and
// the default locale, so an object must be built after the rows and files it is to see.
class TestUIData : public QObject
{
    Q_OBJECT
private slots:
    // This runs once, before any UIData exists, so it saves the locale the process started with.
    // cleanup() puts that one back.
    void initTestCase() { m_defaultLocale = QLocale(); }
    // Qt Test calls this before every test function and again for each row of a data table, so
    // rows never see each other's database or files.
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
        m_db = std::make_unique<FreshDb>();
        QVERIFY(m_db->files.isValid());
    }
    void cleanup()
    {
        // The database goes before the environment, the reverse of the order in init().
        m_db.reset();
        m_env.reset();
        // Every object installs its language's default locale; the next test starts clean.
        QLocale::setDefault(m_defaultLocale);
    }

    // The expected numbers are the language indexes: 0 simplified Chinese, 1 traditional Chinese,
    // 2 English, 3 Russian. For Chinese the script or region decides between 0 and 1, and a locale
    // without a translation of its own, such as de_DE, falls back to 2.
    void languageFromLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("language");
        QTest::newRow("zh_TW") << "zh_TW" << 1;
        QTest::newRow("zh_HK traditional") << "zh_Hant_HK" << 1;
        QTest::newRow("zh_CN") << "zh_CN" << 0;
        QTest::newRow("zh_SG simplified") << "zh_Hans_SG" << 0;
        QTest::newRow("ru_RU") << "ru_RU" << 3;
        QTest::newRow("C") << "C" << 2;
        QTest::newRow("de_DE") << "de_DE" << 2;
    }
    void languageFromLocale()
    {
        QFETCH(QString, locale);
        QFETCH(int, language);
        // The braces matter: with parentheses, UIData ui(QLocale(locale)) would declare a function
        // instead of an object. The config group holds no language row here, so the locale alone
        // decides.
        UIData ui{QLocale(locale)};
        QCOMPARE(ui.getLanguage(), language);
    }

    // The settings table is empty, so every value checked here comes from the object itself. The C
    // locale is used because it gives language 2 whatever machine the test runs on.
    void defaultsWithoutRows()
    {
        UIData ui{QLocale::c()};
        QCOMPARE(ui.getCurrentUserId(), 0);
        QCOMPARE(ui.getInitGrid(), 0);
        QCOMPARE(ui.getSearchMode(), 0);
        QCOMPARE(ui.getSceneCallMode(), 0);
        QCOMPARE(ui.getSourceMode(), 0);
        QCOMPARE(ui.getSystemFontsize(), 12);
        QCOMPARE(ui.getAppWindowMode(), 0);
        QCOMPARE(ui.getMainwindowHideMode(), 0);
        QCOMPARE(ui.getMaxWindowVideoNum(0), 16);
        QCOMPARE(ui.getMaxWindowVideoNum(1), 24);
        QCOMPARE(ui.getMaxWindowVideoNum(2), 32);
        // Index 3 stands for the general limit, stored as max_window_video_num. The first three
        // have a numbered key each.
        QCOMPARE(ui.getMaxWindowVideoNum(3), 64);
        QCOMPARE(ui.getPreviewVal(0), 1);
        QCOMPARE(ui.getPreviewVal(1), 1);
        QCOMPARE(ui.getPreviewVal(2), 1);
        QCOMPARE(ui.getVlanMode(), 0);
        QCOMPARE(ui.getMcastVersion(), 0);
        // The version is unsigned, and QCOMPARE wants the same type on both sides, hence 0u.
        QCOMPARE(ui.getDbVersion(), 0u);
        QCOMPARE(ui.getStreamIp(), QString());
        QCOMPARE(ui.getWebUrl(), QString());
        QCOMPARE(ui.getPreviewServerIp(), QString());
        QCOMPARE(ui.getShowWallNodeGrid(), 0);
        QCOMPARE(ui.getSyncMode(), 0);
        QCOMPARE(ui.getSyncMethod(), 0);
        QCOMPARE(ui.getManagerIp(), QString());
        QCOMPARE(ui.getLanguage(), 2);
        QCOMPARE(ui.getDialogBgColor(), QStringLiteral("#F5F5F5"));
        QCOMPARE(ui.getWallsChanged(), false);
        QCOMPARE(ui.getSourcesChanged(), false);
        QCOMPARE(ui.getDbChanged(), false);
        // 256 x 144 is 36864 pixels. At one and a half bytes per pixel that gives 55296, the
        // picture size that placeholderPictures() expects.
        QCOMPARE(ui.getPreviewWidth(), 256);
        QCOMPARE(ui.getPreviewHeight(), 144);
    }

    // English needs a translation file just as Russian does, because the source texts are Chinese.
    // The row "en" uses the C locale, which maps to index 2.
    void translationsFollowLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("fullScreen");
        QTest::addColumn<QLocale::Language>("defaultLanguage");
        QTest::newRow("en") << "C" << "Full screen" << QLocale::English;
        QTest::newRow("ru") << "ru_RU" << "Во весь экран" << QLocale::Russian;
        QTest::newRow("zh_tw") << "zh_TW" << "全螢幕" << QLocale::Chinese;
    }
    void translationsFollowLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, fullScreen);
        QFETCH(QLocale::Language, defaultLanguage);
        UIData ui{QLocale(locale)};
        QVERIFY(ui.getTranslator());
        // This goes through the application and not through the object's translator, so it fails
        // if the translator was loaded but never installed.
        QCOMPARE(fullScreenText(), fullScreen);
        QCOMPARE(QLocale().language(), defaultLanguage);
    }

    void missingTranslationShowsSourceTexts()
    {
        // The file has to go before the object is made, since the constructor loads the
        // translation.
        QVERIFY(QFile::remove(m_env->path("Resources/assets/lang/language_ru.qm")));
        UIData ui{QLocale("ru_RU")};
        QVERIFY(ui.getTranslator());
        // A failed load still leaves a translator object, only an empty one, so callers get a
        // non-null pointer. Lookups then fall through to the source text, while the default locale
        // still follows the language index.
        QVERIFY(ui.getTranslator()->isEmpty());
        QCOMPARE(fullScreenText(), QStringLiteral("全屏"));
        QCOMPARE(QLocale().language(), QLocale::Russian);
    }

    void setLanguageSwitchesTranslator()
    {
        UIData ui{QLocale::c()};
        // A guarded pointer: a replacement allocated at the old address still shows.
        const QPointer<QTranslator> before = ui.getTranslator();
        // A null here would make the later check for survival meaningless, so the pointer is
        // tested before setLanguage() is called.
        QVERIFY(before);
        ui.setLanguage(2); // the current index: nothing happens
        // A QPointer turns null when its object is destroyed, so this shows that the translator
        // was kept and not rebuilt.
        QVERIFY(before);
        QCOMPARE(ui.getTranslator(), before.data());
        QCOMPARE(fullScreenText(), QStringLiteral("Full screen"));
        ui.setLanguage(3);
        QCOMPARE(ui.getLanguage(), 3);
        QCOMPARE(fullScreenText(), QStringLiteral("Во весь экран"));
        // The expected text equals the source text, so this shows only that the Russian translator
        // no longer answers. Which file belongs to index 0 is checked by
        // translationFilePerIndex().
        ui.setLanguage(0);
        QCOMPARE(fullScreenText(), QStringLiteral("全屏"));
        QCOMPARE(QLocale().script(), QLocale::SimplifiedChineseScript);
    }

    void translationFilePerIndex_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QLocale::Language>("localeLanguage");
        QTest::addColumn<QLocale::Script>("localeScript");
        QTest::newRow("0") << 0 << "language_cn.qm" << QLocale::Chinese << QLocale::SimplifiedChineseScript;
        QTest::newRow("1") << 1 << "language_zh_tw.qm" << QLocale::Chinese << QLocale::TraditionalChineseScript;
        QTest::newRow("2") << 2 << "language_en.qm" << QLocale::English << QLocale::LatinScript;
        QTest::newRow("3") << 3 << "language_ru.qm" << QLocale::Russian << QLocale::CyrillicScript;
        // Numbers outside 0 to 3 take the English file and locale, but getLanguage() still returns
        // the stored number unchanged: 4 stays 4 and -1 stays -1.
        QTest::newRow("4 is English") << 4 << "language_en.qm" << QLocale::English << QLocale::LatinScript;
        QTest::newRow("-1 is English") << -1 << "language_en.qm" << QLocale::English << QLocale::LatinScript;
    }
    void translationFilePerIndex()
    {
        QFETCH(int, language);
        QFETCH(QString, file);
        QFETCH(QLocale::Language, localeLanguage);
        QFETCH(QLocale::Script, localeScript);
        // The stored row must win over the locale. de_DE on its own would give 2, so rows with
        // another number prove that the database was read.
        addRow("config", "language", QString::number(language));
        UIData ui{QLocale("de_DE")};
        QCOMPARE(ui.getLanguage(), language);
        QVERIFY(ui.getTranslator());
        QCOMPARE(QFileInfo(ui.getTranslator()->filePath()).fileName(), file);
        QCOMPARE(QLocale().language(), localeLanguage);
        QCOMPARE(QLocale().script(), localeScript);
        // The country is fixed only for the two Chinese variants, where it goes together with the
        // script. The other languages are checked by language and script alone.
        if (language == 0)
            QCOMPARE(QLocale().country(), QLocale::China);
        if (language == 1)
            QCOMPARE(QLocale().country(), QLocale::Taiwan);
    }

    void placeholderPictures()
    {
        QFile full(m_env->path(kNoinput));
        QVERIFY(full.open(QIODevice::ReadOnly));
        // The shipped file is read first to prove that it really has the full frame size.
        // Otherwise the padding check further down would rest on a wrong length.
        const QByteArray fullFrame = full.readAll();
        full.close();
        QCOMPARE(fullFrame.size(), 55296);

        // The filler byte is not zero, so the copied part and the zero padding can be told apart
        // in the result.
        QByteArray shortFrame(1000, '\x5a');
        QVERIFY(writeFile(m_env->path(kNoinput), shortFrame));

        // The capture starts before the object is made because the constructor reads the pictures
        // and logs about them.
        LogCapture log;
        UIData ui{QLocale::c()};
        // A file that is too short is padded with zero bytes to the full frame: 1000 bytes from
        // the file and 54296 zeros. The size therefore stays 55296 whatever the file holds.
        QCOMPARE(ui.getNosignalYuv().size(), 55296);
        QCOMPARE(ui.getNosignalYuv().left(1000), shortFrame);
        QCOMPARE(ui.getNosignalYuv().mid(1000), QByteArray(55296 - 1000, '\0'));
        QCOMPARE(ui.getOfflineYuv().size(), 55296);
        // The off-line file was left alone, so its frame must have real content and not just the
        // zero fill.
        QVERIFY(ui.getOfflineYuv() != QByteArray(55296, '\0'));
        // Both present: nothing is wrong, so nothing is said above debug level.
        QVERIFY(!log.contains("the no-input picture cannot be read"));
        QCOMPARE(log.count("the off-line picture is read from ./Resources/data/assets/img/yuv/offline.yuv"), 1);
        // Only warnings with the word "picture" count, so an unrelated warning from the
        // constructor does not fail the test.
        QCOMPARE(warningsAbout(log, "picture"), 0);
    }

    void missingPlaceholders()
    {
        QVERIFY(QFile::remove(m_env->path(kNoinput)));
        QVERIFY(QFile::remove(m_env->path(kOffline)));
        LogCapture log;
        UIData ui{QLocale::c()};
        // A missing file gives the same full-size buffer as a short one, filled with zeros, so
        // users of the frame never meet an empty array.
        QCOMPARE(ui.getNosignalYuv(), QByteArray(55296, '\0'));
        QCOMPARE(ui.getOfflineYuv(), QByteArray(55296, '\0'));
        QCOMPARE(log.count("the no-input picture cannot be read, windows without a signal show black: "
                           "./Resources/data/assets/img/yuv/noinput.yuv: "),
                 1);
        // Two files are gone but only the no-input one is worth a warning. The missing off-line
        // picture leaves no line at any level, and that is checked next.
        QCOMPARE(warningsAbout(log, "picture"), 1);
        QVERIFY(!log.contains("off-line picture"));
    }

    void modelCodes()
    {
        UIData ui{QLocale::c()};
        // QList compares element by element, so the order counts too: 53 comes after 56 and not in
        // numeric place.
        const QList<int> supported = {48, 49, 50, 51, 55, 56, 53, 57};
        QCOMPARE(ui.getSupportedModels(), supported);
        // The sweep covers every code from -1 to 69, so a code that is accepted without being in
        // the list shows up. 52 and 54, for example, have a name but are not supported.
        for (int code = -1; code < 70; ++code)
            QCOMPARE(ui.isSupportedModel(code), supported.contains(code));

        // Having a name is wider than being supported. The set collects the names so that two
        // codes sharing one by mistake would lower its size.
        const QList<int> named = {1, 2, 3, 4, 5, 6, 8, 9, 10, 32, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57};
        QSet<QString> names;
        for (int code : named) {
            const QString name = ui.getModelName(code);
            QVERIFY2(!name.isEmpty() && name != QStringLiteral("Unknown type"), qPrintable(QString::number(code)));
            names.insert(name);
        }
        // The list has 20 codes and one shared pair, so 20 - 1 = 19 different names remain.
        QCOMPARE(names.size(), 19); // 52 and 53 share one name
        QCOMPARE(ui.getModelName(52), ui.getModelName(53));
        // Most of these sit right beside a named code or in a gap between them, such as 7 between
        // 6 and 8, so a range check that is off by one would be caught.
        for (int code : {0, 7, 11, 31, 33, 47, 58, 255})
            QCOMPARE(ui.getModelName(code), QStringLiteral("Unknown type"));
    }

    void loadsStoredRows()
    {
        addRow("sys_setting", "init_grid", "1");
        addRow("sys_setting", "search_mode", "1");
        addRow("sys_setting", "scene_call_mode", "2");
        addRow("sys_setting", "source_mode", "3");
        addRow("sys_setting", "system_fontsize", "18");
        addRow("sys_setting", "app_window_mode", "4");
        addRow("sys_setting", "mainwindow_hide_mode", "5");
        addRow("sys_setting", "max_window_video_num_0", "8");
        // Text that is not a number loads as 0, not as the default 24; the check on index 1 below
        // relies on this.
        addRow("sys_setting", "max_window_video_num_1", "abc");
        addRow("sys_setting", "max_window_video_num_2", "40");
        addRow("sys_setting", "source_preview_val", "0");
        addRow("sys_setting", "window_preview_val", "0");
        addRow("sys_setting", "scene_preview_val", "0");
        addRow("sys_setting", "vlan_mode", "1");
        addRow("sys_setting", "mcast_version", "1");
        // The value is above 2147483647, so it survives only if it is read as an unsigned 32-bit
        // number.
        addRow("sys_setting", "db_version", "4000000000");
        addRow("sys_setting", "stream_ip", "127.0.0.9");
        // The single quotes test that the value passes through unchanged; sqlText() doubles them
        // for the INSERT.
        addRow("sys_setting", "web_url", "http://127.0.0.1/'x'");
        addRow("sys_setting", "preview_server_ip", "127.0.0.8");
        addRow("sys_setting", "show_wall_node_grid", "1");
        // This row comes after the proper vlan_mode row, so a lookup that ignored case could end
        // up with 7 instead of 1.
        addRow("sys_setting", "VLAN_MODE", "7");   // keys match exactly
        addRow("sys_setting", "language", "3");    // language lives in the config group
        addRow("sys_setting", "sync_mode", "9");   // ... and so does sync_mode
        addRow("config", "language", "1");
        addRow("config", "sync_mode", "1");
        addRow("config", "sync_method", "2");
        addRow("config", "manager_ip", "127.0.0.2,127.0.0.3");
        addRow("config", "vlan_mode", "5");        // a sys_setting key in the wrong group

        UIData ui{QLocale::c()};
        QCOMPARE(ui.getInitGrid(), 1);
        QCOMPARE(ui.getSearchMode(), 1);
        QCOMPARE(ui.getSceneCallMode(), 2);
        QCOMPARE(ui.getSourceMode(), 3);
        QCOMPARE(ui.getSystemFontsize(), 18);
        QCOMPARE(ui.getAppWindowMode(), 4);
        QCOMPARE(ui.getMainwindowHideMode(), 5);
        QCOMPARE(ui.getMaxWindowVideoNum(0), 8);
        QCOMPARE(ui.getMaxWindowVideoNum(1), 0);
        QCOMPARE(ui.getMaxWindowVideoNum(2), 40);
        // Index 7 falls to the general limit. No max_window_video_num row was added, so the
        // default 64 is expected although the numbered limits were loaded.
        QCOMPARE(ui.getMaxWindowVideoNum(7), 64);
        QCOMPARE(ui.getPreviewVal(0), 0);
        QCOMPARE(ui.getPreviewVal(1), 0);
        // An index beyond the named ones reads the scene value, so 5 gives the same result as 2.
        QCOMPARE(ui.getPreviewVal(5), 0);
        QCOMPARE(ui.getVlanMode(), 1);
        QCOMPARE(ui.getMcastVersion(), 1);
        QCOMPARE(ui.getDbVersion(), 4000000000u);
        QCOMPARE(ui.getStreamIp(), QStringLiteral("127.0.0.9"));
        QCOMPARE(ui.getWebUrl(), QStringLiteral("http://127.0.0.1/'x'"));
        QCOMPARE(ui.getPreviewServerIp(), QStringLiteral("127.0.0.8"));
        QCOMPARE(ui.getShowWallNodeGrid(), 1);
        QCOMPARE(ui.getLanguage(), 1);
        QCOMPARE(fullScreenText(), QStringLiteral("全螢幕"));
        QCOMPARE(ui.getSyncMode(), 1);
        QCOMPARE(ui.getSyncMethod(), 2);
        QCOMPARE(ui.getManagerIp(), QStringLiteral("127.0.0.2,127.0.0.3"));
    }

    void settersStoreThenSetMemory()
    {
        UIData ui{QLocale::c()};
        // One setter call, the getter that should show its effect, and the row it should leave.
        // expected serves for both memory and database, since getters of numbers are turned into
        // text.
        struct Case
        {
            const char *group;
            const char *key;
            std::function<void()> set;
            std::function<QString()> get;
            QString expected;
        };
        // Each value differs from the default, so a setter that does nothing is noticed. Indexes
        // out of range go to the last setting of their family: setMaxWindowVideoNum(9, 4) stores
        // max_window_video_num, read back with index 3, and setPreviewVal(-1, 0) stores
        // scene_preview_val, read back with index 2. The lambdas hold ui by reference and must not
        // outlive it.
        const std::vector<Case> cases = {
            {"sys_setting", "search_mode", [&] { ui.setSearchMode(1); }, [&] { return QString::number(ui.getSearchMode()); }, "1"},
            {"sys_setting", "scene_call_mode", [&] { ui.setSceneCallMode(2); }, [&] { return QString::number(ui.getSceneCallMode()); }, "2"},
            {"sys_setting", "source_mode", [&] { ui.setSourceMode(3); }, [&] { return QString::number(ui.getSourceMode()); }, "3"},
            {"sys_setting", "system_fontsize", [&] { ui.setSystemFontsize(20); }, [&] { return QString::number(ui.getSystemFontsize()); }, "20"},
            {"sys_setting", "show_wall_node_grid", [&] { ui.setShowWallNodeGrid(1); }, [&] { return QString::number(ui.getShowWallNodeGrid()); }, "1"},
            {"sys_setting", "vlan_mode", [&] { ui.setVlanMode(1); }, [&] { return QString::number(ui.getVlanMode()); }, "1"},
            {"sys_setting", "web_url", [&] { ui.setWebUrl("https://127.0.0.1/a"); }, [&] { return ui.getWebUrl(); }, "https://127.0.0.1/a"},
            {"config", "manager_ip", [&] { ui.setManagerIp("127.0.0.4"); }, [&] { return ui.getManagerIp(); }, "127.0.0.4"},
            {"sys_setting", "max_window_video_num_0", [&] { ui.setMaxWindowVideoNum(0, 1); }, [&] { return QString::number(ui.getMaxWindowVideoNum(0)); }, "1"},
            {"sys_setting", "max_window_video_num_1", [&] { ui.setMaxWindowVideoNum(1, 2); }, [&] { return QString::number(ui.getMaxWindowVideoNum(1)); }, "2"},
            {"sys_setting", "max_window_video_num_2", [&] { ui.setMaxWindowVideoNum(2, 3); }, [&] { return QString::number(ui.getMaxWindowVideoNum(2)); }, "3"},
            {"sys_setting", "max_window_video_num", [&] { ui.setMaxWindowVideoNum(9, 4); }, [&] { return QString::number(ui.getMaxWindowVideoNum(3)); }, "4"},
            {"sys_setting", "source_preview_val", [&] { ui.setPreviewVal(0, 0); }, [&] { return QString::number(ui.getPreviewVal(0)); }, "0"},
            {"sys_setting", "window_preview_val", [&] { ui.setPreviewVal(1, 0); }, [&] { return QString::number(ui.getPreviewVal(1)); }, "0"},
            {"sys_setting", "scene_preview_val", [&] { ui.setPreviewVal(-1, 0); }, [&] { return QString::number(ui.getPreviewVal(2)); }, "0"},
            {"config", "language", [&] { ui.setLanguage(3); }, [&] { return QString::number(ui.getLanguage()); }, "3"},
        };
        for (const Case &c : cases) {
            c.set();
            QCOMPARE(c.get(), c.expected);
            // Comparing the whole list also proves that there is exactly one row for the key.
            QCOMPARE(rows(c.group, c.key), QStringList{c.expected});
        }
        // A second store of one key updates its row.
        ui.setVlanMode(0);
        QCOMPARE(rows("sys_setting", "vlan_mode"), QStringList{"0"});
        // There are 16 cases with 16 different keys, so the table must hold 16 rows. An extra row
        // would mean that the constructor or a setter stored something else as well, or that the
        // second vlan_mode store inserted a row.
        QCOMPARE(count("SELECT COUNT(*) FROM dp_sys_config"), int(cases.size()));
        // A fresh object reads back what the setters stored.
        UIData again{QLocale::c()};
        // Index 5 falls to the general limit that index 9 stored above.
        QCOMPARE(again.getMaxWindowVideoNum(5), 4);
        QCOMPARE(again.getManagerIp(), QStringLiteral("127.0.0.4"));
        // The stored 3 wins over the C locale, which would give 2.
        QCOMPARE(again.getLanguage(), 3);
    }

    void failedStoreStillSetsMemory()
    {
        UIData ui{QLocale::c()};
        // The table is made to fail only after construction, so the object has loaded normally and
        // just the stores go wrong.
        QVERIFY(TempDb::makeTableFail(m_db->mainPath(), "dp_sys_config"));
        ui.setVlanMode(1);
        ui.setWebUrl("http://127.0.0.1/");
        QCOMPARE(ui.getVlanMode(), 1);
        QCOMPARE(ui.getWebUrl(), QStringLiteral("http://127.0.0.1/"));
        // count() gives -1 when the query returns nothing, so 0 shows that the table could still
        // be read and that neither value reached it.
        QCOMPARE(count("SELECT COUNT(*) FROM dp_sys_config"), 0);
    }

    void longTextIsCutBeforeStoring()
    {
        UIData ui{QLocale::c()};
        // The prefix has 17 characters, so the whole address is 300 ASCII characters, which is 300
        // bytes in UTF-8.
        const QString url = "http://127.0.0.1/" + QString(300 - 17, 'p');
        ui.setWebUrl(url);
        const QStringList stored = rows("sys_setting", "web_url");
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().toUtf8().size(), 255);
        QCOMPARE(stored.first(), url.left(255));
        // Memory holds the cut text as well, so the running object and one loaded later agree on
        // the value.
        QCOMPARE(ui.getWebUrl(), url.left(255));

        // The limit counts bytes, not characters: 255 / 3 = 85 whole characters fit.
        const QString ips = QString(120, QChar(0x5C4F)); // 360 bytes of 3-byte characters
        ui.setManagerIp(ips);
        QCOMPARE(rows("config", "manager_ip"), QStringList{ips.left(85)});
    }

    void setLanguageToCurrentStoresNothing()
    {
        // The language 3 comes from the locale here and not from a row. Choosing it again counts
        // as no change, so it is not written down; only a different index creates the row.
        UIData ui{QLocale("ru_RU")};
        ui.setLanguage(3);
        QCOMPARE(rows("config", "language"), QStringList());
        ui.setLanguage(2);
        QCOMPARE(rows("config", "language"), QStringList{"2"});
    }

    void dbVersion()
    {
        UIData ui{QLocale::c()};
        // With nothing to do the call still reports success, so true does not mean that a new
        // version was stored.
        QVERIFY(ui.updateDbVersion()); // no change flag: nothing
        QCOMPARE(rows("sys_setting", "db_version"), QStringList());
        QCOMPARE(ui.getDbVersion(), 0u);

        // The clock is read before and after the update, so the new version can be checked against
        // a range even if a second passes in between.
        const quint32 before = quint32(QDateTime::currentSecsSinceEpoch());
        QVERIFY(ui.setDbChanged());
        QVERIFY(ui.getDbChanged());
        QVERIFY(ui.updateDbVersion()); // no row: now
        const quint32 after = quint32(QDateTime::currentSecsSinceEpoch());
        // The update clears the flag, so each further update in this test needs its own
        // setDbChanged().
        QVERIFY(!ui.getDbChanged());
        const quint32 first = ui.getDbVersion();
        QVERIFY(first >= before && first <= after);
        QCOMPARE(rows("sys_setting", "db_version"), QStringList{QString::number(first)});

        // Updates within the same second must still give rising numbers. If the first stored T and
        // the clock still shows T, the second gives T + 1 and the third T + 2.
        ui.setDbChanged(); // the stored value is not below now: value + 1
        QVERIFY(ui.updateDbVersion());
        const quint32 second = ui.getDbVersion();
        QVERIFY(second > first);
        ui.setDbChanged();
        QVERIFY(ui.updateDbVersion());
        QVERIFY(ui.getDbVersion() > second);

        // The row is changed behind the object's back to a time 1000 seconds ahead. The result
        // future + 1 shows that the next version is worked out from the stored row, not from the
        // number in memory, and that it never goes backwards.
        const quint32 future = quint32(QDateTime::currentSecsSinceEpoch()) + 1000;
        QCOMPARE(TempDb::exec(m_db->mainPath(),
                              QString("UPDATE dp_sys_config SET value = '%1' WHERE \"key\" = 'db_version'").arg(future)),
                 0);
        ui.setDbChanged();
        ui.updateDbVersion();
        QCOMPARE(ui.getDbVersion(), future + 1);
        QCOMPARE(rows("sys_setting", "db_version"), QStringList{QString::number(future + 1)});

        // An old stored value gives way to the current time.
        QCOMPARE(TempDb::exec(m_db->mainPath(), "UPDATE dp_sys_config SET value = '1000' WHERE \"key\" = 'db_version'"), 0);
        ui.setDbChanged();
        ui.updateDbVersion();
        // The clock may have moved on since after was read, so only a lower bound is possible. The
        // upper bound shows that the value did not continue from the earlier future + 1.
        QVERIFY(ui.getDbVersion() >= after);
        QVERIFY(ui.getDbVersion() < future);
    }

    void defaultLayoutsOnFirstReload_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("fullScreen");
        QTest::newRow("zh_CN") << "zh_CN" << "全屏";
        QTest::newRow("en") << "C" << "Full screen";
    }
    void defaultLayoutsOnFirstReload()
    {
        QFETCH(QString, locale);
        QFETCH(QString, fullScreen);
        UIData ui{QLocale(locale)};
        QCOMPARE(count("SELECT COUNT(*) FROM dp_grid"), 0); // construction stores none
        // The default layouts are made by the reload, not by the constructor, and only while
        // init_grid is 0. The reload then sets init_grid to 1 in memory and in the database.
        ui.reloadSettings();
        QCOMPARE(ui.getInitGrid(), 1);
        QCOMPARE(rows("sys_setting", "init_grid"), QStringList{"1"});
        // Each grid row is joined into one text: id, name, rows x columns, standard flag, mode,
        // width x height, sort and wall type. Only the first name is translated; the other three
        // are the same in every language.
        QCOMPARE(TempDb::query(m_db->mainPath(),
                               "SELECT id || '|' || name || '|' || grid_row || 'x' || grid_col || '|' || grid_standard"
                               " || '|' || grid_mode || '|' || grid_tw || 'x' || grid_th || '|' || sort || '|' || wall_type"
                               " FROM dp_grid ORDER BY id"),
                 QStringList({"1|" + fullScreen + "|1x1|1|0|3840x2160|0|0", "2|1x2|1x2|1|0|3840x2160|0|0",
                              "3|2x2|2x2|1|0|3840x2160|0|0", "4|4x4|4x4|1|0|3840x2160|0|0"}));
        QCOMPARE(count("SELECT COUNT(*) FROM dp_grid_layout"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM dp_grid_mark"), 0);

        // Later reloads store none.
        QCOMPARE(TempDb::exec(m_db->mainPath(), "DELETE FROM dp_grid"), 0);
        ui.reloadSettings();
        QCOMPARE(count("SELECT COUNT(*) FROM dp_grid"), 0);
        UIData next{QLocale(locale)};
        next.reloadSettings();
        QCOMPARE(count("SELECT COUNT(*) FROM dp_grid"), 0);
    }

    void reloadPicksUpNewRows()
    {
        UIData ui{QLocale::c()};
        // The braces set all fields to zero, so only the type and name given here differ from the
        // empty source that is expected after the reload.
        SourceInfo picked{};
        picked.type = 1;
        std::strcpy(picked.name, "cam");
        ui.setCurrentSource(picked);
        QCOMPARE(QByteArray(ui.getCurrentSource().name), QByteArray("cam"));
        addRow("sys_setting", "stream_ip", "127.0.0.7");
        addRow("sys_setting", "mcast_version", "1");
        addRow("config", "language", "3");
        // The rows were added after construction, and the getter still shows the old value:
        // getters answer from memory until reloadSettings() reads the table.
        QCOMPARE(ui.getStreamIp(), QString());
        ui.reloadSettings();
        QCOMPARE(ui.getStreamIp(), QStringLiteral("127.0.0.7"));
        QCOMPARE(ui.getMcastVersion(), 1);
        QCOMPARE(ui.getLanguage(), 3);
        QCOMPARE(fullScreenText(), QStringLiteral("Во весь экран"));
        // A reload also drops the picked source and puts an empty one in its place.
        QCOMPARE(ui.getCurrentSource().type, 0);
        QCOMPARE(ui.getCurrentSource().name[0], '\0');
    }

    void resetDefaultsIsMemoryOnly()
    {
        const QString userConf = GlobalData::instance()->getConfIniPath();
        // The path is checked before anything is written to it, so that the test creates and later
        // looks for the file in the user folder and not the shipped conf.ini.
        QVERIFY(userConf.endsWith("/Documents/Tarvox/conf.ini"));
        QVERIFY(writeFile(userConf, "[x]\ny=1\n"));

        // These four are loaded from rows, while the others are changed through setters below, so
        // the reset is tried on values from both origins.
        addRow("sys_setting", "mcast_version", "1");
        addRow("sys_setting", "mainwindow_hide_mode", "1");
        addRow("sys_setting", "stream_ip", "127.0.0.9");
        addRow("config", "sync_method", "1");
        UIData ui{QLocale::c()};
        ui.setVlanMode(1);
        ui.setShowWallNodeGrid(1);
        ui.setSystemFontsize(30);
        ui.setMaxWindowVideoNum(1, 2);
        ui.setPreviewVal(2, 0);
        ui.setManagerIp("127.0.0.2");
        ui.setWebUrl("http://127.0.0.1/");
        ui.setLanguage(3);
        // Without the flag updateDbVersion() would store nothing, the version would be 0 already,
        // and the later check for 0 would prove nothing.
        ui.setDbChanged();
        ui.updateDbVersion();
        // The count is taken after the last store and before the reset, so a row added or removed
        // by resetDefaults() shows up.
        const int storedRows = count("SELECT COUNT(*) FROM dp_sys_config");

        SourceInfo picked{};
        picked.dev_id = 5;
        ui.setCurrentSource(picked);
        ui.resetDefaults();
        QCOMPARE(ui.getCurrentSource().dev_id, 0);
        QCOMPARE(ui.getVlanMode(), 0);
        QCOMPARE(ui.getSystemFontsize(), 12);
        QCOMPARE(ui.getMaxWindowVideoNum(1), 24);
        QCOMPARE(ui.getPreviewVal(2), 1);
        QCOMPARE(ui.getManagerIp(), QString());
        QCOMPARE(ui.getWebUrl(), QString());
        QCOMPARE(ui.getStreamIp(), QString());
        QCOMPARE(ui.getDbVersion(), 0u);
        // Not reset.
        QCOMPARE(ui.getShowWallNodeGrid(), 1);
        QCOMPARE(ui.getMcastVersion(), 1);
        QCOMPARE(ui.getMainwindowHideMode(), 1);
        QCOMPARE(ui.getSyncMethod(), 1);
        QCOMPARE(ui.getLanguage(), 3);
        // The database is untouched.
        QCOMPARE(rows("sys_setting", "vlan_mode"), QStringList{"1"});
        QCOMPARE(count("SELECT COUNT(*) FROM dp_sys_config"), storedRows);
        // The user folder's conf.ini goes; the shipped one with the password key stays.
        QVERIFY(!QFile::exists(userConf));
        QVERIFY(QFile::exists(m_env->path("Resources/assets/etc/conf.ini")));
        // A second reset must cope with the user file being absent and must not fall back to
        // deleting the shipped one.
        ui.resetDefaults(); // again, with the file already gone
        QVERIFY(QFile::exists(m_env->path("Resources/assets/etc/conf.ini")));
    }

    // Every setting, stored with a value other than its default: loaded, then
    // resetDefaults gives the default back where the setting is reset and keeps the
    // loaded value where it is not; the row stays as it was.
    void resetDefaultsPerSetting_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("afterReset");
        // Where afterReset equals stored, the setting is one that the reset leaves alone:
        // mainwindow_hide_mode, mcast_version, show_wall_node_grid, language and sync_method. This
        // local array hides the member function rows() inside this method.
        const struct
        {
            const char *group, *key, *stored, *afterReset;
        } rows[] = {
            {"sys_setting", "init_grid", "1", "0"},
            {"sys_setting", "search_mode", "1", "0"},
            {"sys_setting", "scene_call_mode", "1", "0"},
            {"sys_setting", "source_mode", "1", "0"},
            {"sys_setting", "system_fontsize", "20", "12"},
            {"sys_setting", "app_window_mode", "1", "0"},
            {"sys_setting", "mainwindow_hide_mode", "1", "1"},
            {"sys_setting", "max_window_video_num_0", "5", "16"},
            {"sys_setting", "max_window_video_num_1", "5", "24"},
            {"sys_setting", "max_window_video_num_2", "5", "32"},
            {"sys_setting", "max_window_video_num", "5", "64"},
            {"sys_setting", "source_preview_val", "0", "1"},
            {"sys_setting", "window_preview_val", "0", "1"},
            {"sys_setting", "scene_preview_val", "0", "1"},
            {"sys_setting", "vlan_mode", "1", "0"},
            {"sys_setting", "mcast_version", "1", "1"},
            {"sys_setting", "db_version", "4000000000", "0"},
            {"sys_setting", "stream_ip", "127.0.0.9", ""},
            {"sys_setting", "web_url", "http://127.0.0.1/", ""},
            {"sys_setting", "preview_server_ip", "127.0.0.8", ""},
            {"sys_setting", "show_wall_node_grid", "1", "1"},
            {"config", "language", "3", "3"},
            {"config", "sync_mode", "1", "0"},
            {"config", "sync_method", "1", "1"},
            {"config", "manager_ip", "127.0.0.2", ""},
        };
        // The key serves as the row's name, so a failure names the setting. A new setting needs a
        // line above and an entry in settingValue().
        for (const auto &r : rows)
            QTest::newRow(r.key) << r.group << r.key << r.stored << r.afterReset;
    }
    void resetDefaultsPerSetting()
    {
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, afterReset);
        addRow(group, key, stored);
        UIData ui{QLocale::c()};
        // This comes before the reset on purpose: if the row had not been loaded, a default after
        // the reset would prove nothing.
        QCOMPARE(settingValue(ui, key), stored);
        ui.resetDefaults();
        QCOMPARE(settingValue(ui, key), afterReset);
        QCOMPARE(rows(group, key), QStringList{stored});
    }

    void adminFromPasswordSetting()
    {
        // The password must be in place before the object exists, since the constructor creates
        // the account.
        setInstallSetting("/security/admin_initial_password", "123456");
        LogCapture log;
        StdoutCapture out;
        {
            // The object lives in its own block, so it is gone before the checks and anything
            // written during its destruction is captured too.
            UIData ui{QLocale::c()};
        }
        // The row holds the encrypted form. The loops below make sure that the plain password
        // appears neither in the log nor on standard output.
        QCOMPARE(adminRows(), QStringList{kAdmin123456});
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains("123456"), qPrintable(line));
        QVERIFY(!out.text().contains("123456"));
    }

    void adminWithGeneratedPassword()
    {
        setInstallSetting("/security/admin_initial_password", "");
        {
            UIData ui{QLocale::c()};
        }
        const QStringList first = adminRows();
        QCOMPARE(first.size(), 1);
        const QString pwd = first.first().section('|', 2);
        // The password is stored as 16 bytes of two hex digits and a space each: 16 x 3 = 48
        // characters, which also explains the trailing space.
        QCOMPARE(pwd.size(), 48);
        QVERIFY(pwd.endsWith(' '));

        // It is the form of six digits: find them among all 10^6.
        const QByteArray keyHex = readStringSetting(m_env->path("Resources/assets/etc/conf.ini"),
                                                    "/security/password_key").toLatin1();
        const QByteArray key = QByteArray::fromHex(keyHex);
        QCOMPARE(key.size(), 16);
        const QByteArray wanted = hexStringToByteArray(pwd);
        bool found = false;
        // Six digits and the closing zero byte.
        char digits[7] = {};
        unsigned char cipher[16];
        // A generated password cannot be known beforehand, so every candidate is encrypted and
        // compared until one matches. "%06d" keeps leading zeros, so 42 is tried as 000042. The
        // key is the one from the installed conf.ini, which this test does not change.
        for (int n = 0; n < 1000000 && !found; ++n) {
            std::snprintf(digits, sizeof digits, "%06d", n);
            encryptPassword(digits, cipher, reinterpret_cast<const unsigned char *>(key.constData()));
            found = std::memcmp(cipher, wanted.constData(), 16) == 0;
        }
        QVERIFY(found);

        // A second start leaves the account as it is.
        {
            UIData again{QLocale::c()};
        }
        // A second start that generated a new password would change the stored form, so comparing
        // the full row is enough.
        QCOMPARE(adminRows(), first);
    }

    void existingAdminLeftAlone()
    {
        // The id and the stored text are unlike anything the constructor would write, so an
        // overwritten or second account would show at once.
        QCOMPARE(TempDb::exec(m_db->mainPath(),
                              "INSERT INTO dp_user (id, name, pwd, login_cnt) VALUES (7, 'admin', 'kept', 3)"),
                 0);
        UIData ui{QLocale::c()};
        QCOMPARE(adminRows(), QStringList{"7|admin|kept"});
        QCOMPARE(ui.getCurrentUserId(), 0);
    }

    // Without a usable key or password no account is made (an account with an empty
    // password would stay so for good); the next start, with the setting mended, makes it.
    void noAdminWithoutUsableKeyOrPassword_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("warning");
        const QString keyWarning = "the setting /security/password_key in ./Resources/assets/etc/conf.ini is "
                                   "missing or is not 32 hex digits; no administrator account was created";
        // A null QString makes setInstallSetting() remove the key, while "" in the next row keeps
        // the key with an empty value. Both must lead to the same warning.
        QTest::newRow("key missing") << QString() << "123456" << keyWarning;
        QTest::newRow("key empty") << "" << "123456" << keyWarning;
        // This is the shipped key without its last digit: 31 digits, one short.
        QTest::newRow("key too short") << "5c09e7a1f4d2836b90ce1a7d3f6b2e4" << "123456" << keyWarning;
        // The length is right at 32 characters, but "zz" is not hex. QByteArray::fromHex() skips
        // such characters silently, so the digits need a check of their own.
        QTest::newRow("key not hex") << "zz09e7a1f4d2836b90ce1a7d3f6b2e48" << "123456" << keyWarning;
        // The key is usable here and the password is one byte over the limit of 16, so the warning
        // is the one about the password.
        QTest::newRow("password of 17 bytes") << kShippedKey << "12345678901234567"
                                              << "the initial administrator password is longer than 16 bytes; "
                                                 "no administrator account was created";
    }
    void noAdminWithoutUsableKeyOrPassword()
    {
        QFETCH(QString, key);
        QFETCH(QString, password);
        QFETCH(QString, warning);
        setInstallSetting("/security/password_key", key);
        setInstallSetting("/security/admin_initial_password", password);
        LogCapture log;
        StdoutCapture out;
        {
            UIData ui{QLocale::c()};
        }
        QCOMPARE(adminRows(), QStringList());
        QStringList warnings;
        for (int i = 0; i < log.lines().size(); ++i) {
            const QString line = log.lines().at(i);
            QVERIFY2(!line.contains(password), qPrintable(line));
            // This piece occurs in every non-empty key of the table, so one check covers the
            // short, the invalid and the shipped key.
            QVERIFY2(!line.contains("e7a1f4d2"), qPrintable(line)); // no key material
            // Warnings that mention YuvPath have nothing to do with the account and are left out.
            // What remains must be exactly one line.
            if (log.types().at(i) == QtWarningMsg && !line.contains("YuvPath"))
                warnings << line;
        }
        QCOMPARE(warnings, QStringList{"UIData: " + warning});
        QVERIFY(!out.text().contains(password.toUtf8()));

        // Nothing from the failed start may stand in the way: with a good key and password, the
        // next object makes the account as if it were the first.
        setInstallSetting("/security/password_key", kShippedKey);
        setInstallSetting("/security/admin_initial_password", "123456");
        {
            UIData next{QLocale::c()};
        }
        QCOMPARE(adminRows(), QStringList{kAdmin123456});
    }

    // Made before start-up knows the database path (config.ini names a language, or a
    // service reads a setting early), the object runs on defaults and creates no
    // administrator; start-up's settings step loads it again from the real database.
    void settleSettingsReloadsAnObjectMadeWithoutDatabase_data()
    {
        // -1 stands for a config.ini that names no language. It is also passed on to
        // settleSettings(), which then keeps the stored language.
        QTest::addColumn<int>("configLanguage");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("fullScreen");
        QTest::newRow("config.ini names no language: the stored one") << -1 << 3 << "Во весь экран";
        QTest::newRow("config.ini names English: it wins and is stored") << 2 << 2 << "Full screen";
    }
    void settleSettingsReloadsAnObjectMadeWithoutDatabase()
    {
        QFETCH(int, configLanguage);
        QFETCH(int, language);
        QFETCH(QString, fullScreen);
        setInstallSetting("/security/admin_initial_password", "123456");
        addRow("config", "language", "3");
        addRow("sys_setting", "max_window_video_num", "40");
        // The stored 0 differs from the 1 expected at the end, so the test shows that
        // settleSettings() sets the search mode itself and stores it.
        addRow("sys_setting", "search_mode", "0");

        // The pointer is declared outside the block because the object must outlive the time
        // without database paths.
        std::unique_ptr<UIData> ui;
        {
            DbPaths none{QString(), QString()};
            StdoutCapture out; // the reads fail on SQLite's private empty database
            // zh_CN gives language 0, which neither row of the table expects, so a language left
            // over from construction would be noticed.
            ui = std::make_unique<UIData>(QLocale("zh_CN"));
            if (configLanguage >= 0)
                ui->setLanguage(configLanguage); // as start-up does on reading config.ini
        }
        QVERIFY(ui->loadedWithoutDatabase());
        // The row says 40, but the object could not see it and runs on the default 64. The account
        // is missing for the same reason.
        QCOMPARE(ui->getMaxWindowVideoNum(3), 64);
        QCOMPARE(adminRows(), QStringList());

        // The order inside this step shows in the results: a language from config.ini wins over
        // the stored 3 even though the settings are loaded again.
        settleSettings(ui.get(), configLanguage);
        QVERIFY(!ui->loadedWithoutDatabase());
        QCOMPARE(ui->getMaxWindowVideoNum(3), 40);
        QCOMPARE(ui->getLanguage(), language);
        QCOMPARE(fullScreenText(), fullScreen);
        // One row remains in both cases. When English wins, the stored 3 is replaced by 2 and no
        // second row is added.
        QCOMPARE(rows("config", "language"), QStringList{QString::number(language)});
        QCOMPARE(ui->getSearchMode(), 1);
        QCOMPARE(rows("sys_setting", "search_mode"), QStringList{"1"});
        QCOMPARE(adminRows(), QStringList{kAdmin123456});
    }

    void settleSettingsLeavesAnObjectLoadedFromTheDatabase()
    {
        UIData ui{QLocale::c()};
        QVERIFY(!ui.loadedWithoutDatabase());
        // The row arrives after the object has loaded, so a needless second load would show as 40
        // instead of 64.
        addRow("sys_setting", "max_window_video_num", "40");
        settleSettings(&ui, -1);
        QCOMPARE(ui.getMaxWindowVideoNum(3), 64); // not read again
        // The search mode is set even when nothing is loaded again.
        QCOMPARE(ui.getSearchMode(), 1);
        QCOMPARE(rows("sys_setting", "search_mode"), QStringList{"1"});
    }

    void textCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::newRow("short") << "http://127.0.0.1/" << 17;
        QTest::newRow("255 ascii") << QString(255, 'a') << 255;
        QTest::newRow("300 ascii") << QString(300, 'a') << 255;
        // 200 characters make 400 bytes. 127 of them take 254 bytes and one more would reach 256,
        // so the cut stops a byte short of the limit.
        QTest::newRow("2-byte chars") << QString(200, QChar(0xE9)) << 254;
        QTest::newRow("3-byte chars") << QString(100, QChar(0x5C4F)) << 255;
        // The leading letter shifts the boundary: 1 + 84 x 3 = 253, and another character would
        // reach 256.
        QTest::newRow("a + 3-byte chars") << (QStringLiteral("a") + QString(100, QChar(0x5C4F))) << 253;
    }
    void textCut()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        const QByteArray cut = UIData::cutUtf8(text);
        QCOMPARE(cut.size(), bytes);
        QVERIFY(text.toUtf8().startsWith(cut));
        // A character cut in half would decode to a replacement character and come back as
        // different bytes, so an unchanged round trip proves that the cut fell between characters.
        QCOMPARE(QString::fromUtf8(cut).toUtf8(), cut); // still valid UTF-8
    }

    void numberReading_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("number");
        QTest::newRow("plain") << QByteArray("24") << 24;
        QTest::newRow("negative") << QByteArray("-3") << -3;
        QTest::newRow("letters") << QByteArray("abc") << 0;
        // The whole text must be a number. Leading digits are not taken on their own, so "12abc"
        // gives 0 and not 12.
        QTest::newRow("trailing letters") << QByteArray("12abc") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
        // Only decimal is read; a base prefix makes the text invalid and gives 0, not 16.
        QTest::newRow("hex") << QByteArray("0x10") << 0;
    }
    void numberReading()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, number);
        QCOMPARE(UIData::toIntSetting(value), number);
    }

private:
    void addRow(const QString &group, const QString &key, const QString &value)
    {
        // The three-argument arg() fills all places in one pass, so a "%1" inside a value is not
        // replaced again. KEY is an SQL keyword, hence the double quotes. A failing QCOMPARE
        // returns only from this helper: the test is marked as failed but the caller goes on.
        QCOMPARE(TempDb::exec(m_db->mainPath(),
                              QString("INSERT INTO dp_sys_config (name, \"key\", value) VALUES (%1, %2, %3)")
                                  .arg(sqlText(group), sqlText(key), sqlText(value))),
                 0);
    }
    // The stored values of (group, key), one per row.
    QStringList rows(const QString &group, const QString &key) const
    {
        // This reads the database file directly and not through UIData, so it shows what was
        // really stored. An empty list means that there is no such row.
        return TempDb::query(m_db->mainPath(),
                             QString("SELECT value FROM dp_sys_config WHERE name = %1 AND \"key\" = %2")
                                 .arg(sqlText(group), sqlText(key)));
    }
    QStringList adminRows() const
    {
        // There is no filter on the name, so an empty list means that no account of any kind
        // exists, and a comparison with one entry rules out extra accounts.
        return TempDb::query(m_db->mainPath(), "SELECT id || '|' || name || '|' || pwd FROM dp_user");
    }
    void setInstallSetting(const QString &key, const QString &value)
    {
        // QSettings writes its changes to the file at the latest when it is destroyed at the end
        // of this method, so a UIData made afterwards reads the new value. It also drops the
        // leading slash of a key, so "/security/..." ends up in the section [security].
        QSettings settings(m_env->path("Resources/assets/etc/conf.ini"), QSettings::IniFormat);
        // Null and empty are kept apart: null removes the key, an empty text stays as a key
        // without a value.
        if (value.isNull())
            settings.remove(key);
        else
            settings.setValue(key, value);
    }
    // The value in memory of one setting, as text.
    static QString settingValue(const UIData &ui, const QString &key)
    {
        // The map is built anew on each call, and its lambdas refer to ui, which is fine because
        // they are called only within this method. The group is not needed since the keys differ
        // across both groups.
        const QHash<QString, std::function<QString()>> values = {
            {"init_grid", [&] { return QString::number(ui.getInitGrid()); }},
            {"search_mode", [&] { return QString::number(ui.getSearchMode()); }},
            {"scene_call_mode", [&] { return QString::number(ui.getSceneCallMode()); }},
            {"source_mode", [&] { return QString::number(ui.getSourceMode()); }},
            {"system_fontsize", [&] { return QString::number(ui.getSystemFontsize()); }},
            {"app_window_mode", [&] { return QString::number(ui.getAppWindowMode()); }},
            {"mainwindow_hide_mode", [&] { return QString::number(ui.getMainwindowHideMode()); }},
            {"max_window_video_num_0", [&] { return QString::number(ui.getMaxWindowVideoNum(0)); }},
            {"max_window_video_num_1", [&] { return QString::number(ui.getMaxWindowVideoNum(1)); }},
            {"max_window_video_num_2", [&] { return QString::number(ui.getMaxWindowVideoNum(2)); }},
            {"max_window_video_num", [&] { return QString::number(ui.getMaxWindowVideoNum(3)); }},
            {"source_preview_val", [&] { return QString::number(ui.getPreviewVal(0)); }},
            {"window_preview_val", [&] { return QString::number(ui.getPreviewVal(1)); }},
            {"scene_preview_val", [&] { return QString::number(ui.getPreviewVal(2)); }},
            {"vlan_mode", [&] { return QString::number(ui.getVlanMode()); }},
            {"mcast_version", [&] { return QString::number(ui.getMcastVersion()); }},
            {"db_version", [&] { return QString::number(ui.getDbVersion()); }},
            {"stream_ip", [&] { return ui.getStreamIp(); }},
            {"web_url", [&] { return ui.getWebUrl(); }},
            {"preview_server_ip", [&] { return ui.getPreviewServerIp(); }},
            {"show_wall_node_grid", [&] { return QString::number(ui.getShowWallNodeGrid()); }},
            {"language", [&] { return QString::number(ui.getLanguage()); }},
            {"sync_mode", [&] { return QString::number(ui.getSyncMode()); }},
            {"sync_method", [&] { return QString::number(ui.getSyncMethod()); }},
            {"manager_ip", [&] { return ui.getManagerIp(); }},
        };
        const auto it = values.constFind(key);
        // An unknown key gives a text that matches no expected value, so a misspelled or forgotten
        // setting fails its test instead of passing as empty.
        return it == values.constEnd() ? QStringLiteral("<no such setting>") : it.value()();
    }
    int count(const QString &sql) const
    {
        const QStringList r = TempDb::query(m_db->mainPath(), sql);
        // -1 keeps "no result" apart from a real count of 0, which several tests expect.
        return r.isEmpty() ? -1 : r.first().toInt();
    }

    // Declared before m_db, so it is also destroyed after it if cleanup() has not already released
    // both.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FreshDb> m_db;
    // The locale saved by initTestCase(), not the one a test happens to have set.
    QLocale m_defaultLocale;
};

// The class is declared in a .cpp file, so the moc output with its meta-object code has to be
// included below; without it the program does not link.
QTEST_MAIN(TestUIData)
#include "tst_uidata.moc"
