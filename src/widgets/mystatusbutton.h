#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QString>

#include "widgets/scaledpicture.h"
#include "widgets/sharedpicture.h"

// A push button with two fully styled states, status 1 ("on") and status 0 ("off"),
// that toggles on every click and reports the new status. Draws like MyQButton: a
// rounded background or a picture, and one line of centred text. Both states' pictures
// are shared decodes at its size, kept, so a click decodes nothing.
class MyStatusButton : public QPushButton, public PictureHolder
{
    Q_OBJECT
public:
    explicit MyStatusButton(QWidget *parent = nullptr);
    ~MyStatusButton() override;

    // Background colours and picture paths of status 1 and status 0; the fifth argument
    // is not used. The look shows at the next setStatus or click.
    void setBkStyle(const QString &onColor, const QString &offColor, const QString &onImage,
                    const QString &offImage, int unused);
    // Text, font size in design pixels (0 or less: the default size), bold flag and text
    // colour of status 1 (on) and of status 0 (off). The look is not changed.
    void setOnTextStyle(const QString &text, int fontSize, int bold, const QString &color);
    void setOffTextStyle(const QString &text, int fontSize, int bold, const QString &color);
    // Stores the status (any non-zero value counts as 1) and shows its look; emits nothing.
    void setStatus(int status);
    int status() const { return m_status; }
    // The text of the look shown now.
    QString shownText() const { return m_text; }
    // Both states' pictures at the button's size.
    void preparePictures() override;

signals:
    void signalStatusChange(int status);

public slots:
    void onClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyLook();

    QString m_onBackground = QStringLiteral("#ffffff");
    PictureLook m_onLook;
    QString m_offBackground = QStringLiteral("#ecf5ff");
    PictureLook m_offLook;
    int m_onFontSize;
    int m_onBold = 0;
    QString m_onTextColor = QStringLiteral("#606266");
    QString m_onText;
    int m_offFontSize;
    int m_offBold = 0;
    QString m_offTextColor = QStringLiteral("#409eff");
    QString m_offText;
    bool m_lookApplied = false;
    ScaledPicture m_pictureCopy;
    QString m_background = QStringLiteral("#ffffff");
    QString m_textColor;
    QString m_text;
    // Read only once a look is applied; start from status 1's values.
    int m_bold = 0;
    int m_fontSize;
    int m_status = 1;
    int m_radius = 4;
};
