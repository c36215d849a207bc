// The live view's costs per 1080p picture, as relative figures:
//  1. setFrame (the copy into the picture plus the drag copy) against av_image_copy of
//     the same frame into one I420 block, the anchor; for packed and for padded lines.
//  2. A paint that loads the three textures with glTexImage2D every time against one
//     that allocates them once per size and updates them with glTexSubImage2D; both
//     with the view's own shader program and quad, rendering into a 960 x 540 target.
//  3. The view's own paintGL, for comparison with the two.
// Run by hand under a display with OpenGL, for example:
//   scripts/netns-run xvfb-run -a -s "-screen 0 1920x1080x24" build-tests/bin/bench_winvideowidget
#include "preview/videoframestore.h"
#include "preview/winvideowidget.h"

#include "log/logtap.h"

#include "streamgen.h"
#include "viewenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>
#include <utility>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Milliseconds per run of work, over count runs after a few unmeasured ones.
double msPer(int count, const std::function<void()> &work)
{
    for (int i = 0; i < 3; ++i)
        work();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        work();
    return timer.nsecsElapsed() / 1e6 / count;
}

// The machine is shared: the two are measured in turns, and the best turn of each counts.
constexpr int kTurns = 7;
std::pair<double, double> bestOfTurns(int count, const std::function<void()> &a, const std::function<void()> &b)
{
    double bestA = 1e9;
    double bestB = 1e9;
    for (int turn = 0; turn < kTurns; ++turn) {
        bestA = std::min(bestA, msPer(count, a));
        bestB = std::min(bestB, msPer(count, b));
    }
    return {bestA, bestB};
}

AvFramePtr picture(int allocatedWidth)
{
    AvFramePtr frame = makeFrame(allocatedWidth, kHeight, AV_PIX_FMT_YUV420P, 64);
    fillBlocks(frame.get(), {{16, 128, 128}, {235, 90, 200}, {81, 90, 240}, {145, 54, 34}}, 2, 2);
    frame->width = kWidth; // a wider allocation leaves padded lines
    return frame;
}

void benchCopies()
{
    std::printf("setFrame against av_image_copy, per 1080p picture\n");
    for (int allocated : {kWidth, kWidth + 64}) {
        AvFramePtr frame = picture(allocated);
        VideoFrameStore store;
        store.setShown(true);
        QByteArray block(kWidth * kHeight * 3 / 2, '\0');
        uint8_t *dst[4] = {reinterpret_cast<uint8_t *>(block.data()), nullptr, nullptr, nullptr};
        dst[1] = dst[0] + kWidth * kHeight;
        dst[2] = dst[1] + kWidth * kHeight / 4;
        int dstStride[4] = {kWidth, kWidth / 2, kWidth / 2, 0};
        const auto [view, anchor] = bestOfTurns(
            100, [&] { store.setFrame(frame.get()); },
            [&] {
                av_image_copy(dst, dstStride, const_cast<const uint8_t **>(frame->data), frame->linesize,
                              AV_PIX_FMT_YUV420P, kWidth, kHeight);
            });
        std::printf("  Y lines of %d bytes: setFrame %.3f ms, av_image_copy %.3f ms, ratio %.2f\n",
                    frame->linesize[0], view, anchor, view / anchor);
    }
}

