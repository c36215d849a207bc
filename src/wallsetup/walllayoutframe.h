#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

class QPushButton;
class QToolButton;
class WallVirScreen;

// The background page: the preview of the wall's cell grid (or of one matrix output)
// with the picture, and the buttons that import, apply and clear it.
class WallLayout : public QWidget
{
    Q_OBJECT
public:
    explicit WallLayout(QWidget *parent = nullptr);

    // wallType 1: wall wallID; 0: the output at address text of matrix wallID.
    virtual void setWallInfo(int wallType, int wallID, QString text);

    WallVirScreen *preview() const { return m_preview; }

signals:
    void signalSetBackground(int wall_type, int wall_id, QString ip, QString pic_path, QString client_pic_path);
    void signalClearBackground(int wall_type, int wall_id, QString ip);
    void signalExit();

public slots:
    void onImportBtnClicked();
    void onApplyBtnClicked();
    void onClearBtnClicked();
    void onCanelClicked();

private:
    void setupUi();

    QToolButton *exitBtn = nullptr;
    WallVirScreen *m_preview = nullptr;
    QPushButton *importBtn = nullptr;
    QPushButton *applyBtn = nullptr;
    QPushButton *clearBtn = nullptr;
};

// The background page's pop-up over the whole page: a child of the page, all but
// invisible around the page widget, which takes nine tenths of it in its middle; a press
// outside the page widget closes it.
class WallLayoutFrame : public QFrame
{
    Q_OBJECT
public:
    explicit WallLayoutFrame(QWidget *parent = nullptr);

    // Points the page at a wall or a matrix output; text is the output's address.
    void setWallInfo(int wallType, int wallID, QString text);

    WallLayout *layoutWidget() const { return m_layout; }

signals:
    void signalSetBackground(int wall_type, int wall_id, QString ip, QString pic_path, QString client_pic_path);
    void signalClearBackground(int wall_type, int wall_id, QString ip);
    void signalExit();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    WallLayout *m_layout;
};
