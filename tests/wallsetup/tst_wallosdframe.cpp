// The subtitle and corner-logo pop-ups on a 1920 x 1080 page: the editor in the middle
// at three fifths of the page, filled with its light grey, and the page's own colour all
// around it (the corner-logo frame's grey has alpha 1). The picture is kept for CI.
#include "core/uidata.h"
#include "wallsetup/newwallosdframe.h"
#include "wallsetup/wallosdwidget.h"
#include "wallsetup/walltablelogoframe.h"

#include "artifacts.h"
#include "dbtestutil.h"
#include "testenv.h"

#include <QScopedPointer>
#include <QtTest>

#include <cstdlib>

namespace {

const QColor kPage(20, 60, 110);

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestWallOsdFrame : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void screenshot_data();
    void screenshot();

private:
    QScopedPointer<TestEnv> m_env;
    QScopedPointer<FreshDb> m_db;
};

void TestWallOsdFrame::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    m_db.reset(new FreshDb);
    UIData::instance()->setLanguage(0);
}

void TestWallOsdFrame::screenshot_data()
{
    QTest::addColumn<bool>("logos");
    QTest::addColumn<QString>("file");
    QTest::newRow("subtitles") << false << "wall_subtitle_frame.png";
    QTest::newRow("corner logos") << true << "wall_corner_logo_frame.png";
}

void TestWallOsdFrame::screenshot()
{
    QFETCH(bool, logos);
    QFETCH(QString, file);
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, kPage);
    page.setPalette(palette);
    page.setFixedSize(1920, 1080);
    QWidget *frame = logos ? static_cast<QWidget *>(new WallTableLogoFrame(&page))
                           : static_cast<QWidget *>(new NewWallOsdFrame(&page));
    frame->setFixedSize(1920, 1080);
    frame->move(0, 0);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(!frame->isWindow());
    auto *editor = frame->findChild<WallOsdWidget *>();
    QVERIFY(editor);
    QCOMPARE(editor->geometry(), QRect(384, 216, 1152, 648));

    const QImage shot = page.grab().toImage();
    QVERIFY(keepArtifact(shot, file));
    QCOMPARE(shot.size(), QSize(1920, 1080));
    // The editor's own fill at its corners, inside its margin.
    for (const QPoint &p : {QPoint(385, 217), QPoint(385, 862), QPoint(1534, 862)})
        QCOMPARE(shot.pixelColor(p), QColor(250, 250, 250));
    // The page just outside it, and far from it, shows through.
    const int tolerance = logos ? 1 : 0;
    for (const QPoint &p : {QPoint(383, 215), QPoint(1536, 864), QPoint(383, 500), QPoint(900, 864), QPoint(0, 0),
                            QPoint(1919, 1079)})
        QVERIFY2(near(shot.pixelColor(p), kPage, tolerance), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
}

QTEST_MAIN(TestWallOsdFrame)
#include "tst_wallosdframe.moc"