// The two ways of loading the textures, drawn with the view's program and its loader.
class PaintBench : protected QOpenGLFunctions
{
public:
    bool setUp()
    {
        m_surface.create();
        if (!m_context.create() || !m_context.makeCurrent(&m_surface))
            return false;
        initializeOpenGLFunctions();
        m_target.reset(new QOpenGLFramebufferObject(960, 540));
        m_target->bind();
        glViewport(0, 0, 960, 540);
        WinVideoWidget::ShaderVariant variant;
        m_program = WinVideoWidget::buildProgram(&m_owner, false, &variant);
        if (!m_program)
            return false;
        static const GLfloat quad[16] = {-1, -1, -1, 1, 1, 1, 1, -1, 0, 1, 0, 0, 1, 0, 1, 1};
        m_vertices.create();
        m_vertices.bind();
        m_vertices.allocate(quad, sizeof quad);
        m_program->bind();
        m_program->enableAttributeArray(3);
        m_program->enableAttributeArray(4);
        m_program->setAttributeBuffer(3, GL_FLOAT, 0, 2, 8);
        m_program->setAttributeBuffer(4, GL_FLOAT, 32, 2, 8);
        glGenTextures(3, m_textures);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        m_picture = QByteArray(kWidth * kHeight * 3 / 2, '\x60');
        return true;
    }
    ~PaintBench()
    {
        if (m_context.makeCurrent(&m_surface)) {
            glDeleteTextures(3, m_textures);
            m_vertices.destroy();
            m_target.reset();
            qDeleteAll(m_owner.children());
            m_context.doneCurrent();
        }
    }

    QString renderer()
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
    }

    // The best turns of both ways.
    std::pair<double, double> compare(int count)
    {
        return bestOfTurns(
            count, [this] { paintOnce(true); }, [this] { paintOnce(false); });
    }

private:
    void paintOnce(bool allocateEveryTime)
    {
        const auto *y = reinterpret_cast<const uchar *>(m_picture.constData());
        const uchar *planes[3] = {y, y + kWidth * kHeight, y + kWidth * kHeight * 5 / 4};
        for (int i = 0; i < 3; ++i) {
            const int w = i ? kWidth / 2 : kWidth;
            const int h = i ? kHeight / 2 : kHeight;
            WinVideoWidget::loadPlane(this, m_textures[i], i, planes[i], w, h, allocateEveryTime || !m_allocated);
        }
        m_allocated = true;
        m_program->setUniformValue("tex_y", 0);
        m_program->setUniformValue("tex_u", 1);
        m_program->setUniformValue("tex_v", 2);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        glFinish();
    }

    bool m_allocated = false;
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    std::unique_ptr<QOpenGLFramebufferObject> m_target;
    QObject m_owner;
    QOpenGLShaderProgram *m_program = nullptr;
    QOpenGLBuffer m_vertices{QOpenGLBuffer::VertexBuffer};
    GLuint m_textures[3] = {0, 0, 0};
    QByteArray m_picture;
};

// The view's own paint, called directly with its context current.
class MeasuredView : public WinVideoWidget
{
public:
    double paint(int count)
    {
        makeCurrent();
        double ms = 1e9;
        for (int turn = 0; turn < kTurns; ++turn)
            ms = std::min(ms, msPer(count, [this] {
                     paintGL();
                     context()->functions()->glFinish();
                 }));
        doneCurrent();
        return ms;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ViewEnv env;
    if (!env.isValid()) {
        std::fprintf(stderr, "no working folder\n");
        return 1;
    }
    benchCopies();

    double everyTime = 0;
    double once = 0;
    {
        PaintBench bench;
        if (!bench.setUp()) {
            std::fprintf(stderr, "no OpenGL context: run under xvfb-run\n");
            return 1;
        }
        std::printf("paint of one 1080p picture into 960 x 540 (%s)\n", qPrintable(bench.renderer()));
        std::tie(everyTime, once) = bench.compare(30);
    }
    std::printf("  glTexImage2D every paint %.3f ms, allocated once + glTexSubImage2D %.3f ms, ratio %.2f\n",
                everyTime, once, everyTime / once);

    MeasuredView view;
    view.resize(960, 540);
    view.show();
    AvFramePtr frame = picture(kWidth);
    view.setFrame(frame.get());
    app.processEvents();
    std::printf("  the view's paintGL %.3f ms\n", view.paint(30));
    view.hide();
    delete LogMessageClient::instance(); // the view's set-up started the log tap
    return 0;
}
