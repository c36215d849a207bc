#pragma once

#include "db/sourceinfo.h"
#include "net/noderecords.h"
#include "settings/nodelistwidget.h"

#include <QList>

// The encoder list of the settings window: the sources granted to the administrator, a
// search that adds the new encoders (stored as a source and a node at the search end),
// and the rename, move and delete of encoder sources. Each row's check item carries its
// source record.
class TXWidget : public NodeListWidget
{
    Q_OBJECT
public:
    explicit TXWidget(QWidget *parent = nullptr);

    void loadSources();
    const QList<DataQRM_Source_DevInfo> &searchList() const { return m_searchList; }
    DataQRM_Source_DevInfo rowRecord(int row) const;

signals:
    // Declared for the settings window; the list emits none of them.
    void signalSourceNodeChange();
    void signalSourceChange();
    void maskChange(int);
    void signalRename(QString, QString);

public slots:
    void onSearchBtnClicked();
    void onSearchReturn(SearchNode searchNode);
    void onUdpSearchReturn(SearchNode searchNode);
    void onGetUserInfo(QString ip, QString mac, UserDefInfo info);
    void onVencAtrrReturn(VencAttrNode vencAttr);
    void onViAtrrReturn(ViAttrNode viAttr);
    void onViStateResp(QString ip, QString mac, int chn, int state);
    void onSearchFinish();
    void onRename(QString id, QString name);
    void deleteItem();
    void onTableWidgetHeadClicked(int col);
    void clearTableWidget();

protected:
    QString rowName(int row) const override;
    void renameRow(int row, const QString &name) override;
    void onMoveRow(int row, int step) override;

private:
    void addRow(const DataQRM_Source_DevInfo &record, int row = -1);
    void setRowRecord(int row, const DataQRM_Source_DevInfo &record);
    // The filter, the record and the row of an encoder seen for the first time; false
    // when the reply is dropped.
    bool acceptReply(const SearchNode &reply, bool nameIt, bool *hasRow);

    QList<DataQRM_Source_DevInfo> m_searchList;
    QList<SearchNode> m_searchReplies;
    std::int64_t m_maxSort = 0;
};
