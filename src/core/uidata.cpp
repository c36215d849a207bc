/*
 * Keeps the program's settings in memory, reads them from two groups of the database's
 * configuration table and writes changes back through its setters. Defaults are set first and the
 * rows found are laid over them, so a setting without a row keeps its default. While the database
 * path is empty the access functions do nothing; once it is known, loadFromDatabase has to run to
 * create the administrator and read the real rows. The class also installs the translators for the
 * current language and holds two raw pictures.
 */
#include "core/uidata.h"

#include "base/crypto.h"
#include "core/globaldata.h"
#include "base/helpers.h"
#include "db/dbconnection.h"
#include "db/gridtable.h"
#include "db/sysconfigtable.h"
#include "db/usertable.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>

namespace {

// One 256 by 144 picture with 4:2:0 chroma: 36864 luma bytes and half as many again for the two
// chroma planes, 55296 in all.
constexpr int kYuvBytes = 256 * 144 * 3 / 2;

const char kSysGroup[] = "sys_setting";
const char kConfigGroup[] = "config";

const char kNoinputYuvPath[] = "./Resources/data/assets/img/yuv/noinput.yuv";
const char kOfflineYuvPath[] = "./Resources/data/assets/img/yuv/offline.yuv";

// The language index is 0 for simplified Chinese, 1 for traditional Chinese and 3 for Russian; 2
// and every other value, an odd stored one included, mean English. The paths are relative, so the
// files are found only when the working directory is the one that holds Resources.
QString translationFile(int language)
{
    switch (language) {
    case 0:
        return QStringLiteral("./Resources/assets/lang/language_cn.qm");
    case 1:
        return QStringLiteral("./Resources/assets/lang/language_zh_tw.qm");
    case 3:
        return QStringLiteral("./Resources/assets/lang/language_ru.qm");
    default:
        return QStringLiteral("./Resources/assets/lang/language_en.qm");
    }
}

// Qt's own texts (standard buttons, file dialogs) in the language, from the Qt
// translations the system installs; English needs none.
QString qtTranslationFile(int language)
{
    const QString dir = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    switch (language) {
    case 0:
        return dir + QStringLiteral("/qtbase_zh_CN.qm");
    case 1:
        return dir + QStringLiteral("/qtbase_zh_TW.qm");
    case 3:
        return dir + QStringLiteral("/qtbase_ru.qm");
    default:
        return QString();
    }
}

// Uses the same indexes as the two file functions above and languageForLocale. They must change
// together, or dates and numbers would follow another language than the texts.
QLocale localeForLanguage(int language)
{
    switch (language) {
    case 0:
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    case 1:
        return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
    case 3:
        return QLocale(QLocale::Russian);
    default:
        return QLocale(QLocale::English);
    }
}

// Reads up to the buffer's size; a shorter file leaves the rest as it was (zero).
void readPicture(QFile &file, QByteArray &buffer)
{
    qint64 done = 0;
    // A read may return fewer bytes than asked for, so it is repeated from where the last one
    // stopped. Zero at the end of the file or -1 on an error ends the loop and keeps what has
    // arrived.
    while (done < buffer.size()) {
        const qint64 n = file.read(buffer.data() + done, buffer.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
}

} // namespace

// Created on the first call, without a parent that would delete it. The object belongs to the
// thread that makes that call.
UIData *UIData::instance()
{
    static UIData *self = new UIData(QLocale::system());
    return self;
}

UIData::UIData(const QLocale &systemLocale, QObject *parent)
    : QObject(parent)
{
    // Must come before the loaders, which change only the fields that have a row.
    setDefaultValues(true);
    m_nosignalYuv = QByteArray(kYuvBytes, '\0');
    m_offlineYuv = QByteArray(kYuvBytes, '\0');
    m_supportedModels = {48, 49, 50, 51, 55, 56, 53, 57};
    m_currentSource = SourceInfo{};

    // The system's language is a first guess; loadLanguage replaces it when a row is stored.
    m_language = languageForLocale(systemLocale);
    m_currentUserId = -1;
    // Made before start-up knows the database path, this part reads nothing real and
    // creates no administrator: start-up runs it again.
    m_loadedWithoutDatabase = !databasePathKnown();
    ensureAdmin();
    // Every wall, matrix, place and source is granted to the administrator (id 0);
    // the readers that filter by the current user list those grants.
    m_currentUserId = 0;

    // The language has to be known before loadTranslations chooses its files.
    loadLanguage();
    loadSysSettings();
    loadConfigSettings();
    loadTranslations();
    loadYuvPictures();
}

UIData::~UIData()
{
    removeTranslator();
}

int UIData::languageForLocale(const QLocale &locale)
{
    // The script decides between the two Chinese texts, not the country. So zh_TW gives 1, zh_CN
    // gives 0, a Russian locale 3, and any other, French for example, 2.
    if (locale.language() == QLocale::Chinese)
        return locale.script() == QLocale::TraditionalChineseScript ? 1 : 0;
    return locale.language() == QLocale::Russian ? 3 : 2;
}

// Reads the row from the named file, so it does not depend on the global database path. The result
// is -1 when the row cannot be read, is not a number or lies outside 0 to 3: "2" gives 2, "7"
// gives -1.
int UIData::storedLanguageIn(const QString &dbPath)
{
    SysConfigInfo row{};
    if (SQLiteDB::SysConfigTable::getOneFromFile(dbPath, kConfigGroup, "language", row) != 0)
        return -1;
    bool ok = false;
    const int language = QByteArray(row.value, int(qstrnlen(row.value, sizeof row.value))).trimmed().toInt(&ok);
    return ok && language >= 0 && language <= 3 ? language : -1;
}

QString UIData::translationFileOf(int language)
{
    return translationFile(language);
}

QString UIData::qtTranslationFileOf(int language)
{
    return qtTranslationFile(language);
}

// With withKept false the second group of fields, among them the change flags and the preview
// size, keeps its present values. The language is not touched in either case.
void UIData::setDefaultValues(bool withKept)
{
    m_initGrid = 0;
    m_searchMode = 0;
    m_sceneCallMode = 0;
    m_sourceMode = 0;
    m_systemFontsize = 12;
    m_appWindowMode = 0;
    m_maxWindowVideoNum0 = 16;
    m_maxWindowVideoNum1 = 24;
    m_maxWindowVideoNum2 = 32;
    m_maxWindowVideoNum = 64;
    m_sourcePreviewVal = 1;
    m_windowPreviewVal = 1;
    m_scenePreviewVal = 1;
    m_vlanMode = 0;
    m_dbVersion = 0;
    {
        QMutexLocker lock(&m_streamIpMutex);
        m_streamIp.clear();
    }
    m_webUrl.clear();
    m_previewServerIp.clear();
    m_syncMode = 0;
    m_managerIp.clear();
    if (!withKept)
        return;
    m_mainwindowHideMode = 0;
    m_mcastVersion = 0;
    m_showWallNodeGrid = 0;
    m_syncMethod = 0;
    m_wallsChanged = false;
    m_sourcesChanged = false;
    m_dbChanged = false;
    m_dialogBgColor = QStringLiteral("#F5F5F5");
    m_previewWidth = 256;
    m_previewHeight = 144;
}

// Text that is not a decimal number, or does not fit an int, gives 0 and not the field's default:
// " 12 " reads as 12, "abc" and an empty value as 0.
int UIData::toIntSetting(const QByteArray &value)
{
    return value.trimmed().toInt(nullptr, 10);
}

QByteArray UIData::cutUtf8(const QString &text, int maxBytes)
{
    return fitUtf8(text.toUtf8(), maxBytes);
}

// The copy is made under the lock that applySysSetting and setDefaultValues hold while they
// replace the text.
QString UIData::getStreamIp() const
{
    QMutexLocker lock(&m_streamIpMutex);
    return m_streamIp;
}

// Types 0 to 2 have limits of their own and any other type gets the general one; with the
// defaults, type 1 gives 24 and type 5 gives 64. setMaxWindowVideoNum maps types the same way, so
// the two switches must stay in step.
int UIData::getMaxWindowVideoNum(int type) const
{
    switch (type) {
    case 0:
        return m_maxWindowVideoNum0;
    case 1:
        return m_maxWindowVideoNum1;
    case 2:
        return m_maxWindowVideoNum2;
    default:
        return m_maxWindowVideoNum;
    }
}

// 0 is the source preview, 1 the window preview, and any other number the scene preview, as in
// setPreviewVal.
int UIData::getPreviewVal(int which) const
{
    switch (which) {
    case 0:
        return m_sourcePreviewVal;
    case 1:
        return m_windowPreviewVal;
    default:
        return m_scenePreviewVal;
    }
}

void UIData::storeIntSetting(const char *group, const char *key, int value)
{
    storeSetting(group, key, QByteArray::number(value));
}

// Like the other simple setters, this writes the row first and then the field. Before the database
// path is known only the field changes, and a row found later by loadFromDatabase replaces it.
void UIData::setSearchMode(int mode)
{
    storeIntSetting(kSysGroup, "search_mode", mode);
    m_searchMode = mode;
}

void UIData::setSceneCallMode(int mode)
{
    storeIntSetting(kSysGroup, "scene_call_mode", mode);
    m_sceneCallMode = mode;
}

void UIData::setSourceMode(int mode)
{
    storeIntSetting(kSysGroup, "source_mode", mode);
    m_sourceMode = mode;
}

void UIData::setSystemFontsize(int size)
{
    storeIntSetting(kSysGroup, "system_fontsize", size);
    m_systemFontsize = size;
}

void UIData::setShowWallNodeGrid(int show)
{
    storeIntSetting(kSysGroup, "show_wall_node_grid", show);
    m_showWallNodeGrid = show;
}

void UIData::setVlanMode(int mode)
{
    storeIntSetting(kSysGroup, "vlan_mode", mode);
    m_vlanMode = mode;
}

void UIData::setWebUrl(const QString &url)
{
    // Memory takes its text back from the bytes handed to the store, not from the argument, so
    // both sides work from the same cut form. setManagerIp does likewise.
    const QByteArray stored = cutUtf8(url);
    storeSetting(kSysGroup, "web_url", stored);
    m_webUrl = QString::fromUtf8(stored);
}

void UIData::setManagerIp(const QString &ips)
{
    const QByteArray stored = cutUtf8(ips);
    storeSetting(kConfigGroup, "manager_ip", stored);
    m_managerIp = QString::fromUtf8(stored);
}

void UIData::setMaxWindowVideoNum(int type, int value)
{
    switch (type) {
    case 0:
        storeIntSetting(kSysGroup, "max_window_video_num_0", value);
        m_maxWindowVideoNum0 = value;
        break;
    case 1:
        storeIntSetting(kSysGroup, "max_window_video_num_1", value);
        m_maxWindowVideoNum1 = value;
        break;
    case 2:
        storeIntSetting(kSysGroup, "max_window_video_num_2", value);
        m_maxWindowVideoNum2 = value;
        break;
    default:
        storeIntSetting(kSysGroup, "max_window_video_num", value);
        m_maxWindowVideoNum = value;
        break;
    }
}

void UIData::setPreviewVal(int which, int value)
{
    switch (which) {
    case 0:
        storeIntSetting(kSysGroup, "source_preview_val", value);
        m_sourcePreviewVal = value;
        break;
    case 1:
        storeIntSetting(kSysGroup, "window_preview_val", value);
        m_windowPreviewVal = value;
        break;
    default:
        storeIntSetting(kSysGroup, "scene_preview_val", value);
        m_scenePreviewVal = value;
        break;
    }
}

void UIData::setLanguage(int language)
{
    if (language == m_language)
        return;
    storeIntSetting(kConfigGroup, "language", language);
    m_language = language;
    // Has to follow the assignment, because the files are chosen by m_language.
    loadTranslations();
}

// Only raises a flag. updateDbVersion works out and stores the new version, so many changes before
// it runs cost a single step.
bool UIData::setDbChanged()
{
    m_dbChanged = true;
    return true;
}

// Separate from the name table in getModelName: 52 and 54, for example, have a name there but are
// not in this list.
bool UIData::isSupportedModel(int model) const
{
    return m_supportedModels.contains(model);
}

QString UIData::getModelName(int model) const
{
    // Display names of the device models this installation knows; 52 and 53 are one
    // product in two hardware revisions.
    static const QHash<int, const char *> names = {
        {1, "VX-E101"},  {2, "VX-D101"},  {3, "VX-E102"},  {4, "VX-D102"},
        {5, "VX-E201"},  {6, "VX-D201"},  {8, "VX-E301"},  {9, "VX-D301"},
        {10, "VX-K100"}, {32, "VX-C100"}, {48, "VX-E400"}, {49, "VX-D400"},
        {50, "VX-E410"}, {51, "VX-D410"}, {52, "VX-M500"}, {53, "VX-M500"},
        {54, "VX-E420"}, {55, "VX-D420"}, {56, "VX-E430"}, {57, "VX-D430"},
    };
    const auto it = names.constFind(model);
    // A number without an entry, such as 7, gets a placeholder text in the current language; the
    // names in the table are not translated.
    if (it == names.constEnd())
        return tr("unknow-type");
    return QString::fromLatin1(it.value());
}

// The two translators are handled apart, since English has none for Qt's own texts. Both pointers
// are reset, so a second call does nothing.
void UIData::removeTranslator()
{
    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator);
        delete m_qtTranslator;
        m_qtTranslator = nullptr;
    }
    if (!m_translator)
        return;
    QCoreApplication::removeTranslator(m_translator);
    delete m_translator;
    m_translator = nullptr;
}

