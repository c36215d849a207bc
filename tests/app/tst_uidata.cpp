// The settings object: defaults, language and translations, placeholder pictures,
// model codes and the text rules of stored settings.
#include "app/uidata.h"

#include "logcapture.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

const char kNoinput[] = "Resources/data/assets/img/yuv/noinput.yuv";
const char kOffline[] = "Resources/data/assets/img/yuv/offline.yuv";

// The lookup key is the Chinese source text itself, so translate() hands it back unchanged when no
// installed translator has an entry for it. That makes this one word a probe for which translation
// is active in the whole application.
QString fullScreenText()
{
    return QCoreApplication::translate("UIData", "全屏");
}

} // namespace

// Builds a UIData per test and checks it in two ways: through its own getters, and through what
// building it changes for the whole process, namely the installed translator and the default
// QLocale. Tests that need a damaged or missing file change it before the object is built, because
// the constructor does the loading.
class TestUIData : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function and data row. Tests below delete and truncate files in this
    // folder, so each one starts with its own TestEnv, which has to be up before a UIData is
    // constructed.
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
    }
    // Also runs after a failed test; the test's local UIData is already destroyed by then, so the
    // folder outlives the object that used it.
    void cleanup() { m_env.reset(); }

    // The index follows the script rather than the language alone: 0 is simplified Chinese, 1
    // traditional, 2 English and 3 Russian. A locale with no index of its own, such as de_DE,
    // falls to 2 just as C does.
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
        // The braces matter: with parentheses this line would declare a function named ui instead
        // of building an object.
        UIData ui{QLocale(locale)};
        QCOMPARE(ui.getLanguage(), language);
    }

    // Nothing is loaded between construction and the reads, so these are the values the program
    // runs on when a setting has no stored row. The C locale pins the language to 2 whatever the
    // machine's own locale is.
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
        QCOMPARE(ui.getMaxWindowVideoNum(3), 64);
        QCOMPARE(ui.getPreviewVal(0), 1);
        QCOMPARE(ui.getPreviewVal(1), 1);
        QCOMPARE(ui.getPreviewVal(2), 1);
        QCOMPARE(ui.getVlanMode(), 0);
        QCOMPARE(ui.getMcastVersion(), 0);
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
        QCOMPARE(ui.getPreviewWidth(), 256);
        QCOMPARE(ui.getPreviewHeight(), 144);
    }

    void translationsFollowLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("fullScreen");
        QTest::addColumn<QLocale::Language>("defaultLanguage");
        QTest::newRow("en") << "C" << "Full screen" << QLocale::English;
        QTest::newRow("ru") << "ru_RU" << "Весь экран" << QLocale::Russian;
        QTest::newRow("zh_tw") << "zh_TW" << "全螢幕" << QLocale::Chinese;
    }
    void translationsFollowLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, fullScreen);
        QFETCH(QLocale::Language, defaultLanguage);
        UIData ui{QLocale(locale)};
        QVERIFY(ui.getTranslator());
        QCOMPARE(fullScreenText(), fullScreen);
        // A default-constructed QLocale is a copy of the process-wide default, so this checks that
        // number and date formatting follow the chosen language too.
        QCOMPARE(QLocale().language(), defaultLanguage);
    }

    void missingTranslationShowsSourceTexts()
    {
        // Must happen before the construction below, which is when the file is looked for.
        QVERIFY(QFile::remove(m_env->path("Resources/assets/lang/language_ru.qm")));
        UIData ui{QLocale("ru_RU")};
        QVERIFY(ui.getTranslator());
        // The translator object exists but holds no entries, so lookups fall through to the source
        // text. The locale still becomes Russian: a missing file does not undo the choice of
        // language.
        QVERIFY(ui.getTranslator()->isEmpty());
        QCOMPARE(fullScreenText(), QStringLiteral("全屏"));
        QCOMPARE(QLocale().language(), QLocale::Russian);
    }

    void setLanguageSwitchesTranslator()
    {
        UIData ui{QLocale::c()};
        // Comparing the pointer later shows that choosing the current language again does not
        // replace the translator.
        QTranslator *before = ui.getTranslator();
        ui.setLanguage(2); // the current index: nothing happens
        QCOMPARE(ui.getTranslator(), before);
        QCOMPARE(fullScreenText(), QStringLiteral("Full screen"));
        ui.setLanguage(3);
        QCOMPARE(ui.getLanguage(), 3);
        QCOMPARE(fullScreenText(), QStringLiteral("Весь экран"));
        ui.setLanguage(0);
        // The source texts are simplified Chinese, so index 0 shows them as written.
        QCOMPARE(fullScreenText(), QStringLiteral("全屏"));
        // The script is compared because the language would be Chinese for index 1 as well.
        QCOMPARE(QLocale().script(), QLocale::SimplifiedChineseScript);
    }

    void placeholderPictures()
    {
        QFile full(m_env->path(kNoinput));
        QVERIFY(full.open(QIODevice::ReadOnly));
        const QByteArray fullFrame = full.readAll();
        full.close();
        // 256 x 144 pixels at one and a half bytes each (YUV 4:2:0) are 36864 + 18432 = 55296
        // bytes, matching the default preview size checked above.
        QCOMPARE(fullFrame.size(), 55296);

        // A non-zero byte, so that the border between the file's content and the zero padding can
        // be seen.
        QByteArray shortFrame(1000, '\x5a');
        QFile shortFile(m_env->path(kNoinput));
        QVERIFY(shortFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        shortFile.write(shortFrame);
        shortFile.close();

        // Has to exist before the UIData, since the messages checked below are logged during its
        // construction.
        LogCapture log;
        UIData ui{QLocale::c()};
        QCOMPARE(ui.getNosignalYuv().size(), 55296);
        QCOMPARE(ui.getNosignalYuv().left(1000), shortFrame);
        // A short file is kept and filled up with zeros: 1000 bytes read and 54296 added, so
        // readers of the picture can count on a full frame.
        QCOMPARE(ui.getNosignalYuv().mid(1000), QByteArray(55296 - 1000, '\0'));
        QCOMPARE(ui.getOfflineYuv().size(), 55296);
        QVERIFY(ui.getOfflineYuv() != QByteArray(55296, '\0'));
        QVERIFY(!log.contains("m_nosignalYuvPath file is not exit"));
        QVERIFY(log.contains("m_offlineYuvPath file is exit ./Resources/data/assets/img/yuv/offline.yuv"));
    }

    void missingPlaceholders()
    {
        QVERIFY(QFile::remove(m_env->path(kNoinput)));
        QVERIFY(QFile::remove(m_env->path(kOffline)));
        LogCapture log;
        UIData ui{QLocale::c()};
        // Without a file the result is a whole frame of zeros, not an empty array.
        QCOMPARE(ui.getNosignalYuv(), QByteArray(55296, '\0'));
        QCOMPARE(ui.getOfflineYuv(), QByteArray(55296, '\0'));
        QCOMPARE(log.count("m_nosignalYuvPath file is not exit ./Resources/data/assets/img/yuv/noinput.yuv"), 1);
        // The two pictures log differently: noinput.yuv is reported when absent, offline.yuv when
        // present, hence silence about the latter here.
        QVERIFY(!log.contains("m_offlineYuvPath"));
    }

    void modelCodes()
    {
        UIData ui{QLocale::c()};
        const QList<int> supported = {48, 49, 50, 51, 55, 56, 53, 57};
        QCOMPARE(ui.getSupportedModels(), supported);
        // The sweep starts below zero and runs past the highest code, 57, so a range check in
        // place of the exact list would fail at 52 or 54.
        for (int code = -1; code < 70; ++code)
            QCOMPARE(ui.isSupportedModel(code), supported.contains(code));

        // Having a name does not make a model supported: 1 and 52, for example, are named here but
        // absent from the list above.
        const QList<int> named = {1, 2, 3, 4, 5, 6, 8, 9, 10, 32, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57};
        QSet<QString> names;
        for (int code : named) {
            const QString name = ui.getModelName(code);
            QVERIFY2(!name.isEmpty() && name != QStringLiteral("Unknown type"), qPrintable(QString::number(code)));
            names.insert(name);
        }
        QCOMPARE(names.size(), 19); // 52 and 53 share one name
        QCOMPARE(ui.getModelName(52), ui.getModelName(53));
        // Mostly the direct neighbours of the named codes, where an off-by-one would show.
        for (int code : {0, 7, 11, 31, 33, 47, 58, 255})
            QCOMPARE(ui.getModelName(code), QStringLiteral("Unknown type"));
    }

    // The limit is 255 bytes and the cut falls between characters. 2-byte characters stop at 127 x
    // 2 = 254, 3-byte ones fill 85 x 3 = 255, and a leading "a" leaves room for 84 of them: 1 +
    // 252 = 253.
    void textCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::newRow("short") << "http://127.0.0.1/" << 17;
        QTest::newRow("255 ascii") << QString(255, 'a') << 255;
        QTest::newRow("300 ascii") << QString(300, 'a') << 255;
        QTest::newRow("2-byte chars") << QString(200, QChar(0xE9)) << 254;
        QTest::newRow("3-byte chars") << QString(100, QChar(0x5C4F)) << 255;
        QTest::newRow("a + 3-byte chars") << (QStringLiteral("a") + QString(100, QChar(0x5C4F))) << 253;
    }
    void textCut()
    {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        const QByteArray cut = UIData::cutUtf8(text);
        QCOMPARE(cut.size(), bytes);
        QVERIFY(text.toUtf8().startsWith(cut));
        // A character cut in half would decode to U+FFFD, which encodes to other bytes than the
        // ones cut.
        QCOMPARE(QString::fromUtf8(cut).toUtf8(), cut); // still valid UTF-8
    }

    // The whole value must be a decimal number; a leading part is not used, so "12abc" gives 0 and
    // not 12. A result of 0 therefore does not tell a stored zero from unreadable text.
    void numberReading_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("number");
        QTest::newRow("plain") << QByteArray("24") << 24;
        QTest::newRow("negative") << QByteArray("-3") << -3;
        QTest::newRow("letters") << QByteArray("abc") << 0;
        QTest::newRow("trailing letters") << QByteArray("12abc") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("hex") << QByteArray("0x10") << 0;
    }
    void numberReading()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, number);
        QCOMPARE(UIData::toIntSetting(value), number);
    }

private:
    // Null between cleanup() and the next init().
    std::unique_ptr<TestEnv> m_env;
};

QTEST_MAIN(TestUIData)
#include "tst_uidata.moc"
