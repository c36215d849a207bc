#pragma once

#include <QDialog>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

// Sets the display offset of a source used as an extension screen of a remote PC:
// stores it for the source and hands it back to the caller when accepted.
class SetSourceExtensionDlg : public QDialog
{
    Q_OBJECT
public:
    // x and y are the caller's offsets: shown at start, written when accepted.
    SetSourceExtensionDlg(const QString &sourceId, int *x, int *y, QWidget *parent = nullptr);
    ~SetSourceExtensionDlg() override;

signals:
    void signalAddUser();

public slots:
    void onSubmitBtnClicked();
    void onQuitBtnClicked();
    void checkInputText(QString text);

private:
    void setupUi();
    void retranslateUi();
    // One row of a label and a spin box from 0 to maximum, added to the form.
    QHBoxLayout *addSpinRow(const char *rowName, QLabel *&rowLabel, const char *labelName, QSpinBox *&box,
                            const char *boxName, int maximum);

    QString m_sourceId;
    int *m_x;
    int *m_y;

    QVBoxLayout *verticalLayout = nullptr;
    QLabel *label_3 = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *label = nullptr;
    QSpinBox *spinBox = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QLabel *label_2 = nullptr;
    QSpinBox *spinBox_2 = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QPushButton *pushButton_3 = nullptr;
    QPushButton *pushButton_4 = nullptr;
};
