#pragma once

#include "db/outputtable.h"
#include "net/noderecords.h"
#include "settings/nodelistwidget.h"

#include <QList>
#include <QMetaType>

Q_DECLARE_METATYPE(OutputNode)

// The decoder list of the settings window: the stored decoders, a search that adds the
// new ones (stored at the search end and made outputs of the default matrix), and the
// rename, move and delete of decoders. Each row's check item carries its OutputNode.
class RXWidget : public NodeListWidget
{
    Q_OBJECT
public:
    explicit RXWidget(QWidget *parent = nullptr);

    void loadNodes();
    const QList<OutputNode> &searchList() const { return m_searchList; }
    // The record the row's check item carries.
    OutputNode rowRecord(int row) const;

signals:
    // Declared for the settings window; the list emits neither.
    void maskChange(int);
    void signalRename(QString, QString);

public slots:
    void onSearchClicked();
    void onSearchReturn(SearchNode searchNode);
    void onUdpSearchReturn(SearchNode searchNode);
    void onGetVoAttr(VoAttrNode node);
    void onGetUserInfo(QString ip, QString mac, UserDefInfo info);
    void onSearchFinish();
    void onRename(QString ip, QString name);
    void onDelete();
    void onTableWidgetHeadClicked1(int col);

protected:
    QString rowName(int row) const override;
    void renameRow(int row, const QString &name) override;
    void onMoveRow(int row, int step) override;

private:
    void addRow(const OutputNode &node, int row = -1);
    void setRowRecord(int row, const OutputNode &node);
    // The reply's filter and the row of a decoder seen for the first time; false when
    // the reply is dropped.
    bool acceptReply(const SearchNode &reply, bool *hasRow);
    OutputNode *searchRecordOfIp(const QString &ip);

    QList<OutputNode> m_searchList;
    int m_maxSort = 0;
};