void UIData::loadTranslations()
{
    // The old translators must go before the pointers are overwritten, or they would stay
    // installed with nothing left to remove them by.
    removeTranslator();
    // Installed first, so the program's own file, installed after it, is asked first.
    const QString qtFile = qtTranslationFile(m_language);
    if (!qtFile.isEmpty()) {
        m_qtTranslator = new QTranslator;
        if (!m_qtTranslator->load(qtFile))
            qWarning().noquote() << "UIData: no Qt translations in" << qtFile;
        QCoreApplication::installTranslator(m_qtTranslator);
    }
    m_translator = new QTranslator;
    // A file that fails to load leaves an empty translator: the source texts show.
    m_translator->load(translationFile(m_language));
    QCoreApplication::installTranslator(m_translator);
    // Applies to QLocale objects default-constructed from here on; those made earlier keep their
    // language.
    QLocale::setDefault(localeForLanguage(m_language));
}

void UIData::loadYuvPictures()
{
    // Cleared first because readPicture leaves the rest of the buffer alone when a file is short;
    // on a repeated load the end of the former picture would remain there.
    m_nosignalYuv.fill('\0');
    m_offlineYuv.fill('\0');
    QFile noinput(QString::fromLatin1(kNoinputYuvPath));
    if (noinput.open(QIODevice::ReadOnly))
        readPicture(noinput, m_nosignalYuv);
    else
        qWarning().noquote().nospace() << "the no-input picture cannot be read, windows without a signal show black: "
                                       << noinput.fileName() << ": " << noinput.errorString();
    QFile offline(QString::fromLatin1(kOfflineYuvPath));
    if (offline.open(QIODevice::ReadOnly)) {
        qDebug().noquote().nospace() << "the off-line picture is read from " << offline.fileName();
        readPicture(offline, m_offlineYuv);
    }
}

