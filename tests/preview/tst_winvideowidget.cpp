// The OpenGL view under Xvfb (Mesa's software renderer on CI): its set-up lines and the
// log tap, the shader variant by vendor, colours against libswscale, orientation, the
// no-input picture and the watchdog at its real timing. The test runs itself inside a
// private loopback namespace: every view's set-up starts the log tap on TCP 8863.
#include "preview/videoviewfactory.h"
#include "preview/winvideowidget.h"

#include "core/uidata.h"
#include "log/logtap.h"

#include "artifacts.h"
#include "hangguard.h"
#include "logcapture.h"
#include "loopbackguard.h"
#include "netns.h"
#include "refdecode.h"
#include "streamgen.h"
#include "viewenv.h"
#include "yuvreference.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

// An empty version means that no context could be made, and initTestCase fails the run on it. The
// four strings also build the log line that setUpLines and movedToAnotherWindow expect, and es
// decides which shader variant the driver can compile.
struct GlStrings
{
    QString version, vendor, renderer, glsl;
    bool es = false;
};

// What the driver reports, read through a context of the test's own.
GlStrings glStrings()
{
    GlStrings s;
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    // On failure the strings stay empty instead of an error being raised here; the caller tests
    // version for that.
    if (!context.create() || !context.makeCurrent(&surface))
        return s;
    QOpenGLFunctions *f = context.functions();
    // glGetString answers only while the context is current, so text() must be called before
    // doneCurrent. A null answer becomes an empty QString.
    const auto text = [f](GLenum name) {
        return QString::fromUtf8(reinterpret_cast<const char *>(f->glGetString(name)));
    };
    s.version = text(GL_VERSION);
    s.vendor = text(GL_VENDOR);
    s.renderer = text(GL_RENDERER);
    s.glsl = text(GL_SHADING_LANGUAGE_VERSION);
    s.es = context.isOpenGLES();
    context.doneCurrent();
    return s;
}

// The caller owns the view. An empty pointer means that the factory made some other kind of view,
// which factoryMakesGlView reports as a failure. The view comes back sized but not shown, so a
// test can still set timings or connect signals before GL set-up.
std::unique_ptr<WinVideoWidget> newView(QSize size = QSize(960, 540))
{
    VideoView *made = VideoViewFactory::create();
    std::unique_ptr<WinVideoWidget> view(dynamic_cast<WinVideoWidget *>(made));
    if (!view) {
        // After a failed cast the unique_ptr holds null and made is the only handle left on the
        // object. Deleting null is harmless, so a factory that returned nothing also ends here.
        delete made;
        return view;
    }
    view->resize(size);
    return view;
}

bool showAndWait(WinVideoWidget *view)
{
    view->show();
    return QTest::qWaitForWindowExposed(view);
}

// Gives a YUV420P picture split into cols x rows flat blocks coloured from the list. If makeFrame
// gives nothing, the empty pointer is passed on unfilled.
AvFramePtr blocks(int width, int height, const QVector<YuvColour> &colours, int cols, int rows)
{
    AvFramePtr frame = makeFrame(width, height, AV_PIX_FMT_YUV420P, 64);
    if (frame)
        fillBlocks(frame.get(), colours, cols, rows);
    return frame;
}

// Places of the no-input picture (256 x 144) and the colours the view's rule gives
// them: a corner of the studio-range black, and the inside of the blue box.
const QPointF kNoinputCornerAt(2.0 / 256, 2.0 / 144);
// Positions are fractions of the picture, so one point serves for each view size. In a 480 x 270
// view this one is pixel (75, 93): 40 / 256 * 480 = 75 and 50 / 144 * 270 = 93.75, cut to 93.
const QPointF kNoinputBoxAt(40.0 / 256, 50.0 / 144);
const QColor kNoinputCorner(16, 16, 16);
const QColor kNoinputBox(37, 46, 122);

// Both fractions must be at least 0 and below 1, since 1.0 would give the column or row just past
// the last. The product is cut, not rounded. Taking fractions lets orientation read the same place
// in a 480 x 270 shot and in its 640 x 360 reference.
QColor colourAt(const QImage &image, QPointF relative)
{
    return image.pixelColor(int(relative.x() * image.width()), int(relative.y() * image.height()));
}

