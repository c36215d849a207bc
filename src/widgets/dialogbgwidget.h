#pragma once

#include <QWidget>

// A plain form used as the background area of a dialog's form.
class DialogBGWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DialogBGWidget(QWidget *parent = nullptr);
};
