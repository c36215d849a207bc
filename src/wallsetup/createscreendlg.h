#pragma once

#include "db/walltable.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The modal dialog that creates a wall: the id it chose, a name, rows and columns of
// unit screens, the unit resolution, the decoders' main board, the audio mode and the
// stream protocol. Saving stores the wall with its empty cells; it sends nothing.
class CreateScreenDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CreateScreenDlg(QWidget *parent = nullptr);
    ~CreateScreenDlg() override;

    // Prepares a new wall (mode 0, the only mode): the next free id and its name.
    void setMode(const WallData &wall, int mode);

    // The record the last save built; zero until then.
    const WallData &wallData() const { return m_wall; }
    // Whether the last save stored the wall. An existing id, a failed insert or an
    // unreadable highest id leave it false.
    bool stored() const { return m_stored; }

    // Flags role of a choice item: 0 disables it, -1 enables it.
    static constexpr int kItemFlagsRole = Qt::UserRole - 1;

public slots:
    void onAdd();
    void onCancel();
    void onNodeModeComboBoxChanged(int index);

private:
    void buildForm();
    void applyBoard(int boardCode);

    QSpinBox *m_idSpin = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QComboBox *m_rows = nullptr;
    QComboBox *m_cols = nullptr;
    QComboBox *m_resolution = nullptr;
    QComboBox *m_nodeMode = nullptr;
    QComboBox *m_audioMode = nullptr;
    QComboBox *m_protocol = nullptr;
    QPushButton *m_addBtn = nullptr;
    QPushButton *m_cancelBtn = nullptr;

    WallData m_wall;
    bool m_stored = false;
    // The highest id could not be read: the form holds no usable id.
    bool m_dataError = false;
};