// Both places have to match. The corner alone would also accept a plain dark picture, and the box
// colour is what tells the no-input picture from that.
bool showsNoinput(const QImage &shot)
{
    return colourDistance(colourAt(shot, kNoinputCornerAt), kNoinputCorner) <= 4 &&
           colourDistance(colourAt(shot, kNoinputBoxAt), kNoinputBox) <= 4;
}

// The comparison is exact, unlike the tolerance in showsNoinput: the no-input corner is (16, 16,
// 16), so a no-input picture fails here. Its two probe points are among the five for that reason.
bool allBlack(const QImage &shot)
{
    for (QPointF at : {QPointF(0.1, 0.1), QPointF(0.5, 0.5), kNoinputCornerAt, kNoinputBoxAt, QPointF(0.9, 0.9)})
        if (colourAt(shot, at) != QColor(0, 0, 0))
            return false;
    return true;
}

} // namespace

// Qt Test runs the slots in the order they are declared, with m_env and m_gl filled first by
// initTestCase. Each view belongs to one test, but the log tap and the once-a-run driver line are
// shared by the process. setUpLines therefore has to stay the first test that shows a view: it
// expects that line at info level on the tap.
class TestWinVideoWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_env.reset(new ViewEnv);
        QVERIFY(m_env->isValid());
        m_gl = glStrings();
        if (m_gl.version.isEmpty())
            QFAIL("no OpenGL context: this test runs under xvfb-run");
    }

    void cleanupTestCase()
    {
        delete LogMessageClient::instance(); // stops the tap's threads
        m_env.reset();
    }

    void factoryMakesGlView()
    {
        // This view is never shown, so the checks below see the state its construction leaves.
        std::unique_ptr<WinVideoWidget> view = newView();
        QVERIFY(view);
        // The view is its own widget. The cast is there because QCOMPARE wants both sides to have
        // the same type.
        QCOMPARE(view->widget(), static_cast<QWidget *>(view.get()));
        QCOMPARE(view->skipMode.load(), 0);
        QCOMPARE(view->frozen.load(), false);
    }

    // GL set-up: the driver's four strings as a warning line and to the log tap, the
    // vendor's debug line, a linked and bound program.
    void setUpLines()
    {
        LogMessageClient *tap = LogMessageClient::instance();
        // The port is asked for only once the server is known to have started. When this is false,
        // the checks on the captured log still run and only the reading from the socket is skipped
        // at the end.
        const bool tapOurs = tap->isServerStarted() && tap->server()->boundPort() == 8863;
        QTcpSocket client;
        if (tapOurs) {
            LoopbackGuard::require(QHostAddress(QHostAddress::LocalHost));
            client.connectToHost(QHostAddress(QHostAddress::LocalHost), 8863);
            QVERIFY(client.waitForConnected(kHangGuardMs));
            // A finished connect on the client's side doesn't mean that the tap has taken the
            // connection in. Waiting for a count of 1 makes sure there is a receiver before the
            // view writes its driver line.
            QTRY_COMPARE_WITH_TIMEOUT(tap->server()->clientCount(), 1, kHangGuardMs);
        }

        // Capture starts before the view is made, because the constructor's own line is checked
        // too.
        LogCapture log;
        std::unique_ptr<WinVideoWidget> view = newView();
        QVERIFY(log.contains("WinVideoWidget::WinVideoWidget 1"));
        QVERIFY(showAndWait(view.get()));
        // Waits for either outcome of the bind. A failed bind then ends the wait at once and is
        // reported by the "bind: true" check below, not by a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("bind:"), kHangGuardMs);

        // The space and the newline at the end belong to the message, and indexOf needs the whole
        // entry to be equal. One arg() call with four strings replaces the markers in a single
        // pass, so a percent sign inside a driver string can't be taken for a marker.
        const QString info = QStringLiteral("%1,%2,%3,%4 \n").arg(m_gl.version, m_gl.vendor, m_gl.renderer, m_gl.glsl);
        const int at = log.lines().indexOf(info);
        QVERIFY2(at >= 0, qPrintable(log.lines().join('|')));
        // What the driver is, once a run at info level (later views at debug level): no warning.
        QVERIFY2(log.types().at(at) == QtInfoMsg || log.types().at(at) == QtDebugMsg, qPrintable(info));
        QVERIFY(log.contains("WinVideoWidget::initializeGL 1"));
        // The expected line comes from the same rule the view uses, fed with the strings read by
        // the test's own context. vendorTable checks the rule itself.
        const WinVideoWidget::ShaderChoice choice = WinVideoWidget::chooseShaderVariant(m_gl.vendor, m_gl.version);
        QCOMPARE(log.count(choice.debugLine), 1);
        if (m_gl.vendor.contains("Mesa") && !m_gl.es) {
            // CI: Mesa's software renderer is none of the named vendors.
            QCOMPARE(choice.debugLine, "It is OTHER OPENGL " + m_gl.vendor);
            QCOMPARE(view->shaderVariant(), WinVideoWidget::ShaderVariant::Plain);
        }
        QVERIFY(view->shaderVariant() != WinVideoWidget::ShaderVariant::None);
        QVERIFY(log.contains("link: true"));
        QVERIFY(log.contains("bind: true"));
        QVERIFY(!log.contains("link: false"));

        // Destroyed while the capture is still open, so that the destructor's last line can be
        // read.
        view.reset();
        QVERIFY(log.contains("WinVideoWidget::~WinVideoWidget() end\n"));

        // The skip comes last so that a taken port costs only the socket check and none of those
        // above.
        if (!tapOurs)
            QSKIP("TCP port 8863 is taken by another process: the log tap line was not read");
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        // The message ends in a space and a newline and the tap adds one more newline, hence the
        // ending looked for. TCP may deliver the record in pieces, so they are collected until
        // that ending or the time limit.
        while (!got.endsWith(" \n\n") && timer.elapsed() < kHangGuardMs) {
            client.waitForReadyRead(50);
            got += client.readAll();
        }
        // Anchored at both ends: the driver line must be all the client received, so a debug line
        // reaching the tap would fail the match. The driver text is escaped because it can hold
        // dots and brackets, as in "4.5 (Compatibility Profile) Mesa 22.3.6".
        const QRegularExpression line("^Info     \\| \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\| winvideowidget : \\d+ \\| " +
                                      QRegularExpression::escape(info) + "\\n$");
        QVERIFY2(line.match(QString::fromUtf8(got)).hasMatch(), got.constData());
    }

    // For the named vendors the vendor string alone fixes the result: the Intel row has "Mesa" in
    // its version and is still Intel, and NVIDIA takes the precision variant on a desktop version.
    // For other vendors the version decides, by whether it contains "OpenGL ES" in any case.
    void vendorTable_data()
    {
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("precision");
        QTest::newRow("Intel") << "Intel Open Source Technology Center" << "4.6 (Core Profile) Mesa 22.3.6"
                               << "It is intel OPENGL" << false;
        QTest::newRow("intel, any case") << "intel" << "3.0" << "It is intel OPENGL" << false;
        QTest::newRow("NVIDIA") << "NVIDIA Corporation" << "4.6.0 NVIDIA 535.54" << "It is NVIDIA OPENGL" << true;
        QTest::newRow("AMD") << "AMD" << "4.6.14761" << "It is AMD OPENGL" << false;
        QTest::newRow("ATI") << "ATI Technologies Inc." << "4.5.13399" << "It is AMD OPENGL" << false;
        QTest::newRow("ARM") << "ARM" << "OpenGL ES 3.2 v1.r32p1" << "It is ARM OPENGL" << true;
        QTest::newRow("Qualcomm") << "Qualcomm" << "OpenGL ES 3.2 V@415.0" << "It is QUALCOMM OPENGL" << true;
        QTest::newRow("Apple") << "Apple Inc." << "2.1 Metal - 76.3" << "It is APPLE OPENGL" << true;
        QTest::newRow("other, desktop") << "Mesa/X.org" << "4.5 (Compatibility Profile) Mesa 22.3.6"
                                        << "It is OTHER OPENGL Mesa/X.org" << false;
        QTest::newRow("other, OpenGL ES") << "Mesa" << "OpenGL ES 3.2 Mesa 22.3.6" << "It is OTHER OPENGL Mesa"
                                          << true;
        QTest::newRow("other, opengl in any case") << "Broadcom" << "opengl es 2.0" << "It is OTHER OPENGL Broadcom"
                                                   << true;
    }
    void vendorTable()
    {
        QFETCH(QString, vendor);
        QFETCH(QString, version);
        QFETCH(QString, line);
        QFETCH(bool, precision);
        const WinVideoWidget::ShaderChoice choice = WinVideoWidget::chooseShaderVariant(vendor, version);
        QCOMPARE(choice.debugLine, line);
        QCOMPARE(choice.precision, precision);
    }

    // Desktop OpenGL has no precision statement: a view that chose that variant builds
    // the plain one and says so.
    void precisionVariantFallsBack()
    {
        if (m_gl.es)
            QSKIP("OpenGL ES compiles the precision variant");
        QOffscreenSurface surface;
        surface.create();
        QOpenGLContext context;
        QVERIFY(context.create());
        QVERIFY(context.makeCurrent(&surface));
        // A failing QVERIFY returns from the middle of the function, so the context is released by
        // a guard and not by a last line.
        auto done = qScopeGuard([&] { context.doneCurrent(); });
        // Declared after the guard and so destroyed before it: if a check fails early, the
        // programs owned here are still deleted with the context current.
        QObject owner;
        LogCapture log;
        // Starts as None so that finding Plain afterwards proves that buildProgram wrote it.
        WinVideoWidget::ShaderVariant variant = WinVideoWidget::ShaderVariant::None;
        QOpenGLShaderProgram *program = WinVideoWidget::buildProgram(&owner, true, &variant);
        QVERIFY(program);
        QVERIFY(program->isLinked());
        QCOMPARE(variant, WinVideoWidget::ShaderVariant::Plain);
        QCOMPARE(log.count("WinVideoWidget: the precision shaders failed, the plain shaders run"), 1);
        // One child only: the program that failed must not stay behind with the owner once the
        // plain one is built.
        QCOMPARE(owner.findChildren<QOpenGLShaderProgram *>().size(), 1);

        // Without this the message of the first build would still be there and fail the check
        // below.
        log.clear();
        program = WinVideoWidget::buildProgram(&owner, false, &variant);
        QVERIFY(program);
        QCOMPARE(variant, WinVideoWidget::ShaderVariant::Plain);
        QVERIFY(!log.contains("shaders failed"));
        qDeleteAll(owner.children()); // with the context current
    }

    // Colours: every block centre within 3 of libswscale's conversion with the view's
    // coefficients, for a picture given directly and for one decoded from H.264; the
    // odd chroma width of 1366 x 768 reads without shear.
    void coloursAgainstSwscale_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QSize>("size");
        QTest::newRow("flat blocks 1920 x 1080") << "blocks" << QSize(1920, 1080);
        QTest::newRow("decoded H.264 1920 x 1080") << "h264" << QSize(1920, 1080);
        // The chroma planes are 1366 / 2 = 683 samples wide. If the row length were taken wrongly,
        // each row would start a little further off and the blocks would slant.
        QTest::newRow("flat blocks 1366 x 768") << "blocks" << QSize(1366, 768);
    }
    void coloursAgainstSwscale()
    {
        QFETCH(QString, source);
        QFETCH(QSize, size);
        AvFramePtr frame;
        if (source == "h264") {
            StreamGen gen({QStringLiteral("libx264"), size.width(), size.height(), 25, 25, AV_PIX_FMT_YUV420P});
            QVERIFY2(gen.isValid(), qPrintable(gen.error()));
            auto pictures = RefDecode::decode(gen.codecId(), gen.encodeClip(1, [](AVFrame *f, int) {
                fillBlocks(f, blockPalette(), 4, 3);
            }));
            // Also guards the index below: one picture goes into the encoder and exactly one must
            // come out.
            QCOMPARE(int(pictures.size()), 1);
            frame = std::move(pictures[0].frame);
        } else {
            frame = blocks(size.width(), size.height(), blockPalette(), 4, 3);
        }
        QVERIFY(frame);

        std::unique_ptr<WinVideoWidget> view = newView();
        QVERIFY(showAndWait(view.get()));
        view->setFrame(frame.get());
        const QImage shot = view->grabFramebuffer();
        QCOMPARE(shot.size(), QSize(960, 540));
        // The reference is converted from the very frame the view was given. For H.264 that is the
        // decoded picture, so coding loss is on both sides and only the view's conversion is
        // measured. An empty result means that the blocks agree.
        const QString diff = compareBlockCentres(shot, referenceRgb(frame.get()), 4, 3);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        if (QTest::currentDataTag() == QLatin1String("flat blocks 1920 x 1080"))
            QVERIFY(keepArtifact(shot, QStringLiteral("winvideowidget_picture.png")));
    }

    // The picture's first row is at the top and its first column at the left.
    void orientation()
    {
        const QVector<YuvColour> palette = blockPalette();
        // Four different colours, one to each quarter, so a flip on either axis or a half turn
        // puts a wrong colour at some corner.
        const QVector<YuvColour> corners = {palette[2], palette[3], palette[4], palette[5]};
        AvFramePtr frame = blocks(640, 360, corners, 2, 2);
        std::unique_ptr<WinVideoWidget> view = newView(QSize(480, 270));
        QVERIFY(showAndWait(view.get()));
        view->setFrame(frame.get());
        const QImage shot = view->grabFramebuffer();
        const QImage reference = referenceRgb(frame.get());
        for (QPointF at : {QPointF(0.05, 0.05), QPointF(0.95, 0.05), QPointF(0.05, 0.95), QPointF(0.95, 0.95)}) {
            const QColor got = colourAt(shot, at);
            const QColor want = colourAt(reference, at);
            QVERIFY2(colourDistance(got, want) <= 3,
                     qPrintable(QString("%1,%2: %3, want %4").arg(at.x()).arg(at.y()).arg(got.name(), want.name())));
        }
        // The first block is the red one, the last the yellow one.
        QVERIFY(colourAt(shot, QPointF(0.05, 0.05)).red() > 180);
        // These two checks use fixed limits and not the reference, so they would also notice a
        // mistake that referenceRgb shared with the view.
        QVERIFY(colourAt(shot, QPointF(0.95, 0.95)).green() > 180);
    }

    // A new size reallocates the picture; the next paint shows the new one.
    void sizeChange()
    {
        QVector<YuvColour> reversed = blockPalette();
        // The order is turned round so that remains of the small picture show up as wrong colours
        // in the large one.
        std::reverse(reversed.begin(), reversed.end());
        AvFramePtr small = blocks(640, 360, blockPalette(), 4, 3);
        AvFramePtr large = blocks(1920, 1080, reversed, 4, 3);
        std::unique_ptr<WinVideoWidget> view = newView(QSize(480, 270));
        QVERIFY(showAndWait(view.get()));
        view->setFrame(small.get());
        QVERIFY(compareBlockCentres(view->grabFramebuffer(), referenceRgb(small.get()), 4, 3).isEmpty());
        view->setFrame(large.get());
        // Read before the next grab: the new size has to be in place once setFrame returns, not
        // only after a paint.
        QCOMPARE(view->frames()->pictureSize(), QSize(1920, 1080));
        const QString diff = compareBlockCentres(view->grabFramebuffer(), referenceRgb(large.get()), 4, 3);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // showWaiting: the no-input picture at the next paint, until a picture comes.
    void showWaitingShowsNoInput()
    {
        std::unique_ptr<WinVideoWidget> view = newView();
        QVERIFY(showAndWait(view.get()));
        AvFramePtr frame = blocks(1920, 1080, blockPalette(), 4, 3);
        view->setFrame(frame.get());
        // Shows that the test for the no-input picture says no to a real one, so the yes further
        // down is due to showWaiting.
        QVERIFY(!showsNoinput(view->grabFramebuffer()));
        view->showWaiting();
        const QImage waiting = view->grabFramebuffer();
        // Kept before it is judged, so the picture is there to look at when the check fails.
        QVERIFY(keepArtifact(waiting, QStringLiteral("winvideowidget_noinput.png")));
        QVERIFY2(showsNoinput(waiting), qPrintable(colourAt(waiting, kNoinputBoxAt).name()));
        view->setFrame(frame.get());
        QVERIFY(compareBlockCentres(view->grabFramebuffer(), referenceRgb(frame.get()), 4, 3).isEmpty());
    }

    // At the real timing: a shown view that gets nothing draws nothing until the second
    // tick, about 3.2 s after GL set-up, then the no-input picture.
    void noSignalAtRealTiming()
    {
        std::unique_ptr<WinVideoWidget> view = newView(QSize(480, 270));
        QList<bool> states;
        QList<qint64> times;
        QElapsedTimer clock;
        // Connected before the view is shown, because the ticks are counted from GL set-up. The
        // signal comes with false as well as true, so both the values and their times are
        // recorded.
        connect(view.get(), &WinVideoWidget::nosignal, view.get(), [&](bool enable) {
            states.append(enable);
            times.append(clock.elapsed());
        });
        clock.start();
        QVERIFY(showAndWait(view.get()));
        QTRY_COMPARE_WITH_TIMEOUT(states.size(), 1, kHangGuardMs);
        QCOMPARE(states[0], false);
        // Here and for the gap between the ticks only a lower limit is checked: a busy machine can
        // make a tick late, and the wait's own time limit covers that side.
        QVERIFY(times[0] >= 150);
        // Grabbing paints the view, so this shows that a paint between the two ticks still draws
        // nothing.
        QVERIFY(allBlack(view->grabFramebuffer()));
        QTRY_COMPARE_WITH_TIMEOUT(states.size(), 2, 10000);
        QCOMPARE(states[1], true);
        QVERIFY2(times[1] - times[0] >= 2800, qPrintable(QString::number(times[1] - times[0])));
        QVERIFY(showsNoinput(view->grabFramebuffer()));
    }

    // A frozen view keeps its picture and never turns to no signal.
    void frozenKeepsPicture()
    {
        std::unique_ptr<WinVideoWidget> view = newView(QSize(480, 270));
        // Set before the view is shown, so the watchdog runs at the short timing from its first
        // tick.
        view->frames()->setWatchdogTiming(60, 20);
        QSignalSpy ticks(view.get(), &WinVideoWidget::nosignal);
        QVERIFY(showAndWait(view.get()));
        AvFramePtr frame = blocks(640, 360, blockPalette(), 4, 3);
        view->setFrame(frame.get());
        // Set only after the first picture is in, since a frozen view takes no new one.
        view->frozen = true;
        const int before = ticks.count();
        // A single flat colour, which would fail the block comparison at the end if the view
        // accepted it.
        AvFramePtr other = blocks(640, 360, {{200, 100, 150}}, 1, 1);
        view->setFrame(other.get());
        // qWait keeps the event loop running, so a watchdog still active would have its chance:
        // 600 ms at 60 ms each. The count must not move at all, whether with true or false.
        QTest::qWait(600); // ten periods
        QCOMPARE(ticks.count(), before);
        QVERIFY(compareBlockCentres(view->grabFramebuffer(), referenceRgb(frame.get()), 4, 3).isEmpty());
    }

    // Moved to another window, the view sets GL up again and shows the same picture.
    void movedToAnotherWindow()
    {
        QWidget first;
        QWidget second;
        first.resize(480, 270);
        second.resize(480, 270);
        // Declared after both windows and so destroyed first. It then leaves its parent by itself,
        // and no window deletes a child that this pointer also owns.
        std::unique_ptr<WinVideoWidget> view = newView(QSize(480, 270));
        view->setParent(&first);
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        AvFramePtr frame = blocks(640, 360, blockPalette(), 4, 3);
        view->setFrame(frame.get());
        QVERIFY(compareBlockCentres(view->grabFramebuffer(), referenceRgb(frame.get()), 4, 3).isEmpty());

        // Starts after the set-up in the first window, so the single initializeGL line counted
        // below is the one caused by the move.
        LogCapture log;
        view->setParent(&second);
        // setParent hides a widget that was visible, so showing the new window alone would not
        // bring the view back.
        view->show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        // No setFrame follows the move: the picture has to come from what the view kept.
        const QString diff = compareBlockCentres(view->grabFramebuffer(), referenceRgb(frame.get()), 4, 3);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(log.count("WinVideoWidget::initializeGL 1"), 1);
        // Said again only at debug level: the run named its driver already.
        const int again = log.lines().indexOf(
            QStringLiteral("%1,%2,%3,%4 \n").arg(m_gl.version, m_gl.vendor, m_gl.renderer, m_gl.glsl));
        QVERIFY2(again >= 0, qPrintable(log.lines().join('|')));
        // Holds even when this test is run alone, because the set-up in the first window has
        // already named the driver.
        QCOMPARE(log.types().at(again), QtDebugMsg);
        // Qt uses these words when it complains about GL objects handled without their context
        // being current. The check is made after the move and again after destruction, the two
        // moments when GL objects are released.
        QVERIFY2(!log.contains("current context"), qPrintable(log.lines().join('|')));
        view.reset();
        QVERIFY(!log.contains("current context"));
    }

private:
    // Made before the first view and released in cleanupTestCase, after the log tap is gone.
    std::unique_ptr<ViewEnv> m_env;
    // Read once in initTestCase and only compared against afterwards.
    GlStrings m_gl;
};

VELSTRO_ISOLATED_TEST_MAIN(TestWinVideoWidget, QApplication)
#include "tst_winvideowidget.moc"
