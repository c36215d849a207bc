#pragma once

#include <QColor>
#include <QDialog>
#include <QString>
#include <QTimer>

class DevMantainThread;
class ProgressDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class VideoView;

// Waits of the caption dialog; only tests change them.
struct EncodeCaptionTiming
{
    int applyDelayMs = 6000; // from the upload's success report to the apply request
};

// "OSD设置": the caption an encoder lays over its video. Over a live preview the operator
// types the text and picks font, size, position and colours; "开  启" renders it in the
// three channel sizes, uploads the six caption files to TCP 9720 and, once the upload
// reported success, tells the encoder over TCP 8815 to apply them. "关  闭" clears the
// caption, "显示" and "隐藏" switch it on and off, and the last settings of each encoder
// are kept in osd.json in the working folder. Callers run it modally and destroy it.
class EncodeSetFontDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kContainerWidth = 670;
    static constexpr int kContainerHeight = 440;
    static constexpr int kBusySize = 100;

    static const char *fontFolder();     // ./Resources/data/assets/fonts/
    static const char *settingsFile();   // ./osd.json

    static EncodeCaptionTiming timing();
    static void setTiming(const EncodeCaptionTiming &timing);

    explicit EncodeSetFontDlg(QString nodeIp, QWidget *parent = nullptr);
    ~EncodeSetFontDlg() override;

    // For tests.
    QString currentIp() const { return m_currentIp; }
    QColor textColor() const { return m_textColor; }
    QColor backgroundColor() const { return m_bgColor; }
    bool isTransparent() const { return m_transparent; }
    ProgressDialog *busyDialog() const { return m_busy; }
    bool isApplyPending() const { return m_applyTimer.isActive(); }
    VideoView *previewView() const { return m_view; }

public slots:
    void onSubmitClicked();
    void onClearClicked();
    void onShowClicked();
    void onHideClicked();
    void onTransparentBg();
    void onColorBtnClicked();
    void onColorBtnClicked1();
    void onColorSelected(QColor clr);
    void onColorSelected1(QColor clr);
    void onCurrentIndexChanged(int index);
    void onTimeout();
    void sendFinish(bool success);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    void startPreview(const QString &ip);
    void stopPreview(const QString &ip);
    void loadFontList();
    void applyOsdConfig();
    // Writes the channel's files anew; false (nothing left behind) when a write failed.
    bool writeChannel(int channel, const QImage &picture);
    // Queues one caption file on the file sender; false when it could not be read.
    bool queueFile(const QString &fileName);
    void sendControl(quint16 action);
    void closeBusy();
    void restyle(QPushButton *button, const QColor &color);

    QString m_nodeIp;
    QString m_currentIp;
    int m_currentIndex = -1;
    QColor m_textColor = QColor(0xFF, 0, 0);
    QColor m_bgColor = QColor(0xFF, 0xFF, 0);
    bool m_transparent = false;

    QWidget *m_container = nullptr;
    QComboBox *m_ipBox = nullptr;
    QWidget *m_previewHolder = nullptr;
    QLineEdit *m_textEdit = nullptr;
    QLineEdit *m_xEdit = nullptr;
    QLineEdit *m_yEdit = nullptr;
    QComboBox *m_fontBox = nullptr;
    QLineEdit *m_widthEdit = nullptr;
    QLineEdit *m_heightEdit = nullptr;
    QPushButton *m_textColorBtn = nullptr;
    QPushButton *m_bgColorBtn = nullptr;
    QLabel *m_transLabel = nullptr;
    QPushButton *m_transBtn = nullptr;
    QLabel *m_rangeLabels[4] = {};

    VideoView *m_view = nullptr;
    DevMantainThread *m_fileSender = nullptr;
    DevMantainThread *m_ctrlSender = nullptr;
    ProgressDialog *m_busy = nullptr;
    QTimer m_applyTimer;
};
