#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The one-line input dialog used for renaming. OK and Cancel both accept the dialog;
// callers tell them apart by isSubmitted().
class MyInputDlg : public QDialog
{
    Q_OBJECT
public:
    explicit MyInputDlg(QWidget *parent = nullptr);

    // echoMode is a QLineEdit::EchoMode value.
    void setInputInfo(const QString &title, const QString &prompt, int echoMode, const QString &text);
    QString text() const;
    int isSubmitted() const { return m_submitted; }

public slots:
    void submitClicked();
    void cancelClicked();

private:
    void buildForm();

    QLabel *m_title = nullptr;
    QLabel *m_prompt = nullptr;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    int m_submitted = 1;
};
