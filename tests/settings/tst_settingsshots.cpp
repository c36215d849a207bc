// Headless pictures of the KVM window and the crop pop-up on a 1920 x 1080 page, kept as CI
// artifacts: the KVM title bar's translucent red over the view, centred at the top; the
// crop pop-up's inner frame in the middle and the page's own colour all around it.
#include "core/uidata.h"
#include "settings/kvmcontrolform.h"
#include "settings/kvmpreviewframe.h"
#include "settings/kvmpreviewwidget.h"
#include "settings/sourcecropframe.h"

#include "artifacts.h"
#include "dbtestutil.h"
#include "grabprobe.h"
#include "hangguard.h"
#include "plainvideoviews.h"
#include "testenv.h"
#include "threadcount.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <cstring>

namespace {

const QSize kPage(1920, 1080);
const QColor kPageColor(20, 140, 60);

SourceInfo encoderRecord()
{
    SourceInfo s;
    std::memset(&s, 0, sizeof s);
    std::strncpy(s.id, "src-1", sizeof s.id - 1);
    std::strncpy(s.name, "shot", sizeof s.name - 1);
    s.type = 1;
    s.width = 1920;
    s.height = 1080;
    // No address: the pictures need no encoder, and nothing is sent.
    return s;
}

} // namespace

class TestSettingsShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void kvmTitleBar();
    void cropFrame();

private:
    QScopedPointer<TestEnv> m_env;
};

void TestSettingsShots::initTestCase()
{
    m_env.reset(new TestEnv);
    QVERIFY(m_env->isValid());
    // Messages and labels in the source language, stored in a database of the test's own.
    FreshDb db;
    UIData::instance()->setLanguage(0);
}

void TestSettingsShots::cleanup()
{
    // The stream threads a row started end within it: one still running would log, or
    // read settings, after the row.
    QTRY_COMPARE_WITH_TIMEOUT(liveClientThreads(), 0, kHangGuardMs);
}

void TestSettingsShots::kvmTitleBar()
{
    FreshDb db;
    PlainVideoViews views;
    QScopedPointer<QWidget> page(makeBackdrop(kPageColor, kPage));
    auto *kvm = new KvmPreviewFrame(page.data());
    kvm->setFixedSize(kPage);
    kvm->move(0, 0);
    kvm->setStreamType(1);
    kvm->setSourceInfo(encoderRecord());
    kvm->startPreview();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.data()));
    flushEvents();

    KvmControlForm *bar = kvm->previewWidget()->controlForm();
    QCOMPARE(bar->geometry(), QRect(760, 0, 400, 63));
    QVERIFY(!kvm->isWindow());
    const QImage shot = page->grab().toImage();
    QVERIFY(keepArtifact(shot, "kvm-window.png"));
    bar->hide();
    const QImage under = page->grab().toImage();
    bar->show();
    QVERIFY(keepArtifact(under, "kvm-window-without-bar.png"));

    // Inside the bar, left of the name (the spacer), away from its outline.
    const QColor fill(255, 0, 0, 100);
    for (const QPoint &p : {QPoint(770, 10), QPoint(790, 31), QPoint(775, 55)}) {
        const QColor expected = blendOver(fill, under.pixelColor(p));
        QVERIFY2(colorNear(shot.pixelColor(p), expected, 3),
                 qPrintable(describePixel(shot, p) + " expected " + expected.name()));
    }
    // Beside the bar the view shows as it is.
    for (const QPoint &p : {QPoint(750, 30), QPoint(1170, 30), QPoint(960, 70)})
        QVERIFY2(colorNear(shot.pixelColor(p), under.pixelColor(p), 0), qPrintable(describePixel(shot, p)));

    // The offsets button shows its picture, not its "..." stand-in text: ink of another
    // colour than the button's own over most of the button.
    QToolButton *offsets = bar->offsetsButton();
    const QRect box(offsets->mapTo(page.data(), QPoint(0, 0)), offsets->size());
    const QColor face = shot.pixelColor(box.topLeft() + QPoint(1, 1));
    const QRect ink = inkBounds(shot, [face](const QColor &c) { return !colorNear(c, face, 40); },
                                box.adjusted(2, 2, -2, -2));
    QVERIFY2(ink.width() >= box.width() / 2 && ink.height() >= box.height() / 2,
             qPrintable(QStringLiteral("ink %1x%2 in %3x%4").arg(ink.width()).arg(ink.height())
                            .arg(box.width()).arg(box.height())));
    // The close button's picture is there: the bar registered the pictures it uses.
    QVERIFY(!bar->closeButton()->icon().pixmap(60, 60).isNull());
}

void TestSettingsShots::cropFrame()
{
    FreshDb db;
    QScopedPointer<QWidget> page(makeBackdrop(kPageColor, kPage));
    auto *crop = new SourceCropFrame(page.data());
    crop->setSourceInfo(encoderRecord());
    crop->setFixedSize(kPage);
    crop->move(0, 0);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.data()));
    flushEvents();
    const QImage shot = page->grab().toImage();
    QVERIFY(keepArtifact(shot, "crop-frame.png"));
    // Its close button has its picture: the frame registered the pictures it uses.
    auto *close = crop->findChild<QPushButton *>("ExBtn");
    QVERIFY(close);
    QVERIFY(!close->icon().pixmap(28, 28).isNull());

    const QRect inner(576, 216, 768, 648);
    QCOMPARE(crop->findChild<QWidget *>("PopWidget")->geometry(), inner);
    // The page shows untouched all around the inner frame.
    const QRect outside[] = {QRect(0, 0, 1920, 216), QRect(0, 864, 1920, 216), QRect(0, 216, 576, 648),
                             QRect(1344, 216, 576, 648)};
    for (const QRect &r : outside) {
        const QRect foreign = inkBounds(shot, [](const QColor &c) { return !colorNear(c, kPageColor, 0); }, r);
        QVERIFY2(foreign.isEmpty(), qPrintable(describePixel(shot, foreign.topLeft())));
    }
    // The inner frame is opaque and not the page's colour, up to its edges.
    const QColor panel = shot.pixelColor(inner.topLeft() + QPoint(2, 2));
    QVERIFY(!colorNear(panel, kPageColor, 10));
    for (const QPoint &p : {inner.topLeft(), inner.bottomRight(), QPoint(inner.left(), inner.bottom()),
                            QPoint(inner.right(), inner.top())})
        QVERIFY2(colorNear(shot.pixelColor(p), panel, 0), qPrintable(describePixel(shot, p)));
}

QTEST_MAIN(TestSettingsShots)
#include "tst_settingsshots.moc"
