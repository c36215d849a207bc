// Every caption of the shipped pages, drawn on a screen of the size the pages are made for
// (1920 x 1080, under Xvfb), so the glyphs are the operator's: in each language, on the
// main page and the tools page, the cores of the glyphs against the control under them.
#include "core/globaldata.h"
#include "widgets/myqbutton.h"
#include "widgets/mystatusbutton.h"
#include "widgets/myswitchbutton.h"

#include "artifacts.h"
#include "dbtestutil.h"
#include "grabprobe.h"
#include "shippedpage.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QtTest>

namespace {

// The radius of a styled button's corners.
constexpr int kCorner = 4;

} // namespace

class TestShippedCaptions : public QObject
{
    Q_OBJECT
private slots:
    void captionsReadable_data();
    void captionsReadable();
};

void TestShippedCaptions::captionsReadable_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("pageIndex");
    for (const char *lang : {"zh_cn", "zh_tw", "en", "ru"}) {
        QTest::addRow("%s main page", lang) << QString(lang) << 0;
        QTest::addRow("%s tools page", lang) << QString(lang) << 1;
    }
}

// Every caption of a shipped page as the page draws it with the program's style sheet,
// while the wall is current and while the matrix is (each shows controls of its own), in
// every look it takes (a button normal and selected or pressed, a two-state button and a
// sliding switch on and off), and every label: the cores of the glyphs' strokes (not one
// best pixel) contrast at least 4.5:1 with what lies under them. The grabs are kept for CI.
void TestShippedCaptions::captionsReadable()
{
    QFETCH(QString, lang);
    QFETCH(int, pageIndex);
    ShippedPage first(lang, {}, pageIndex);
    QVERIFY(first.page);
    GlobalData::instance()->loadStyleSheet();
    // As the start-up does: the program's fonts draw the strokes the operator sees.
    GlobalData::instance()->loadFonts();
    const auto unstyle = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    QVERIFY(!qApp->styleSheet().isEmpty());
    PageWidget &page = *first.page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QStringList shortOnes;
    QSet<QString> measured;
    // The caption drawn in part of w (in w's coordinates).
    auto measureIn = [&](QWidget *w, const QRect &part, const QString &caption, const QString &look) {
        flushEvents();
        const QRect box(w->mapTo(&page, part.topLeft()), part.size());
        const QImage shot = page.grab(box).toImage().convertToFormat(QImage::Format_RGB32);
        QColor back, ink;
        const double ratio = glyphCoreContrast(shot, shot.rect(), &back, &ink);
        const QString figure = QStringLiteral("%1 %2 '%3' %4: %5 on %6, %7:1")
                                   .arg(lang, w->objectName(), caption, look, ink.name(), back.name())
                                   .arg(ratio, 0, 'f', 2);
        qInfo().noquote() << figure;
        measured << w->objectName() + '|' + caption + '|' + look;
        if (ratio < 4.5)
            shortOnes << figure;
    };
    // inset keeps a button's rounded corners, where the page shows, out of the probe.
    auto measure = [&](QWidget *w, const QString &caption, const QString &look, int inset) {
        measureIn(w, w->rect().adjusted(inset, inset, -inset, -inset), caption, look);
    };
    for (int wallType : {1, 0}) {
        if (wallType == 0)
            page.slotOnWallChange(0, PageFixtureDb::kMatrixWithOutput);
        // The canvases and the scene strip build from reads of the database thread: the
        // widgets measured are those the reads built, not ones a late read replaces.
        for (int i = 0; i < 20 && (i == 0 || DbWorker::instance()->backlog() > 0); ++i) {
            settleDatabaseWrites();
            flushEvents();
        }
        QVERIFY(keepArtifact(page.grab().toImage(), QStringLiteral("captions_%1_%2_%3.png")
                                                        .arg(lang).arg(pageIndex).arg(wallType ? "wall" : "matrix")));
        const QList<QWidget *> found = page.findChildren<QWidget *>();
        const QList<QPointer<QWidget>> widgets(found.begin(), found.end());
        for (QWidget *w : widgets) {
            if (!w || !w->isVisible())
                continue;
            if (auto *button = qobject_cast<MyQButton *>(w)) {
                if (button->contentHidden() || button->styledText().trimmed().isEmpty())
                    continue;
                const bool selected = button->isSelected();
                measure(button, button->styledText(), selected ? "selected" : "normal", kCorner);
                button->onSelect(!selected);
                measure(button, button->styledText(), selected ? "normal" : "selected", kCorner);
                button->onSelect(selected);
            } else if (auto *twoState = qobject_cast<MyStatusButton *>(w)) {
                const int status = twoState->status();
                for (int look : {status, status ? 0 : 1}) {
                    twoState->setStatus(look);
                    if (!twoState->shownText().trimmed().isEmpty())
                        measure(twoState, twoState->shownText(), look ? "on" : "off", kCorner);
                }
                twoState->setStatus(status);
            } else if (auto *slide = qobject_cast<MySwitchButton *>(w)) {
                // The text on the free side of the track, off the knob and the rounded ends.
                const bool checked = slide->isChecked();
                for (bool on : {checked, !checked}) {
                    slide->setAnimation(false);
                    slide->setChecked(on);
                    const QString text = on ? slide->textOn() : slide->textOff();
                    if (text.trimmed().isEmpty())
                        continue;
                    const int knob = slide->height() - 2 * slide->space();
                    const int inset = slide->height() / 4;
                    const QRect free(on ? inset : knob + inset, inset, slide->width() - knob - 2 * inset,
                                     slide->height() - 2 * inset);
                    measureIn(slide, free, text, on ? "on" : "off");
                }
                slide->setChecked(checked);
            } else if (auto *label = qobject_cast<QLabel *>(w)) {
                if (!label->text().trimmed().isEmpty())
                    measure(label, label->text(), QStringLiteral("label"), 0);
            }
        }
    }
    // The page's buttons were found: a page of at least ten captions.
    QVERIFY2(measured.size() >= 10, qPrintable(QString::number(measured.size())));
    QVERIFY2(shortOnes.isEmpty(), qPrintable(shortOnes.join('\n')));
}

QTEST_MAIN(TestShippedCaptions)
#include "tst_shippedcaptions.moc"
