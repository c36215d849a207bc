#pragma once

#include "base/helpers.h"
#include "core/uidata.h"
#include "db/tableslice.h"
#include "db/viewread.h"

#include <QDebug>
#include <QPointer>
#include <QString>
#include <QTableWidget>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Loading;
class MaskWidget;
class RowFeed;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class SearchWorker;
class TableRowIndex;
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
    // Stored rows still to be added to the table (a slice at a time).
    bool rowsComing() const;
    QPushButton *refreshButton() const { return m_refreshButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    SearchWorker *searchWorker() const { return m_worker; }
    UdpSearchThread *queryThread() const { return m_query; }
    Loading *loadingOverlay() const { return m_loading; }
    MaskWidget *mask() const;

    // A name a node reports counts when it is neither "N/A" nor empty.
    static bool isValidName(const QString &name) { return !name.isEmpty() && name != QLatin1String("N/A"); }
    // Stores a name a node reported for itself under its address, on the database thread
    // in order with the other writes: the answers of one turn of the event loop are one
    // transaction, and the GUI thread waits for none of them. Callers store only a name
    // that differs from the one they hold.
    enum class NodeKind { Decoder, Encoder };
    static void storeReportedName(NodeKind kind, const QString &ip, const QByteArray &name);

protected:
    NodeListWidget(const QString &ipHeader, const QString &nameHeader, int buttonHeight, QWidget *parent);

    // Appends or inserts a row; the check item carries userData under Qt::UserRole.
    void insertRow(int row, int number, int id, const QString &ip, const QString &name, const QVariant &userData);
    // The row of the clicked row button, -1 when none.
    int senderRow() const;
    // The first row of a node id or address, in constant time.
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

    // Asks first, then deletes every checked row that deleteRow removes from the store;
    // a row it cannot delete stays listed (the list shows what is stored) and one message
    // says so.
    void deleteCheckedRows(const std::function<bool(int row)> &deleteRow);
    // Swaps a row with its neighbour row + step: the names as edited are kept, the sort
    // keys are swapped and stored, and the moved row stays selected.
    template<class Record, class RecordOf, class AddRow, class StoreSort>
    void swapWithNeighbour(int row, int step, RecordOf recordOf, AddRow addRow, StoreSort storeSort);
    // Tells a node the name it is listed under.
    static void sendUserBoardInfo(const QString &ip, const QString &name);

    // The name the rename dialog starts with, and the rename of an accepted text.
    virtual QString rowName(int row) const = 0;
    virtual void renameRow(int row, const QString &name) = 0;
    virtual void onMoveRow(int row, int step) = 0;

    // Adds count rows with add(i), a slice at a time (RowFeed): the list answers clicks
    // while thousands of stored rows are added. Replaces a feed under way.
    void feedRows(int count, std::function<void(int)> add);
    // Adds the rows still to come, now: run first by whatever needs the whole list (a
    // search, a delete, a select-all, a row button, a rename).
    void completeRows();
    RowFeed *rowFeed() const { return m_feed; }

    // Reads the stored rows the list shows through `read(limit, rows)` on the database
    // thread, after the writes queued before (so it never fails because they wait on the
    // file): at most SQLiteDB::kMaxNodeRows of them in the reader's order, with one line
    // naming `what` when more are stored (rowsLeftOut() tells it afterwards), and the
    // highest stored sort key (maxSort()); then show(rows, maxSort) on the GUI thread. The
    // table keeps what it shows until then, and only the newest read is shown.
    template<class Row, class Read, class MaxSort, class Show>
    void readListedLater(const char *what, Read read, MaxSort maxSort, Show show);
    bool rowsLeftOut() const { return m_rowsLeftOut; }
    // The refresh button: reads the highest stored sort key on the database thread, after
    // the list's own read and the writes before, then on the GUI thread adds the rows still
    // to come, calls begin(maxSort) and starts the search (the overlay shows when it
    // starts). Meanwhile the list keeps what it shows and another press does nothing: no
    // answer is judged against a list that is not read yet.
    void refreshThenSearch(std::function<std::int64_t()> maxSort, std::function<void(std::int64_t)> begin);

public:
    // A read of readListedLater is on its way.
    bool listReading() const { return m_listRead.reading(); }
    // A refresh waits for its read before its search starts.
    bool refreshWaiting() const { return m_refreshRead.reading(); }

protected:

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
    RowFeed *m_feed = nullptr;
    bool m_rowsLeftOut = false;
    ViewRead m_listRead{this};
    ViewRead m_refreshRead{this};
    TableRowIndex *m_ipIndex = nullptr;
    TableRowIndex *m_idIndex = nullptr;
};

template<class Row, class Read, class MaxSort, class Show>
void NodeListWidget::readListedLater(const char *what, Read read, MaxSort maxSort, Show show)
{
    struct Got
    {
        std::vector<Row> rows;
        bool leftOut = false;
        std::int64_t maxSort = 0;
    };
    const QByteArray who = metaObject()->className();
    m_listRead.read<Got>(
        [who, what, read, maxSort](Got &got) {
            got.leftOut = SQLiteDB::readNodeRows(who.constData(), what, got.rows, read);
            got.maxSort = maxSort();
        },
        [this, show](Got &got) {
            m_rowsLeftOut = got.leftOut;
            show(std::make_shared<const std::vector<Row>>(std::move(got.rows)), got.maxSort);
        },
        QStringLiteral("the %1 of the settings").arg(QLatin1String(what)));
}

template<class Record, class RecordOf, class AddRow, class StoreSort>
void NodeListWidget::swapWithNeighbour(int row, int step, RecordOf recordOf, AddRow addRow, StoreSort storeSort)
{
    const int other = row + step;
    Record moved = recordOf(row);
    Record neighbour = recordOf(other);
    setTextField(moved.name, UIData::cutUtf8(nameText(row), int(sizeof moved.name) - 1));
    setTextField(neighbour.name, UIData::cutUtf8(nameText(other), int(sizeof neighbour.name) - 1));
    std::swap(moved.sort, neighbour.sort);
    storeSort(moved);
    storeSort(neighbour);
    table()->removeRow(row);
    addRow(neighbour, row);
    table()->removeRow(other);
    addRow(moved, other);
    table()->selectRow(other);
}