// Keys must match exactly, case included, and an unknown key is ignored. A new setting needs its
// branch here, its default in setDefaultValues and, if it can be changed, a setter that writes the
// same key.
void UIData::applySysSetting(const QByteArray &key, const QByteArray &value)
{
    if (key == "init_grid")
        m_initGrid = toIntSetting(value);
    else if (key == "search_mode")
        m_searchMode = toIntSetting(value);
    else if (key == "scene_call_mode")
        m_sceneCallMode = toIntSetting(value);
    else if (key == "source_mode")
        m_sourceMode = toIntSetting(value);
    else if (key == "system_fontsize")
        m_systemFontsize = toIntSetting(value);
    else if (key == "app_window_mode")
        m_appWindowMode = toIntSetting(value);
    else if (key == "mainwindow_hide_mode")
        m_mainwindowHideMode = toIntSetting(value);
    else if (key == "max_window_video_num_0")
        m_maxWindowVideoNum0 = toIntSetting(value);
    else if (key == "max_window_video_num_1")
        m_maxWindowVideoNum1 = toIntSetting(value);
    else if (key == "max_window_video_num_2")
        m_maxWindowVideoNum2 = toIntSetting(value);
    else if (key == "max_window_video_num")
        m_maxWindowVideoNum = toIntSetting(value);
    else if (key == "source_preview_val")
        m_sourcePreviewVal = toIntSetting(value);
    else if (key == "window_preview_val")
        m_windowPreviewVal = toIntSetting(value);
    else if (key == "scene_preview_val")
        m_scenePreviewVal = toIntSetting(value);
    else if (key == "vlan_mode")
        m_vlanMode = toIntSetting(value);
    else if (key == "mcast_version")
        m_mcastVersion = toIntSetting(value);
    else if (key == "db_version")
        m_dbVersion = toUIntSetting(value);
    else if (key == "stream_ip") {
        QMutexLocker lock(&m_streamIpMutex);
        m_streamIp = QString::fromUtf8(value);
    } else if (key == "web_url")
        m_webUrl = QString::fromUtf8(value);
    else if (key == "preview_server_ip")
        m_previewServerIp = QString::fromUtf8(value);
    else if (key == "show_wall_node_grid")
        m_showWallNodeGrid = toIntSetting(value);
}

