#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QLineEdit;
class MyQButton;

// The search box of a page: a line edit with a clear action and a search button.
// Typing alone does not search; the button searches for the text, and emptying the box
// (by hand or with the clear action) searches for nothing, so everything shows again.
class SearchWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SearchWidget(QWidget *parent = nullptr);

    // Passed to the button (MyQButton::setBkStyle and setTextStyle).
    void setButtonBkStyle(const QString &bgColor, const QString &pressedBgColor, const QString &imagePath,
                          const QString &pressedImagePath, int unused);
    void setButtonTextStyle(const QString &text, int fontSize, int bold, const QString &textColor,
                            const QString &pressedTextColor);
    // A positive width fixes the button's width; 0 or less leaves it.
    void setButtonWidth(int w);
    // 0: the button left of the line edit; 1: right of it; anything else: no layout.
    // Called once, by the page builder.
    void setSearchLayout(int side);
    int searchLayout() const { return m_side; }

    QLineEdit *lineEdit() const { return m_lineEdit; }
    MyQButton *button() const { return m_button; }

signals:
    void signalSearch(QString text);

public slots:
    void onSearchBtnClicked();
    void slotTextChanged(QString text);
    void slotOperateActTrigged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Draws the clear cross for the field's colour as it is now.
    void updateClearCross();

    QLineEdit *m_lineEdit;
    QAction *m_clear = nullptr;
    MyQButton *m_button;
    int m_side = 0;
};
