#pragma once

#include <QFrame>
#include <QString>

class WallOsdWidget;

// The subtitle pop-up over the whole page: transparent around the editor, which sits in
// its middle at three fifths of its size; a press outside the editor closes it. A child
// of the page, not a window of its own.
class NewWallOsdFrame : public QFrame
{
    Q_OBJECT
public:
    explicit NewWallOsdFrame(QWidget *parent = nullptr);
    ~NewWallOsdFrame() override;

    void setWallInfo(int wallType, int wallID, QString text);
    WallOsdWidget *editor() const { return m_editor; }

signals:
    void signalExit();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    WallOsdWidget *m_editor;
};

// The editor's rectangle in a pop-up of that size: centred, three fifths of each side.
QRect overlayEditorRect(const QSize &frame);