// The language key of the same group is passed over here; loadLanguage reads it, so this step
// cannot change the language.
void UIData::applyConfigSetting(const QByteArray &key, const QByteArray &value)
{
    if (key == "sync_mode")
        m_syncMode = toIntSetting(value);
    else if (key == "sync_method")
        m_syncMethod = toIntSetting(value);
    else if (key == "manager_ip")
        m_managerIp = QString::fromUtf8(value);
}

// The database version is a Unix time or a little above one, and needs the full unsigned range:
// 3000000000 is read whole here, while toIntSetting would give 0.
quint32 UIData::toUIntSetting(const QByteArray &value)
{
    return value.trimmed().toUInt(nullptr, 10);
}

void UIData::loadLanguage()
{
    // Without a row the present language stays. The translators are not touched, so the caller has
    // to run loadTranslations when the index has changed.
    for (const auto &row : readGroup(kConfigGroup)) {
        if (row.first == "language")
            m_language = toIntSetting(row.second);
    }
}

void UIData::loadSysSettings()
{
    for (const auto &row : readGroup(kSysGroup))
        applySysSetting(row.first, row.second);
}

void UIData::loadConfigSettings()
{
    for (const auto &row : readGroup(kConfigGroup))
        applyConfigSetting(row.first, row.second);
}

