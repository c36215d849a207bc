#pragma once

#include <QDialog>

class SettingLayout;

// The settings window as a frameless dialog holding one SettingLayout; its exit button
// rejects the dialog.
class ConfigDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ConfigDlg(QWidget *parent = nullptr);
    ~ConfigDlg() override;

    SettingLayout *settings() const { return m_settings; }

public slots:
    void onClose();

private:
    SettingLayout *m_settings = nullptr;
};
