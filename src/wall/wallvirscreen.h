#pragma once

#include "db/matrixoutputtable.h"
#include "db/wallnodetable.h"
#include "db/walltable.h"
#include "widgets/scaledpicture.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <vector>

class ProgressDialog;
class UploadBatch;

// The background page's preview of one wall (its cell grid) or one matrix output (its
// address) with the background picture. It takes the picture the operator imports,
// cuts it per bound cell (a wall) or scales it to the output (a matrix output), stores
// the files under the user folder's "bk", uploads them to the decoders over TCP and
// tells the views; clearing tells the decoders to drop their background.
class WallVirScreen : public QWidget
{
    Q_OBJECT
public:
    explicit WallVirScreen(QWidget *parent = nullptr);
    // Stops the uploads still running and the busy indicator.
    ~WallVirScreen() override;

    // wallType 1: wall wallId; 0: the output ip of matrix wallId.
    void setWallInfo(int wallType, int wallId, const QString &ip);
    void setBackgroundImage(const QString &filePath);
    void applyBackground();
    void clearBackground();
    // On: runs the busy indicator modally until it is switched off.
    void setLoadingStatus(bool on);

    int wallType() const { return m_wallType; }
    int wallId() const { return m_wallId; }
    const WallData &wall() const { return m_wall; }
    const MatrixOutputInfo &output() const { return m_output; }
    const std::vector<WallNodeInfo> &cells() const { return m_cells; }
    QString ip() const { return m_ip; }
    const QList<int> &rowBoundaries() const { return m_rowBounds; }
    const QList<int> &columnBoundaries() const { return m_colBounds; }
    QImage sourcePicture() const { return m_source; }
    QImage shownPicture() const { return m_shown; }
    ProgressDialog *loadingDialog() const { return m_loading; }
    UploadBatch *uploads() const { return m_uploads; }

public slots:
    // One upload worker has reported, counted already by the batch.
    void sendFinish(bool success);

signals:
    void signalSetBackground(int wallType, int wallId, const QString &ip, const QString &picPath,
                             const QString &clientPicPath);
    void signalClearBackground(int wallType, int wallId, const QString &ip);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool supportsBackground() const;
    void showMessage(const QString &text);
    // A stored picture path, resolved under the user folder only; empty when refused.
    QString storedPicture(const QString &relative) const;
    void loadStoredPictures(const char *picPath, const char *clientPicPath);
    void computeBoundaries();
    void applyToWall(const QString &bkDir, const QString &mainFile, const QString &clientFile, const QImage &loaded);
    void applyToOutput(const QString &mainFile, const QString &clientFile, const QString &relMain,
                       const QString &relClient);

    int m_wallType = 0;
    int m_wallId = -1;
    QString m_ip;
    WallData m_wall;
    MatrixOutputInfo m_output;
    std::vector<WallNodeInfo> m_cells;
    QList<int> m_colBounds;
    QList<int> m_rowBounds;
    QImage m_source;
    QImage m_shown;
    ScaledImage m_shownCopy;
    UploadBatch *m_uploads;
    ProgressDialog *m_loading;
    bool m_awaitingUploads = false;
};