// The readers and writers of settings, storeGridLayout and ensureAdmin ask this before they open a
// table.
bool UIData::databasePathKnown()
{
    return g_dbFilePath[0] != '\0';
}

// Repeats the loading done at construction, now with the real database. A configLanguage of 0 or
// more overrides the stored language; a negative one leaves it in force. Say the system gave 1 and
// the row says 2: configLanguage 0 goes through setLanguage, 2 writes the row and reloads the
// translations, and -1 only reloads them.
void UIData::loadFromDatabase(int configLanguage)
{
    m_loadedWithoutDatabase = !databasePathKnown();
    // Taken before loadLanguage can change the index, as it names the language whose translators
    // are installed now.
    const int translated = m_language;
    ensureAdmin();
    loadLanguage();
    loadSysSettings();
    loadConfigSettings();
    if (configLanguage >= 0 && configLanguage != m_language) {
        setLanguage(configLanguage); // stores it and installs its translations
        return;
    }
    // setLanguage stores nothing for the index in use, and the earlier store went to
    // no real database.
    if (configLanguage >= 0)
        storeIntSetting(kConfigGroup, "language", configLanguage);
    // A stored language other than the one the translations were installed for.
    if (m_language != translated)
        loadTranslations();
}

// Gives the database a version higher than the stored one, even when the clock was set back or two
// updates fall in the same second. With 1000 stored, a clock at 1200 gives 1200, while one at 990
// or 1000 gives 1001.
bool UIData::updateDbVersion()
{
    if (!m_dbChanged)
        return true;
    const quint32 now = currentUnixTime();
    quint32 version = now;
    QByteArray stored;
    // The comparison uses the row as it stands now; m_dbVersion only dates from the last load or
    // update.
    if (readSetting(kSysGroup, "db_version", stored)) {
        const quint32 previous = toUIntSetting(stored);
        if (previous >= now)
            version = previous + 1;
    }
    storeSetting(kSysGroup, "db_version", QByteArray::number(version));
    m_dbVersion = version;
    // Lowered only after the store, so the next call returns early until setDbChanged is called
    // again.
    m_dbChanged = false;
    return true;
}

