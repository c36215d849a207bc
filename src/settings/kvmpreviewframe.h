#pragma once

#include "db/sourceinfo.h"

#include <QFrame>

class KvmPreviewWidget;

// The KVM window, also the page's source preview: a frame over the whole page holding the
// live preview of an encoder, through which the operator works the PC behind it.
class KvmPreviewFrame : public QFrame
{
    Q_OBJECT
public:
    explicit KvmPreviewFrame(QWidget *parent = nullptr);
    ~KvmPreviewFrame() override;

    // The stream type its preview registers with.
    void setStreamType(int streamType);
    // The controlled encoder: its picture size is asked for and its offsets read.
    void setSourceInfo(SourceInfo source);
    void startPreview();

    KvmPreviewWidget *previewWidget() const { return m_widget; }

signals:
    // The title bar's close button was pressed.
    void signalHide();

private:
    KvmPreviewWidget *m_widget = nullptr;
};
