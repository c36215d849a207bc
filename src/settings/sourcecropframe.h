#pragma once

#include "db/sourceinfo.h"

#include <QFrame>
#include <QSize>

class QLabel;
class QLineEdit;
class QPushButton;
class UDPClient;

// The encoder input crop pop-up "信号源裁剪": four margins in pixels of the encoder's input
// picture. Apply sends the crop rectangle, reset sends zeros. It covers the page and shows
// its form in an inner frame; a press outside that frame closes it.
class SourceCropFrame : public QFrame
{
    Q_OBJECT
public:
    explicit SourceCropFrame(QWidget *parent = nullptr);
    ~SourceCropFrame() override;

    // The encoder whose input is cropped; its input size is asked for again.
    void setSourceInfo(SourceInfo source);
    void queryInputSize();

    // The size the crop rectangle is computed from.
    QSize inputSize() const { return QSize(m_inputWidth, m_inputHeight); }

signals:
    void signalExit();

public slots:
    void onSubmitClicked();
    void onResetClicked();
    void onReturnData(QString ip, QByteArray ba);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUi();
    void retranslateUi();

    SourceInfo m_source{};
    QString m_ip;
    int m_inputWidth = 1920;
    int m_inputHeight = 1080;
    UDPClient *m_udp = nullptr;

    QFrame *PopWidget = nullptr;
    QLabel *label_6 = nullptr;
    QLabel *label_3 = nullptr;
    QPushButton *ExBtn = nullptr;
    QLabel *label = nullptr;
    QLineEdit *lineEdit = nullptr;   // top
    QLabel *label_2 = nullptr;
    QLineEdit *lineEdit_2 = nullptr; // bottom
    QLabel *label_4 = nullptr;
    QLineEdit *lineEdit_3 = nullptr; // left
    QLabel *label_5 = nullptr;
    QLineEdit *lineEdit_4 = nullptr; // right
    QPushButton *ApplyBtn = nullptr;
    QPushButton *ResetBtn = nullptr;
};
