#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>

#include "widgets/scaledpicture.h"
#include "widgets/sharedpicture.h"

// A slider drawn entirely from four pictures (groove, filled groove, thumb, pressed
// thumb) in one of four orientations: 0 horizontal with the minimum at the left,
// 1 vertical with the minimum at the top, 2 horizontal with the minimum at the right,
// 3 vertical with the minimum at the bottom. Each picture is a shared decode at the size
// it is drawn: the grooves at the groove's, the thumbs at the thumb's.
class PixmapSlider : public QWidget, public PictureHolder
{
    Q_OBJECT
public:
    explicit PixmapSlider(QWidget *parent = nullptr);

    // Written directly by the page builder from the slider keys of the page file.
    int orientation = 0;
    int step = 1; // stored, not used
    int maximum = 100;
    int minimum = 0;
    int thumbPressHeight = 10;
    int thumbPressWidth = 10;
    int thumbHeight = 10;
    int thumbWidth = 10;
    int grooveMarginLeft = 0;
    int grooveMarginTop = 0;
    int grooveMarginRight = 0;
    int grooveMarginBottom = 0;

    // The files of the groove, the filled groove, the thumb and the pressed thumb.
    void setPictures(const QString &normalGroove, const QString &activeGroove, const QString &normalThumb,
                     const QString &activeThumb);
    // Each picture at the size it was last prepared or drawn at (null when there is none).
    const QPixmap &normalGroovePicture() const { return m_normalGroove.held(); }
    const QPixmap &activeGroovePicture() const { return m_activeGroove.held(); }
    const QPixmap &normalThumbPicture() const { return m_normalThumb.held(); }
    const QPixmap &activeThumbPicture() const { return m_activeThumb.held(); }
    // All four at the sizes the slider draws them now.
    void preparePictures() override;

    int value() const { return m_value; }
    // Limits value to the maximum, then raises it to the minimum (the minimum wins when
    // it exceeds the maximum); a changed value is stored, announced when notify is true,
    // and repainted.
    void setValue(int value, bool notify);

    bool isActive() const { return m_active; }
    bool isPressed() const { return m_pressed; }
    bool isGrabbed() const { return m_grabbed; }
    int grabOffset() const { return m_grabOffset; }

    // Recomputes the groove, fill, press and thumb rectangles from the size, margins,
    // thumb sizes, range and value. Done at every paint and mouse press.
    void updateParts();
    QRect grooveRect() const { return m_grooveRect; }
    QRect fillRect() const { return m_fillRect; }
    QRect pressRect() const { return m_pressRect; }
    QRect thumbRect() const { return m_thumbRect; }
    // The size the thumb picture was last scaled to (empty before the first paint).
    QSize scaledThumbSize() const { return m_thumbCopy.keptSize(); }

signals:
    void sliderClicked();
    void valueChanged(int value);
    void sliderRelease(); // declared for the pages; never emitted

protected:
    // Called on every mouse release, after the press state is cleared.
    virtual void onReleased() = 0;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool horizontal() const { return orientation == 0 || orientation == 2; }
    // How far the thumb's leading edge travels along the groove.
    int span() const;
    // The thumb's leading edge for value, from the groove start.
    int thumbPosition(int value) const;
    // The value with the thumb's centre at coordinate p along the slider's axis.
    int valueAt(int p) const;
    // Moves the thumb's centre to p (clamped to its travel) and applies that value.
    void moveThumbTo(int p);

    bool m_active = false;
    bool m_pressed = false;
    bool m_grabbed = false;
    int m_grabOffset = 0;
    int m_value = 0;
    QRect m_grooveRect;
    QRect m_fillRect;
    QRect m_pressRect;
    QRect m_thumbRect;
    PictureLook m_normalGroove;
    PictureLook m_activeGroove;
    PictureLook m_normalThumb;
    PictureLook m_activeThumb;
    ScaledPicture m_grooveCopy;
    ScaledPicture m_fillCopy;
    ScaledPicture m_thumbCopy;
};