// Lays the rows over the present fields without going back to the defaults first, so a setting
// whose row has disappeared keeps its value unless resetDefaults ran before.
void UIData::reloadSettings()
{
    clearCurrentSource();
    loadLanguage();
    loadSysSettings();
    loadConfigSettings();
    loadTranslations();
    // Comes last because it needs init_grid from loadSysSettings and, for the name of the first
    // layout, the new translations.
    initDefaultLayouts();
}

// Works on memory and the ini file; the rows in the database stay as they are until something
// stores over them.
void UIData::resetDefaults()
{
    setDefaultValues(false);
    clearCurrentSource();
    removeFileIfExists(GlobalData::instance()->getConfIniPath());
}

void UIData::initDefaultLayouts()
{
    // A value other than 0 marks the layouts as made. It is stored as 1 below, so a later load
    // brings it back and they are not written again.
    if (m_initGrid != 0)
        return;
    struct Layout
    {
        int id;
        QString name;
        int row;
        int col;
    };
    const Layout layouts[] = {
        {1, tr("全屏"), 1, 1},
        {2, QStringLiteral("1x2"), 1, 2},
        {3, QStringLiteral("2x2"), 2, 2},
        {4, QStringLiteral("4x4"), 4, 4},
    };
    for (const Layout &l : layouts)
        storeGridLayout(l.id, l.name, l.row, l.col); // a failure does not stop the others
    m_initGrid = 1;
    storeSetting(kSysGroup, "init_grid", "1");
}

// ---- database access ----
// Until start-up has checked the database files there is no database to reach: these touch
// none, as an empty path would open a private temporary database without the tables, where
// every statement fails and is reported. Start-up loads and stores again once the path is
// known (loadFromDatabase).

QList<QPair<QByteArray, QByteArray>> UIData::readGroup(const char *group)
{
    if (!databasePathKnown())
        return {};
    std::vector<SysConfigInfo> rows;
    SQLiteDB::SysConfigTable().getList(group, rows);
    QList<QPair<QByteArray, QByteArray>> out;
    // The key and value are fixed-size arrays. The length stops at the first zero byte or at the
    // array's end, so text that fills its array without a terminator is read whole and not beyond.
    for (const SysConfigInfo &row : rows)
        out.append({QByteArray(row.key, int(qstrnlen(row.key, sizeof row.key))),
                    QByteArray(row.value, int(qstrnlen(row.value, sizeof row.value)))});
    return out;
}

// The output is assigned only on success; on false the caller's value is unchanged.
bool UIData::readSetting(const char *group, const char *key, QByteArray &value)
{
    if (!databasePathKnown())
        return false;
    SysConfigInfo row{};
    if (SQLiteDB::SysConfigTable().getOne(group, key, row) != 0)
        return false;
    value = QByteArray(row.value, int(qstrnlen(row.value, sizeof row.value)));
    return true;
}

