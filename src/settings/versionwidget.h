#pragma once

#include "db/viewread.h"
#include "net/noderecords.h"

#include <QString>
#include <QWidget>

class QTableWidget;
class RowFeed;
class RXInfoWidget;
class SystemSettingForm;
class TableRowIndex;
class TXInfoWidget;
struct InputNodeInfo;
struct OutputNode;

// The read-only version table of the decoders: id, address, name, model and firmware of
// every stored decoder. Loaded when built and again on refresh.
class RXInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RXInfoWidget(QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    // Reads the rows again on the database thread; the table keeps what it shows until then.
    void refresh();
    // A read is on its way.
    bool reading() const { return m_read.reading(); }

public slots:
    // The first click sorts descending, the next ascending, and so on.
    void onTableWidgetHeadClicked1(int col);
    // Takes a valid reported name into the row of that address and stores it.
    void onGetUserInfo(QString ip, QString mac, UserDefInfo info);

private:
    void loadNodes();
    void addRow(const OutputNode &node);

    QTableWidget *m_table = nullptr;
    RowFeed *m_feed = nullptr; // the rows, a slice at a time
    TableRowIndex *m_ipIndex = nullptr;
    ViewRead m_read{this};
    int m_sortOrder = 0;
};

// The read-only version table of the encoders: one row per encoder node and source of its
// address (empty name without one).
class TXInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TXInfoWidget(QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    // Reads the rows again on the database thread; the table keeps what it shows until then.
    void refresh();
    // A read is on its way.
    bool reading() const { return m_read.reading(); }

public slots:
    // The first click sorts ascending, the next descending, and so on.
    void onTableWidgetHeadClicked(int col);
    // Shows the reported name in the row of that address; a valid one is also stored.
    void onGetUserInfo(QString ip, QString mac, UserDefInfo info);
    void onUdpSearchReturn(SearchNode node);

private:
    void loadNodes();
    void addRow(const InputNodeInfo &node);

    QTableWidget *m_table = nullptr;
    RowFeed *m_feed = nullptr; // the rows, a slice at a time
    TableRowIndex *m_ipIndex = nullptr;
    ViewRead m_read{this};
    int m_sortOrder = 0;
};

// The software management tab: the system settings ("App") and the two version tables.
class VersionWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VersionWidget(QWidget *parent = nullptr);

    SystemSettingForm *systemSettings() const { return m_system; }
    TXInfoWidget *encoderVersions() const { return m_tx; }
    RXInfoWidget *decoderVersions() const { return m_rx; }
    // Reloads the tables whose nodes changed since they were last filled.
    void refresh();

private:
    TXInfoWidget *m_tx = nullptr;
    RXInfoWidget *m_rx = nullptr;
    SystemSettingForm *m_system = nullptr;
    // The change counts of UIData when each table was last filled.
    quint64 m_sourcesSeen = 0;
    quint64 m_wallsSeen = 0;
};
