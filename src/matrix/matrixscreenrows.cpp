// MatrixScreen: the canvas routines that bring an output in line with its rows (its
// stored split grid, a scene rebuild, a show after a hide, a clear, the full-output window).
#include "matrix/matrixscreen.h"

#include "base/helpers.h"
#include "db/dbworker.h"
#include "db/matrixaudiostatetable.h"
#include "db/matrixgridtable.h"
#include "db/matrixwindowtable.h"
#include "matrix/matrixcommands.h"
#include "matrix/matrixunitwindow.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

void sortByLevel(QVector<QPair<MatrixUnitWindow *, int>> &windows)
{
    std::stable_sort(windows.begin(), windows.end(),
                     [](const QPair<MatrixUnitWindow *, int> &a, const QPair<MatrixUnitWindow *, int> &b) {
                         return a.second < b.second;
                     });
}

} // namespace

void MatrixScreen::dropWindow(MatrixUnitWindow *window)
{
    storeRows([id = window->windowId, matrix = matrixId, ip = outputIp.toStdString()] {
        SQLiteDB::MatrixWindowTable().Delete_Window(id, matrix, ip);
    }, "window closed");
    discardWindow(window);
}

void MatrixScreen::dropAllWindows()
{
    // A scene rebuild still making windows would bring them back after the clear.
    dropRebuildSlices();
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows))
        dropWindow(entry.first);
    windows.clear();
    releaseAllWindowLoads();
}

namespace {

// An output's audio row; one of no row names no window.
AudioStateInfo outputAudioRow(int matrixId, const QString &outputIp)
{
    AudioStateInfo row;
    std::memset(&row, 0, sizeof row);
    row.wall_id = matrixId;
    row.win_id = -1;
    setTextField(row.ip, outputIp.toLatin1());
    SQLiteDB::MatrixAudioStateTable().getOne(matrixId, outputIp.toStdString(), row);
    return row;
}

} // namespace

// --- The stored split grid ---

void MatrixScreen::loadGrid(const MatrixOutputInfo &output)
{
    if (output.grid_standard == 1) {
        // A uniform grid needs no stored cell.
        setGridInfo(output.grid_standard, output.grid_mode, output.grid_row, output.grid_col, output.width,
                    output.height, {});
        return;
    }
    // A step of the page's order, as the first layout's rows are: edits wait behind it and
    // are refused meanwhile, and a read of the GUI thread, which fails while writes wait on
    // the file, is never taken for a grid without cells.
    auto read = std::make_shared<GridRead>();
    const QPointer<MatrixScreen> self(this);
    const quint64 serial = m_gridSerial;
    const CanvasOrder::StepPtr step =
        order()->waitFor(QString::fromUtf8(kWaitingForWindows), [self, read, output, serial](CanvasOrder::Done done) {
            if (!self) {
                done();
                return;
            }
            self->takeGridRows(read, output, serial, done);
        });
    postGridRead(read, [step] { step->setReady(); });
}

void MatrixScreen::postGridRead(const std::shared_ptr<GridRead> &read, std::function<void()> report) const
{
    DbWorker::instance()->post(
        [read, matrix = matrixId, ip = outputIp.toStdString()] {
            // Read afresh each run: a repeated transaction runs it again.
            read->cells.clear();
            read->read = SQLiteDB::MatrixGridTable().readCells(matrix, ip, 0, read->cells) == 0;
        },
        order(), std::move(report), QStringLiteral("split grid of output %1 of matrix %2 read").arg(outputIp).arg(matrixId));
}

void MatrixScreen::takeGridRows(const std::shared_ptr<GridRead> &read, const MatrixOutputInfo &output, quint64 serial,
                                CanvasOrder::Done done)
{
    if (!read->read) {
        // The step stays open, so edits stay refused, until the cells are in; an output
        // paged away meanwhile lets the page go on.
        qWarning().noquote() << "matrix" << matrixId << "output" << outputIp
                             << "split grid not read: the output waits and reads it again";
        const QPointer<MatrixScreen> self(this);
        QTimer::singleShot(kLayoutRetryMs, order(), [self, read, output, serial, done] {
            if (!self) {
                done();
                return;
            }
            self->postGridRead(read, [self, read, output, serial, done] {
                if (!self) {
                    done();
                    return;
                }
                self->takeGridRows(read, output, serial, done);
            });
        });
        return;
    }
    if (serial == m_gridSerial) {
        const double sx = double(output.width) / (output.grid_tw > 0 ? output.grid_tw : 1920);
        const double sy = double(output.height) / (output.grid_th > 0 ? output.grid_th : 1080);
        QVector<QRect> scaled;
        for (const MatrixGridInfo &g : read->cells)
            scaled.append(QRect(int(g.left * sx), int(g.top * sy), int(g.width * sx), int(g.height * sy)));
        setGridInfo(output.grid_standard, output.grid_mode, output.grid_row, output.grid_col, output.width,
                    output.height, scaled);
    }
    done();
}