void UIData::storeSetting(const char *group, const char *key, const QByteArray &value)
{
    if (!databasePathKnown())
        return;
    SysConfigInfo row{};
    copyCString(row.name, sizeof row.name, group);
    copyCString(row.key, sizeof row.key, key);
    // Passed as a plain C string, so a value counts only up to its first zero byte.
    copyCString(row.value, sizeof row.value, value.constData());
    // A failed store is reported by the table class; memory takes the value anyway.
    SQLiteDB::SysConfigTable().insertOne(row);
}

void UIData::storeGridLayout(int id, const QString &name, int row, int col)
{
    if (!databasePathKnown())
        return;
    // Zeroes the whole struct, so a field that is not set below goes to the table as 0.
    GridSettingData grid{};
    grid.id = id;
    const QByteArray utf8 = name.toUtf8();
    copyCString(grid.name, sizeof grid.name, utf8.constData());
    grid.standard = 1;
    grid.mode = 0;
    grid.row = row;
    grid.col = col;
    grid.tw = 3840;
    grid.th = 2160;
    grid.sort = 0;
    grid.walltype = 0;
    SQLiteDB::GridTable().insertOne(grid, {}, {});
}

namespace {

// The installation's initial administrator password, or six digits from the system's
// secure random source when the installation leaves it empty.
QByteArray initialAdminPassword()
{
    QByteArray password =
        readStringSetting(passwordKeySettingsPath(), QStringLiteral("/security/admin_initial_password")).toUtf8();
    if (password.isEmpty()) {
        QRandomGenerator *random = QRandomGenerator::system();
        // Each draw is 0 to 9 and becomes a character, 7 giving '7'. The digits are kept as text,
        // so leading zeros count and the length is always six.
        for (int i = 0; i < 6; ++i)
            password.append(char('0' + random->bounded(10)));
    }
    return password;
}

} // namespace

// The checks run from the database to the existing account to the key, and the password is fetched
// or drawn only after all three. When an administrator exists, the call changes nothing and can be
// repeated.
void UIData::ensureAdmin()
{
    // No database yet (see above); start-up comes back here once the path is known.
    if (!databasePathKnown())
        return;
    SQLiteDB::UserTable users;
    if (users.checkAdminExist() == 0)
        return;
    // An account without its enciphered password would stay so for good: without a
    // usable key or password none is created, and the next start tries again.
    if (!hasPasswordKey()) {
        qWarning("UIData: the setting /security/password_key in %s is missing or is not 32 hex digits; "
                 "no administrator account was created",
                 qPrintable(passwordKeySettingsPath()));
        return;
    }
    // Only the enciphered form is stored; the password itself is never logged or shown.
    QByteArray password = initialAdminPassword();
    unsigned char cipher[16] = {};
    // The length is tested first because encryptPassword receives only a pointer. A password of 17
    // bytes is refused, not shortened to one the operator did not choose.
    const bool enciphered = password.size() <= 16 && encryptPassword(password.constData(), cipher);
    // Runs before the result is looked at, so this copy of the password is overwritten on the
    // failing path too.
    password.fill('\0');
    if (!enciphered) {
        qWarning("UIData: the initial administrator password is longer than 16 bytes; no administrator "
                 "account was created");
        return;
    }
    UserInfo admin{};
    // The same id that the constructor sets as the current user.
    admin.id = 0;
    copyCString(admin.name, sizeof admin.name, "admin");
    // The 16 bytes become 32 hex digits, so the pwd array needs room for 33 characters with the
    // terminator.
    const QByteArray text = bytesToHexString(QByteArray(reinterpret_cast<const char *>(cipher), 16)).toLatin1();
    std::memset(cipher, 0, sizeof cipher);
    copyCString(admin.pwd, sizeof admin.pwd, text.constData());
    users.insertAdmin(&admin);
}

// Leaves an empty source, so nothing of the last choice outlives a reload or a reset.
void UIData::clearCurrentSource()
{
    m_currentSource = SourceInfo{};
}

