#pragma once

#include "db/sourceinfo.h"

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;
class VideoClientManager;
class VideoView;

// One tile of the preview strip (and of the scene preview): a live view of one source's
// stream, a selection overlay and a copy of the source record. The owner registers the
// view with startPreview and the tile unregisters it when it goes.
class PreviewItemWidget : public QWidget
{
    Q_OBJECT
public:
    // The drag picture block: one 1920 x 1080 I420 picture, shared by the whole process.
    static constexpr int kDragBlockBytes = 3110400;

    explicit PreviewItemWidget(QString text, QWidget *parent = nullptr);
    ~PreviewItemWidget() override;

    void setTitle(QString title);
    QString title() const { return m_title; }
    // Shows or hides the selection overlay; nothing when unchanged.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    // Registers the view for the source's stream (none for an empty source id) and shows
    // the no-input picture until pictures come; nothing while preview is disabled.
    void startPreview();
    // Unregisters the view; nothing while preview is disabled.
    void stopPreview();
    // Copies the view's last picture into the drag block and returns the block; *length
    // gets the bytes copied, 0 without a picture or when it does not fit.
    char *grabDragPicture(int *length);

    void setSource(const SourceInfo &source) { m_source = source; }
    const SourceInfo &source() const { return m_source; }
    // 2 for an encoder channel, 1 otherwise; the strip sets it with the source.
    void setStreamType(int streamType) { m_streamType = streamType; }
    int streamType() const { return m_streamType; }
    // The scene preview turns preview off on its tiles.
    void setPreviewEnabled(bool enabled) { m_previewEnabled = enabled; }
    bool previewEnabled() const { return m_previewEnabled; }

    VideoView *view() const { return m_view; }
    QLabel *selectLabel() const { return m_selectLabel; }
    QLabel *noSignalLabel() const { return m_noSignalLabel; }
    QWidget *titleWidget() const { return m_titleWidget; }

    // The block every drag payload points into; allocated and zeroed on first use.
    static char *dragBlock();

public slots:
    void onShowVideo();
    void fillImage(QString host, QImage image);
    void showNosignal(bool enable);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_titleWidget = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_selectLabel = nullptr;
    QLabel *m_noSignalLabel = nullptr;
    VideoView *m_view = nullptr;
    VideoClientManager *m_registry = nullptr;
    QString m_title;
    SourceInfo m_source{};
    int m_streamType = 1;
    bool m_previewEnabled = true;
    bool m_selected = false;
};
