// The page's real drag picture under Xvfb: an OpenGL view of 160 x 90 that, once a
// drag starts, draws the picture the dragged tile carried. The grab is kept for CI as
// dragpicture.png. The test runs itself inside a private loopback namespace: every
// view's GL set-up starts the log tap on TCP 8863.
#include "pages/pagewidget.h"
#include "preview/winvideowidget.h"

#include "artifacts.h"
#include "currentsource.h"
#include "log/logtap.h"
#include "netns.h"
#include "testfiles.h"
#include "viewenv.h"

#include <QApplication>
#include <QScopeGuard>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// A 256 x 144 I420 picture: red above, blue below.
QByteArray twoColourPicture()
{
    const int w = 256, h = 144;
    QByteArray picture(w * h * 3 / 2, '\0');
    char *y = picture.data();
    char *u = y + w * h;
    char *v = u + w * h / 4;
    for (int row = 0; row < h; ++row)
        std::memset(y + row * w, row < h / 2 ? 81 : 41, size_t(w));
    for (int row = 0; row < h / 2; ++row) {
        std::memset(u + row * w / 2, row < h / 4 ? 90 : 240, size_t(w / 2));
        std::memset(v + row * w / 2, row < h / 4 ? 240 : 110, size_t(w / 2));
    }
    return picture;
}

bool isRed(const QColor &c)
{
    return c.red() > 180 && c.green() < 80 && c.blue() < 80;
}

bool isBlue(const QColor &c)
{
    return c.blue() > 180 && c.red() < 80 && c.green() < 80;
}

} // namespace

class TestDragPicture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_env.reset(new ViewEnv);
        QVERIFY(m_env->isValid());
    }

    void cleanupTestCase()
    {
        delete LogMessageClient::instance(); // stops the tap's threads
        m_env.reset();
    }

    void showsThePayloadPicture()
    {
        CurrentSourceGuard source;
        source.set(sourceRecord("cam-gl", "127.0.0.66", 5, "rtsp://127.0.0.66:8554/live"));
        const int previewBefore = UIData::instance()->getPreviewVal(0);
        const auto restore = qScopeGuard([previewBefore] { UIData::instance()->setPreviewVal(0, previewBefore); });
        UIData::instance()->setPreviewVal(0, 0);

        const QString file = m_env->env.path("p/page.json");
        QVERIFY(writeFile(file, R"({"Control":[]})"));
        PageWidget page(1, 0, file);
        auto *view = qobject_cast<WinVideoWidget *>(page.dragPicture());
        QVERIFY(view);
        QCOMPARE(view->objectName(), QString("dragwidget"));
        QCOMPARE(view->size(), QSize(160, 90));
        QVERIFY(view->isHidden());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QByteArray picture = twoColourPicture();
        QCursor::setPos(page.mapToGlobal(QPoint(400, 300)));
        page.slotOnSignalDragStart(picture.data(), picture.size(), QSize(200, 112));
        QVERIFY(view->isVisible());
        const QImage shot = view->grabFramebuffer();
        QVERIFY(keepArtifact(shot, QStringLiteral("dragpicture.png")));
        QCOMPARE(shot.size(), QSize(160, 90));
        const QColor top = shot.pixelColor(80, 20);
        const QColor bottom = shot.pixelColor(80, 70);
        QVERIFY2(isRed(top), qPrintable(top.name()));
        QVERIFY2(isBlue(bottom), qPrintable(bottom.name()));

        page.slotOnSignalDragEnd(picture.data(), picture.size());
        QVERIFY(view->isHidden());
    }

private:
    QScopedPointer<ViewEnv> m_env;
};

VELSTRO_ISOLATED_TEST_MAIN(TestDragPicture, QApplication)
#include "tst_dragpicture.moc"
