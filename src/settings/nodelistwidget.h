#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class Loading;
class MaskWidget;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class SearchWorker;
class UdpSearchThread;

// What the decoder and encoder lists share: the refresh and delete buttons above a
// six-column table of check box, number, ID, IP, name and row buttons; the search
// worker and the unicast query thread; the busy overlay and the window mask.
class NodeListWidget : public QWidget
{
    Q_OBJECT
public:
    using SearchWorkerFactory = std::function<SearchWorker *()>;
    // The search worker every list built afterwards takes; empty restores the real one.
    static void setSearchWorkerFactory(SearchWorkerFactory factory);

    ~NodeListWidget() override;

    static constexpr int kRowHeight = 48;
    enum Column { CheckColumn = 0, NumberColumn, IdColumn, IpColumn, NameColumn, ButtonColumn };

    QTableWidget *table() const { return m_table; }
    QPushButton *refreshButton() const { return m_refreshButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    SearchWorker *searchWorker() const { return m_worker; }
    UdpSearchThread *queryThread() const { return m_query; }
    Loading *loadingOverlay() const { return m_loading; }
    MaskWidget *mask() const;

    // A name a node reports counts when it is neither "N/A" nor empty.
    static bool isValidName(const QString &name) { return !name.isEmpty() && name != QLatin1String("N/A"); }

protected:
    NodeListWidget(const QString &ipHeader, const QString &nameHeader, int buttonHeight, QWidget *parent);

    // Appends or inserts a row; the check item carries userData under Qt::UserRole.
    void insertRow(int row, int number, int id, const QString &ip, const QString &name, const QVariant &userData);
    // The row of the clicked row button, -1 when none.
    int senderRow() const;
    int rowOfId(int id) const;
    int rowOfIp(const QString &ip) const;
    void setNameText(int row, const QString &name);
    QString nameText(int row) const;
    bool isChecked(int row) const;
    // Column 0 checks or unchecks every row; returns false for other columns.
    bool headerClickedSelectAll(int col);
    void showLoading();
    void hideLoading();
    void showMask(bool show);
    // The rename dialog, run through the prompt: an accepted text, or a null string.
    QString askName(const QString &initial);

    // The name the rename dialog starts with, and the rename of an accepted text.
    virtual QString rowName(int row) const = 0;
    virtual void renameRow(int row, const QString &name) = 0;
    virtual void onMoveRow(int row, int step) = 0;

    bool m_selectAll = false;
    int m_sortOrder = 0;

private:
    void onEditClicked();
    void onUpClicked();
    void onDownClicked();

    QPushButton *m_refreshButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QTableWidget *m_table = nullptr;
    SearchWorker *m_worker = nullptr;
    UdpSearchThread *m_query = nullptr;
    Loading *m_loading = nullptr;
    QPointer<MaskWidget> m_mask;
};
