#pragma once

#include <QStackedWidget>
#include <QString>

// The page's stack of searchable list panels: a search goes to the panel shown.
class CommonStackedWidget : public QStackedWidget
{
    Q_OBJECT
public:
    explicit CommonStackedWidget(QWidget *parent = nullptr);

    // Shows at the next repaint; an empty colour is transparent.
    void setBgColor(const QString &color);
    QString bgColor() const { return m_bgColor; }

public slots:
    void onChnageIndex(int index);
    void onSearch(QString text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_bgColor;
};
