#pragma once

#include "db/matrixtable.h"
#include "db/walltable.h"

#include <QString>
#include <QVector>
#include <QWidget>

class MyQButton;
class MyStatusButton;
class QListWidget;
class QListWidgetItem;

// One wall or matrix as the selector strip lists it.
struct WallButtonEntry
{
    int id = 0;
    int wallType = 0; // 1 wall, 0 matrix
    QString name;     // at most 63 UTF-8 bytes, cut at a character boundary
};

// The look of every entry button: status 1 shows the normal values, status 0 the
// selected ones.
struct WallButtonStyle
{
    int fontSize = 0;
    int bold = 0;
    QString normalTextColor;
    QString selectedTextColor;
    QString normalBkColor;
    QString selectedBkColor;
    QString normalBkImage;
    QString selectedBkImage;
};

// The widgets of the strip before any layout: the list and the two paging arrows.
struct ScreenButtonListFrameForm
{
    QListWidget *listWidget = nullptr;
    MyQButton *prevBtn = nullptr;
    MyQButton *nextBtn = nullptr;

    void setupUi(QWidget *frame);
};

// The wall selector strip of a page: one two-state button per wall and per matrix of the
// database, a page of them at a time between a previous and a next arrow. A click on a
// button that is not the current one reports its wall type and id. The current entry (the
// wall or matrix the page shows, or the last one clicked) wears the selected look, and
// only it; before any is current, the first entry does.
class ScreenButtonListFrame : public QWidget
{
    Q_OBJECT
public:
    // Item data roles of every list entry.
    enum Role { ButtonRole = 256, IdRole = 257, WallTypeRole = 258 };

    explicit ScreenButtonListFrame(QWidget *parent = nullptr);

    // Fixed size; the entry and list sizes are computed from it.
    void setSize(int w, int h);
    void setPrevBtnText(const QString &text, const QString &color, const QString &pressedColor);
    void setPrevBtnStyle(const QString &bgColor, const QString &pressedBgColor, const QString &image,
                         const QString &pressedImage);
    void setNextBtnText(const QString &text, const QString &color, const QString &pressedColor);
    void setNextBtnStyle(const QString &bgColor, const QString &pressedBgColor, const QString &image,
                         const QString &pressedImage);
    // Stores the entry look and restyles the buttons already listed: the current one
    // selected, all others normal.
    void setButtonStyle(int fontSize, int bold, const QString &normalTextColor, const QString &selectedTextColor,
                        const QString &normalBkColor, const QString &selectedBkColor, const QString &normalBkImage,
                        const QString &selectedBkImage);
    // The strip's background; also the normal background of entries styled later.
    void setPanelColor(const QString &color);
    // 1: the list above the two arrows; 0: the arrows left and right of the list.
    void setDirection(int vertical);
    // Builds the list once on a fresh strip (refreshList builds it again); perPage 0 or
    // less means 5.
    void setPlaceId(int placeId, int perPage);
    // Empties the list and builds it again from the database.
    void refreshList();
    // The same from walls and matrices read already (by the database thread).
    void refreshList(const std::vector<WallData> &walls, const std::vector<MatrixInfo> &matrices);
    // Applies the size last given by setSize to the list and every entry.
    void resizeItems();

    QListWidget *listWidget() const { return m_ui.listWidget; }
    MyQButton *prevButton() const { return m_ui.prevBtn; }
    MyQButton *nextButton() const { return m_ui.nextBtn; }
    // The entry button of a row, or null.
    MyStatusButton *buttonAt(int row) const;

    int vertical() const { return m_vertical; }
    QString panelColor() const { return m_panelColor; }
    const WallButtonStyle &buttonStyle() const { return m_style; }
    int perPage() const { return m_perPage; }
    int page() const { return m_page; }
    int pageCount() const { return m_pageCount; }
    int stripWidth() const { return m_width; }
    int stripHeight() const { return m_height; }
    int spacing() const { return m_spacing; }
    int itemWidth() const { return m_itemWidth; }
    int itemHeight() const { return m_itemHeight; }
    int placeId() const { return m_placeId; }
    const QVector<WallButtonEntry> &entries() const { return m_entries; }
    QListWidgetItem *currentItem() const { return m_currentItem; }

    // The page element's "classify_index".
    int classifyIndex = 0;

signals:
    void signalsSelWall(int wallType, int id);

public slots:
    void onPrevClicked();
    void onNextClicked();
    void onBtnClicked();
    // which non-zero: the next arrow, else the previous one; hidden non-zero draws nothing.
    void onButtonStatus(int which, int hidden);
    void onListStatus(int visible);
    // The page shows the wall or matrix (wallType, id): its entry becomes the current one.
    // Nothing changes when no entry lists it.
    void onWallShown(int wallType, int id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void loadEntries();
    void setEntries(const std::vector<WallData> &walls, const std::vector<MatrixInfo> &matrices);
    void buildList();
    void computeItemSize();
    void styleButton(MyStatusButton *button, const QString &text, int row) const;
    // The row that wears the selected look: the current entry's, else 0.
    int markedRow() const;
    // Gives every button the look markedRow says.
    void markRows();
    void showPageRows();
    QListWidgetItem *itemOfButton(const QObject *button) const;

    ScreenButtonListFrameForm m_ui;
    int m_vertical = 1;
    QString m_panelColor;
    WallButtonStyle m_style;
    int m_perPage = 5;
    int m_page = 0;
    int m_pageCount = 0;
    int m_width = 0;
    int m_height = 0;
    int m_spacing = 5;
    int m_itemWidth = 0;
    int m_itemHeight = 0;
    int m_placeId = 0;
    QVector<WallButtonEntry> m_entries;
    QListWidgetItem *m_currentItem = nullptr;
};
