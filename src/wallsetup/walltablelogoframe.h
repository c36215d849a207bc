#pragma once

#include <QFrame>
#include <QString>

class WallTableLogoWidget;

// The corner-logo pop-up over the whole page: an almost invisible grey around the
// editor, which sits in its middle at three fifths of its size; a press outside the
// editor closes it. A child of the page, not a window of its own.
class WallTableLogoFrame : public QFrame
{
    Q_OBJECT
public:
    explicit WallTableLogoFrame(QWidget *parent = nullptr);
    ~WallTableLogoFrame() override;

    void setWallInfo(int wallType, int wallID, QString text);
    WallTableLogoWidget *editor() const { return m_editor; }

signals:
    void signalExit();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    WallTableLogoWidget *m_editor;
};
