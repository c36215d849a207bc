#pragma once

#include "db/sourceinfo.h"
#include "db/tableslice.h"
#include "widgets/mybasewidget.h"

#include <QSize>
#include <QString>
#include <vector>

class MyQButton;
class MyQLabel;
class PreviewItemWidget;
class QBoxLayout;
class QListWidgetItem;
class QTimer;
class SiganlListWidget;

// The preview strip of a source tab: one page of live tiles of the sources, paged with a
// previous and a next button, searchable; pressing a tile makes its source the current
// one and dragging it hands out the tile's picture. The tiles of one page are kept and
// reused for every page and search, so only the visible streams are registered, and only
// the sources of the page shown are read.
class PreviewFrame : public MyBaseWidget
{
    Q_OBJECT
public:
    // Item data roles of a list item: the tile and the name label, as 64-bit integers.
    static constexpr int kTileRole = 256;
    static constexpr int kLabelRole = 257;

    explicit PreviewFrame(QWidget *parent = nullptr);
    ~PreviewFrame() override;

    // The page builder's setters, in the order it calls them.
    void setItemStyle(QString textColor, QString secondColor, int fontSize, int bold);
    void setFrameSize(int width, int height);
    void setDirection(int direction);
    void setShowItemNum(int n);
    void setPrevBtnText(QString text, QString normalColor, QString pressedColor);
    void setPrevBtnPicture(QString normalBg, QString pressedBg, QString normalPicture, QString pressedPicture);
    void setNextBtnText(QString text, QString normalColor, QString pressedColor);
    void setNextBtnPicture(QString normalBg, QString pressedBg, QString normalPicture, QString pressedPicture);

    // Rebuilds the tiles from the source table and starts the visible previews.
    void refresh();
    // Recomputes the tile size from the frame size and applies it to every tile.
    void updateItemSize();
    void searchText(QString text) override;

    // Reads the sources and creates the tiles of the first page (at most n).
    void loadFirstPage(int n, QString text);
    void startVisiblePreviews();
    void stopAllPreviews();

    SiganlListWidget *listWidget() const { return m_listWidget; }
    MyQButton *prevBtn() const { return m_prevBtn; }
    MyQButton *nextBtn() const { return m_nextBtn; }
    int tileCount() const;
    PreviewItemWidget *tileAt(int row) const;
    MyQLabel *labelAt(int row) const;
    // The sources of the page shown.
    const std::vector<SourceInfo> &sources() const { return m_pages.rows(); }
    // The pages known from the page shown: those before it, it and the next one when more
    // sources follow; 0 without sources.
    int pageCount() const { return m_pages.knownPages(); }
    int currentPage() const { return m_pages.page(); }
    int showItemNum() const { return m_showItemNum; }
    int direction() const { return m_direction; }
    QSize tileSize() const { return QSize(m_itemWidth, m_itemHeight); }
    QListWidgetItem *currentItem() const { return m_currentItem; }
    QTimer *startTimer() const { return m_startTimer; }

signals:
    void dragStart(char *buffer, int size, QSize tileSize);
    void dragEnd(char *buffer, int size);
    // Declared for the page's connection; nothing emits it.
    void signalDoubleClick(SourceInfo info);

public slots:
    void onItemClicked(QListWidgetItem *item);
    void onPrevBtnClicked();
    void onNextBtnClicked();
    void onTimerOut();

private:
    // What the builder set on a page button.
    struct ButtonLook
    {
        QString text;
        QString normalColor;
        QString pressedColor;
        QString normalBg;
        QString pressedBg;
        QString normalPicture;
        QString pressedPicture;
    };
    static void setButtonText(MyQButton *button, ButtonLook &look, const QString &text, const QString &normalColor,
                              const QString &pressedColor);
    static void setButtonPicture(MyQButton *button, ButtonLook &look, const QString &normalBg,
                                 const QString &pressedBg, const QString &normalPicture,
                                 const QString &pressedPicture);
    void computeItemSize();
    void assignSlot(PreviewItemWidget *tile, MyQLabel *label, const SourceInfo &source);
    // Gives the first shown tiles the sources of the current page and hides the others.
    void showSlots(int shown);
    void showPageButtons();
    void removeAllTiles();

    SiganlListWidget *m_listWidget = nullptr;
    MyQButton *m_nextBtn = nullptr;
    MyQButton *m_prevBtn = nullptr;
    QBoxLayout *m_layout = nullptr;
    QListWidgetItem *m_currentItem = nullptr;
    bool m_clickGuard = false;
    int m_pageGuard = 0;
    SQLiteDB::PagedRows<SourceInfo> m_pages;
    QTimer *m_startTimer = nullptr;
    int m_showItemNum = 5;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_itemWidth = 0;
    int m_itemHeight = 0;
    int m_listSpacing = 20;
    int m_direction = 1;
    int m_nameLabelHeight = 24;
    int m_border = 1;
    int m_layoutSpacing = 5;
    int m_lrMargin = 5;
    int m_tbMargin = 5;
    int m_buttonWidth = 30;
    int m_buttonHeight = 30;
    QString m_nameColor;
    QString m_nameSecondColor;
    int m_nameFontSize = 0;
    int m_nameBold = 0;
    ButtonLook m_prevLook;
    ButtonLook m_nextLook;
};
