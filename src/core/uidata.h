#pragma once

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>

#include "db/sourceinfo.h"

#include <atomic>

class QTranslator;

// The process-wide settings and UI state: every setting of the settings table with its
// default, one storing setter per user-changeable setting, the language with its
// installed translator, the device model codes, the database version counter and the
// two placeholder pictures of the live previews. Belongs to the GUI thread; the few
// values that worker threads read (vlan_mode, mcast_version, db_version, stream_ip, and
// the preview thinning limits the decode threads read) are atomics or guarded by a lock.
class UIData : public QObject
{
    Q_OBJECT
public:
    static UIData *instance();

    // The locale decides the language when no language row is stored. The singleton
    // takes the system's; tests build their own objects with a chosen one.
    explicit UIData(const QLocale &systemLocale, QObject *parent = nullptr);
    ~UIData() override;

    // Language index of a locale: Chinese with Traditional script 1, other Chinese 0,
    // Russian 3, anything else English 2.
    static int languageForLocale(const QLocale &locale);
    // The language index stored in the database file at dbPath, read without the live
    // connection (read-only, beside another process that holds the file): 0 to 3, or -1
    // when none is stored or the file does not read.
    static int storedLanguageIn(const QString &dbPath);
    // The program's translation file of a language, and Qt's own (empty for English).
    static QString translationFileOf(int language);
    static QString qtTranslationFileOf(int language);

    // Settings that store: each writes its row first, then sets memory whatever the
    // store returned.
    int getSearchMode() const { return m_searchMode; }
    void setSearchMode(int mode);
    int getSceneCallMode() const { return m_sceneCallMode; }
    void setSceneCallMode(int mode);
    int getSourceMode() const { return m_sourceMode; }
    void setSourceMode(int mode);
    int getSystemFontsize() const { return m_systemFontsize; }
    void setSystemFontsize(int size);
    int getShowWallNodeGrid() const { return m_showWallNodeGrid; }
    void setShowWallNodeGrid(int show);
    int getVlanMode() const { return m_vlanMode.load(); }
    void setVlanMode(int mode);
    QString getWebUrl() const { return m_webUrl; }
    void setWebUrl(const QString &url);
    QString getManagerIp() const { return m_managerIp; }
    void setManagerIp(const QString &ips);
    // type 0, 1, 2 or any other (the overall limit).
    int getMaxWindowVideoNum(int type) const;
    void setMaxWindowVideoNum(int type, int value);
    // which 0 source lists, 1 windows, any other scene previews.
    int getPreviewVal(int which) const;
    void setPreviewVal(int which, int value);
    int getLanguage() const { return m_language; }
    void setLanguage(int language);

    // Settings that are only loaded here (the settings pages write their rows).
    int getInitGrid() const { return m_initGrid; }
    int getAppWindowMode() const { return m_appWindowMode; }
    int getMainwindowHideMode() const { return m_mainwindowHideMode; }
    int getMcastVersion() const { return m_mcastVersion.load(); }
    quint32 getDbVersion() const { return m_dbVersion.load(); }
    QString getStreamIp() const;
    QString getPreviewServerIp() const { return m_previewServerIp; }
    int getSyncMode() const { return m_syncMode; }
    int getSyncMethod() const { return m_syncMethod; }

    // UI state.
    // The source picked last in a source list; read when a drag starts or ends.
    SourceInfo getCurrentSource() const { return m_currentSource; }
    void setCurrentSource(const SourceInfo &source) { m_currentSource = source; }
    int getCurrentUserId() const { return m_currentUserId; }
    bool getWallsChanged() const { return m_wallsChanged; }
    void setWallsChanged(bool changed)
    {
        m_wallsChanged = changed;
        m_wallsChanges += changed ? 1 : 0;
    }
    bool getSourcesChanged() const { return m_sourcesChanged; }
    void setSourcesChanged(bool changed)
    {
        m_sourcesChanged = changed;
        m_sourcesChanges += changed ? 1 : 0;
    }
    // How often each flag was set since start. The page manager clears the flags when a
    // settings window closes; a view that outlives that window compares these with what
    // it saw at its last load to learn of changes made in an earlier opening.
    quint64 wallsChangeCount() const { return m_wallsChanges; }
    quint64 sourcesChangeCount() const { return m_sourcesChanges; }
    bool getDbChanged() const { return m_dbChanged; }
    bool setDbChanged();
    QString getDialogBgColor() const { return m_dialogBgColor; }
    QTranslator *getTranslator() const { return m_translator; }
    // Qt's own texts in the language; null for English.
    QTranslator *getQtTranslator() const { return m_qtTranslator; }