// --- What the scene rebuild asks of the output ---

int MatrixScreen::canvasWindowLevel(int index) const
{
    return windows[index].second;
}

void MatrixScreen::setCanvasWindowLevel(int index, int level)
{
    windows[index].second = level;
}

void MatrixScreen::takeCanvasWindowAt(int index)
{
    windows.removeAt(index);
}

void MatrixScreen::sortCanvasWindowsByLevel()
{
    // The list stays in level order; the widgets keep their stacking.
    sortByLevel(windows);
}

void MatrixScreen::moveRebuiltWindow(CanvasWindow *window, QRect rect)
{
    auto *output = static_cast<MatrixUnitWindow *>(window);
    const QRect mapped = toCanvasRect(rect);
    output->outputRect = rect;
    output->updateWinAttrInfo();
    output->setGeometry(mapped);
    output->canvasRect = mapped;
}

void MatrixScreen::takeRebuiltSource(CanvasWindow *window, const SourceInfo &source)
{
    static_cast<MatrixUnitWindow *>(window)->replaceSource(source);
    window->updateWinAttrInfo();
}

bool MatrixScreen::dropsRowsOfUnknownSources() const
{
    return true;
}

CanvasScreen::RowsReader MatrixScreen::liveRowsReader() const
{
    const int id = matrixId;
    const QString ip = outputIp;
    // Each run fills the rows afresh: a repeated transaction runs it again.
    return [id, ip](LiveRows &rows) {
        rows.windows.clear();
        rows.windowsRead = SQLiteDB::MatrixWindowTable().Get_Windows(id, ip.toStdString(), rows.windows) == 0;
        rows.audio = outputAudioRow(id, ip);
        rows.audioFound = true;
    };
}

void MatrixScreen::reloadAudioFromRow(const AudioStateInfo &row, bool)
{
    if (!windowsLoaded)
        return;
    audioState = row;
    const bool playing = audioState.status == 1 && audioState.win_id >= 0;
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows))
        entry.first->setAudioState(playing && entry.first->windowId == audioState.win_id);
    emit signalMatrixAudioChange(1);
}

void MatrixScreen::restoreWindows(const std::vector<WindowInfo> &rows, const AudioStateInfo &audio)
{
    if (!windowsLoaded)
        return;
    const RebuildScope scope(this, "restore");
    if (!scope.entered())
        return;
    layOutRows(rows);
    takeAudioState(audio, true);
    recountWindowLoads();
}

void MatrixScreen::restoreAudio(const AudioStateInfo &row)
{
    audioState = row;
    if (audioState.status == 1)
        refreshAudioMarks(&audioState, true);
    else
        buildCloseAudioCmd(fieldText(audioState.source_url), audioState.win_id);
    emit signalMatrixAudioChange(1);
}

void MatrixScreen::resetAudio()
{
    audioState.win_id = -1;
    audioState.status = 0;
    audioState.source_type = 0;
    audioState.b_server = 0;
    std::memset(audioState.source_id, 0, sizeof audioState.source_id);
    std::memset(audioState.source_url, 0, sizeof audioState.source_url);
    for (const QPair<MatrixUnitWindow *, int> &entry : qAsConst(windows))
        entry.first->setAudioState(false);
    buildCloseAudioCmd(QString(), -1);
}

void MatrixScreen::clearAudioState()
{
    audioState.wall_id = matrixId;
    setTextField(audioState.ip, outputIp.toLatin1());
    audioState.win_id = -1;
    audioState.status = 0;
    audioState.source_type = 0;
    std::memset(audioState.source_id, 0, sizeof audioState.source_id);
    std::memset(audioState.source_url, 0, sizeof audioState.source_url);
    storeAudio(AudioStatusColumn);
    emit signalMatrixAudioChange(1);
}

void MatrixScreen::clearWindows()
{
    dropAllWindows();
    storeRows([matrix = matrixId, ip = outputIp.toStdString()] { SQLiteDB::MatrixWindowTable().Clear_Wall_Windows(matrix, ip); },
              "clear");
}

void MatrixScreen::cleanScreen()
{
    sendToOutput(MatrixCommands::buildClearWindowsCmd(true));
    clearWindows();
    if (audioMode == 0)
        closeAudio();
}

void MatrixScreen::openFullScreen(SourceInfo source)
{
    dropAllWindows();
    closeAudio();
    storeRows([matrix = matrixId, ip = outputIp.toStdString()] { SQLiteDB::MatrixWindowTable().Clear_Wall_Windows(matrix, ip); },
              "clear");
    sendToOutput(MatrixCommands::buildClearWindowsCmd(false));
    const QRect whole(0, 0, outputWidth, outputHeight);
    WindowInfo only;
    std::memset(&only, 0, sizeof only);
    only.id = 0;
    only.width = outputWidth;
    only.height = outputHeight;
    buildCheckCmd({only});
    openWindow(&source, whole, nullptr, 0);
}
