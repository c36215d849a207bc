#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QString>

#include "widgets/scaledpicture.h"
#include "widgets/sharedpicture.h"

// The push button of every panel page: draws itself completely (a rounded background in
// a colour or a picture, and centred text, on one line or one character per line) and
// has three looks, normal, pressed and selected. While the press look is on, the mouse
// holding the button shows the pressed look; buttons of a selection group or that lock
// by themselves leave the look to their page. Its pictures are shared decodes at its size,
// kept for every look, so a press, a release, a selection or a hover decodes nothing.
class MyQButton : public QPushButton, public PictureHolder
{
    Q_OBJECT
public:
    explicit MyQButton(QWidget *parent = nullptr);
    ~MyQButton() override;

    // Normal and pressed text colours, font size in design pixels (0 or less: the
    // default size) and bold flag; the text of every look. Shows at the next repaint.
    void setTextStyle(const QString &text, int fontSize, int bold, const QString &textColor,
                      const QString &pressedTextColor);
    // Normal and pressed background colours and picture paths; the fifth argument is
    // not used. Shows at the next repaint.
    void setBkStyle(const QString &bgColor, const QString &pressedBgColor, const QString &imagePath,
                    const QString &pressedImagePath, int unused);
    // The text of the pressed and selected looks (setTextStyle overwrites it).
    void setPressText(const QString &text);
    // A positive direction draws the text one character per line.
    void setDirection(int direction);
    // A positive group or self-locking value turns the press look off.
    void setGroupId(int id);
    void setSelfLocking(int value);
    void setPressEnable(int enable);
    // Non-zero: the button paints nothing but still takes clicks.
    void setContentHidden(int hidden);
    int contentHidden() const { return m_contentHidden; }

    int groupId() const { return m_groupId; }
    int selfLocking() const { return m_selfLocking; }
    int pressEnable() const { return m_pressEnable; }
    bool isSelected() const { return m_selected; }
    QString pressText() const { return m_pressText; }
    // What setTextStyle, setBkStyle and setDirection stored.
    QString styledText() const { return m_normalText; }
    int fontSize() const { return m_fontSize; }
    int bold() const { return m_bold; }
    QString normalTextColor() const { return m_normalTextColor; }
    QString pressedTextColor() const { return m_pressedTextColor; }
    QString normalBackground() const { return m_normalBackground; }
    QString pressedBackground() const { return m_pressedBackground; }
    QString normalPicturePath() const { return m_normalLook.path(); }
    QString pressedPicturePath() const { return m_pressedLook.path(); }
    // The picture shown now at the button's size (null when it shows none).
    const QPixmap &shownPicture();
    // Both looks at the button's size.
    void preparePictures() override;
    int direction() const { return m_vertical; }

    // True: the picture fills the button; false: it keeps its aspect ratio, centred.
    bool stretchImage = true;

signals:
    void signalOnPress();
    void signalOnRelease();

public slots:
    void onPress();
    void onRelease();
    void onSelect(bool bFlag);
    void onHover(bool bFlag);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Hover rule, then the plain widget handling, not the push button's: a disabled
    // button lets mouse presses through to its parent, and no shortcut is handled.
    bool event(QEvent *event) override;

private:
    void connectPressLook(bool on);
    void showLook(const QString &textColor, bool pressedPicture, const QString &background, const QString &text);
    Qt::AspectRatioMode pictureFit() const { return stretchImage ? Qt::IgnoreAspectRatio : Qt::KeepAspectRatio; }

    bool m_pressGuard = false;
    bool m_releaseGuard = false;
    PictureLook m_normalLook;
    PictureLook m_pressedLook;
    bool m_pressedPictureShown = false;
    ScaledPicture m_pictureCopy;
    QString m_background = QStringLiteral("#ffffff");
    QString m_normalBackground = QStringLiteral("#ffffff");
    QString m_pressedBackground = QStringLiteral("#ecf5ff");
    bool m_hoverLook = false;
    int m_pressEnable = 1;
    int m_groupId = 0;
    int m_selfLocking = 0;
    int m_vertical = 0;
    int m_fontSize;
    int m_bold = 0;
    bool m_selected = false;
    QString m_normalTextColor = QStringLiteral("#606266");
    QString m_pressedTextColor = QStringLiteral("#409eff");
    QString m_textColor;
    QString m_text;
    QString m_normalText;
    QString m_pressText;
    int m_contentHidden = 0;
};