    // Device models.
    QList<int> getSupportedModels() const { return m_supportedModels; }
    bool isSupportedModel(int model) const;
    QString getModelName(int model) const;

    // Placeholder pictures: 256 x 144 YUV 4:2:0 frames of 55,296 bytes each.
    int getPreviewWidth() const { return m_previewWidth; }
    int getPreviewHeight() const { return m_previewHeight; }
    const QByteArray &getNosignalYuv() const { return m_nosignalYuv; }
    const QByteArray &getOfflineYuv() const { return m_offlineYuv; }

    // Advances the database version counter when the content changed since the last
    // advance; strictly increasing and never below the current time in seconds.
    bool updateDbVersion();
    // Clears the current source and reloads everything from the database; the first
    // reload stores the default grid layouts.
    void reloadSettings();
    // Memory only: the resettable settings back to their defaults, the current source
    // cleared and the user folder's conf.ini removed.
    void resetDefaults();
    // The database part of construction: the administrator check and the three
    // loaders, then the translations of a language loaded here. Start-up runs it again
    // when it ran before the database path was known; configLanguage (0 or more) is
    // config.ini's choice, which then wins over the stored one and is stored, also
    // where no row held it yet.
    void loadFromDatabase(int configLanguage = -1);
    // True when the database part last ran while the database path was still empty
    // (the object was made early): it read only defaults and created no administrator.
    bool loadedWithoutDatabase() const { return m_loadedWithoutDatabase; }

    void loadLanguage();
    void loadSysSettings();
    void loadConfigSettings();
    void loadTranslations();
    void loadYuvPictures();
    void initDefaultLayouts();

    // Text settings hold at most this many UTF-8 bytes.
    static constexpr int kMaxTextBytes = 255;
    // The text as fitUtf8 makes it fit maxBytes: no split character, no control character.
    static QByteArray cutUtf8(const QString &text, int maxBytes = kMaxTextBytes);
    // Decimal conversion of a stored value; 0 when it is not a number.
    static int toIntSetting(const QByteArray &value);
    static quint32 toUIntSetting(const QByteArray &value);

private:
    // withKept: also the settings that resetDefaults leaves alone.
    void setDefaultValues(bool withKept);
    // Database access: the rows (key, value) of a group; one value; one stored row.
    static QList<QPair<QByteArray, QByteArray>> readGroup(const char *group);
    static bool readSetting(const char *group, const char *key, QByteArray &value);
    void storeSetting(const char *group, const char *key, const QByteArray &value);
    void storeGridLayout(int id, const QString &name, int row, int col);
    void clearCurrentSource();
    void storeIntSetting(const char *group, const char *key, int value);
    void applySysSetting(const QByteArray &key, const QByteArray &value);
    void applyConfigSetting(const QByteArray &key, const QByteArray &value);
    void ensureAdmin();
    void removeTranslator();
    static bool databasePathKnown();

    SourceInfo m_currentSource{};
    int m_currentUserId = -1;
    int m_sceneCallMode = 0;
    int m_sourceMode = 0;
    int m_searchMode = 0;
    std::atomic<int> m_mcastVersion{0};
    int m_showWallNodeGrid = 0;
    std::atomic<int> m_maxWindowVideoNum0{16};
    std::atomic<int> m_maxWindowVideoNum1{24};
    std::atomic<int> m_maxWindowVideoNum2{32};
    std::atomic<int> m_maxWindowVideoNum{64};
    int m_sourcePreviewVal = 1;
    int m_windowPreviewVal = 1;
    int m_scenePreviewVal = 1;
    int m_systemFontsize = 12;
    std::atomic<int> m_vlanMode{0};
    int m_language = 2;
    int m_mainwindowHideMode = 0;
    bool m_wallsChanged = false;
    bool m_sourcesChanged = false;
    quint64 m_wallsChanges = 0;
    quint64 m_sourcesChanges = 0;
    std::atomic<quint32> m_dbVersion{0};
    int m_initGrid = 0;
    bool m_dbChanged = false;
    QString m_previewServerIp;
    mutable QMutex m_streamIpMutex;
    QString m_streamIp;
    int m_syncMode = 0;
    int m_syncMethod = 0;
    int m_appWindowMode = 0;
    QString m_managerIp;
    QTranslator *m_translator = nullptr;
    QTranslator *m_qtTranslator = nullptr;
    QString m_webUrl;
    QString m_dialogBgColor;
    QList<int> m_supportedModels;
    int m_previewWidth = 256;
    int m_previewHeight = 144;
    QByteArray m_nosignalYuv;
    QByteArray m_offlineYuv;
    bool m_loadedWithoutDatabase = false;
};
