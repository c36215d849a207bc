// Dialogs and pages on a light background, as the program's style sheet draws them:
// "Create wall", the binding dialog, the scene and plan editors, the rename box, a node
// maintenance page and the subtitle editor. Each is grabbed (kept as a CI artifact) and
// every text shown in it probed: its contrast against the background under it reaches
// the 4.5:1 of WCAG. Check boxes, in the dark decoder list and on the light maintenance
// page, stand out from their background whether checked or not, and so do the light
// pop-ups' close crosses.
#include "core/globaldata.h"
#include "core/uidata.h"
#include "db/outputtable.h"
#include "scenes/newplanframe.h"
#include "scenes/newsceneframe.h"
#include "settings/moresettingform.h"
#include "settings/rxwidget.h"
#include "settings/settinglayout.h"
#include "wallsetup/bindnodedlg.h"
#include "wallsetup/createscreendlg.h"
#include "wallsetup/wallosdwidget.h"
#include "widgets/myinputdlg.h"
#include "widgets/myswitchbutton.h"

#include "artifacts.h"
#include "dbtestutil.h"
#include "decoderrows.h"
#include "grabprobe.h"
#include "netns.h"
#include "settingsfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {

const double kTextContrast = 4.5; // WCAG 2, normal text
const double kMarkContrast = 3.0; // WCAG 2, user interface components
const char *const kLanguageNames[] = {"zh_cn", "zh_tw", "en", "ru"};

// The rectangle of w in the coordinates of its window's grab.
QRect inWindow(const QWidget *w, const QRect &rect)
{
    return QRect(w->mapTo(w->window(), rect.topLeft()), rect.size());
}

// "class 'text': ratio (ink on background)" for every shown text under root whose
// contrast falls short. Widgets that set their own colours are their own business.
QStringList unreadableTexts(const QWidget *root, const QImage &shot)
{
    QStringList out;
    auto probe = [&](const QWidget *w, const QString &text, const QRect &rect) {
        if (text.trimmed().isEmpty() || !w->isVisible() || !w->styleSheet().isEmpty() || rect.isEmpty())
            return;
        QColor back, ink;
        const double ratio = inkContrast(shot, inWindow(w, rect), &back, &ink);
        if (ratio < kTextContrast)
            out << QStringLiteral("%1 '%2': %3 (%4 on %5)")
                       .arg(w->metaObject()->className(), text)
                       .arg(ratio, 0, 'f', 2)
                       .arg(ink.name(), back.name());
    };
    for (const QWidget *w : root->findChildren<const QWidget *>()) {
        if (const auto *label = qobject_cast<const QLabel *>(w))
            probe(label, label->text(), label->contentsRect());
        else if (const auto *box = qobject_cast<const QCheckBox *>(w))
            probe(box, box->text(), box->rect().adjusted(22, 0, 0, 0));
        else if (const auto *edit = qobject_cast<const QLineEdit *>(w))
            probe(edit, edit->text(), edit->rect().adjusted(3, 3, -3, -3));
    }
    return out;
}

} // namespace

class TestLightDialogs : public QObject
{
    Q_OBJECT
    SettingsFixture m_fx;

    // The settings window's maintenance tab with its serial page open.
    NodeSubPage *openSerialPage(SettingLayout &settings) { return openMaintenancePage(settings, 1); }

    // The settings window's maintenance tab with the page of its menu row open.
    NodeSubPage *openMaintenancePage(SettingLayout &settings, int row)
    {
        settings.tabs()->setCurrentIndex(3);
        QListWidget *menu = settings.maintenance()->menuList();
        QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualItemRect(menu->item(row)).center());
        if (!QTest::qWaitFor([&] { return settings.maintenance()->findChild<NodeSubPage *>() != nullptr; }, 5000))
            return nullptr;
        NodeSubPage *page = settings.maintenance()->findChild<NodeSubPage *>();
        // Shown, and its node list read by the database thread.
        return QTest::qWaitFor([page] { return page->isVisible() && !page->listReading(); }, 5000) ? page : nullptr;
    }

    // The pop-up `which` of textsReadable_data, on holder.
    static QWidget *makePopup(const QString &which, QWidget *holder)
    {
        if (which == "create-wall") {
            auto *dialog = new CreateScreenDlg(holder);
            dialog->setWindowFlags(Qt::Widget);
            WallData empty;
            std::memset(&empty, 0, sizeof empty);
            dialog->setMode(empty, 0);
            return dialog;
        }
        if (which == "bind-dialog") {
            auto *dialog = new BindNodeDlg(holder);
            dialog->setWindowFlags(Qt::Widget);
            dialog->setWall(7, 56);
            dialog->setGrid(2, 2, 1920, 1080);
            return dialog;
        }
        if (which == "scene-editor") {
            return new NewSceneFrame(holder);
        }
        if (which == "plan-editor") {
            return new NewPlanFrame(holder);
        }
        if (which == "rename-box") {
            auto *dialog = new MyInputDlg(holder);
            dialog->setWindowFlags(Qt::Widget);
            dialog->setInputInfo(MyInputDlg::tr("重命名"), MyInputDlg::tr("请输入名称"), QLineEdit::Normal, "wall 1");
            return dialog;
        }
        if (which == "maintenance-page") {
            return new SettingLayout(holder);
        }
        if (which == "subtitle-editor") {
            return new WallOsdWidget(holder);
        }
        return nullptr;
    }

    // The pop-up `which` filling a shown backdrop, dark like the pages the pop-ups lie
    // over; null when it does not show.
    static std::unique_ptr<QWidget> shownPopup(const QString &which, QWidget **root)
    {
        std::unique_ptr<QWidget> holder(makeBackdrop(QColor(31, 35, 48), QSize(1280, 800)));
        *root = makePopup(which, holder.get());
        if (!*root)
            return nullptr;
        (*root)->setGeometry(holder->rect());
        holder->show();
        if (!QTest::qWaitForWindowExposed(holder.get()))
            return nullptr;
        return holder;
    }

private slots:
    void initTestCase()
    {
        useSourceTexts();
    }

    void init()
    {
        QVERIFY(m_fx.setUp());
        // The program's own style sheet, as the start-up loads it.
        GlobalData::instance()->loadStyleSheet();
        QVERIFY(!qApp->styleSheet().isEmpty());
        QCOMPARE(storeDecoder("127.0.0.2", 11, "Lobby", 1), 0);
        QCOMPARE(storeDecoder("127.0.0.3", 12, "Stage", 2), 0);
    }

    void cleanup()
    {
        qApp->setStyleSheet(QString());
        QVERIFY(m_fx.tearDown());
    }

    void textsReadable_data()
    {
        QTest::addColumn<QString>("which");
        for (const char *name : {"create-wall", "bind-dialog", "scene-editor", "plan-editor", "rename-box",
                                 "maintenance-page", "subtitle-editor"})
            QTest::newRow(name) << QString(name);
    }

    void textsReadable()
    {
        QFETCH(QString, which);
        QWidget *root = nullptr;
        const std::unique_ptr<QWidget> holder = shownPopup(which, &root);
        QVERIFY(holder);
        QWidget *probed = root;
        if (which == "maintenance-page") {
            probed = openSerialPage(*static_cast<SettingLayout *>(root));
            QVERIFY(probed);
        }
        flushEvents();
        const QImage shot = holder->grab().toImage();
        QVERIFY(keepArtifact(shot, "light-" + which + ".png"));
        const QStringList unreadable = unreadableTexts(probed, shot);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join('\n')));
    }

    // The close cross of each light pop-up, as drawn: it stands out from the button under
    // it (3:1), a cross of at least 8 x 8 pixels.
    void closeCrossesRead_data()
    {
        QTest::addColumn<QString>("which");
        for (const char *name : {"scene-editor", "plan-editor", "subtitle-editor"})
            QTest::newRow(name) << QString(name);
    }

    void closeCrossesRead()
    {
        QFETCH(QString, which);
        QWidget *root = nullptr;
        const std::unique_ptr<QWidget> holder = shownPopup(which, &root);
        QVERIFY(holder);
        auto *close = root->findChild<QToolButton *>("newSFrameExBtn");
        QVERIFY(close && close->isVisible());
        flushEvents();
        const QImage shot = holder->grab().toImage();
        const QRect area = inWindow(close, close->rect());
        QColor back, ink;
        const double ratio = inkContrast(shot, area, &back, &ink);
        const QRect marked = inkBounds(shot, [&back](const QColor &c) { return contrastRatio(c, back) >= kMarkContrast; }, area);
        const QString figure = QStringLiteral("%1 close: %2 on %3, %4:1, mark %5x%6 in %7x%8")
                                   .arg(which, ink.name(), back.name()).arg(ratio, 0, 'f', 2)
                                   .arg(marked.width()).arg(marked.height()).arg(area.width()).arg(area.height());
        qInfo().noquote() << figure;
        QVERIFY2(ratio >= kMarkContrast, qPrintable(figure));
        QVERIFY2(marked.width() >= 8 && marked.height() >= 8, qPrintable(figure));
    }

    // The OSD page's switch, as drawn with the program's style sheet and fonts in each
    // language, off and on: its text reads at the cores of its strokes (4.5:1) on the
    // translucent track as it shows on the light page.
    void osdSwitchTextReads_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("on");
        for (int language : {0, 1, 2, 3})
            for (bool on : {false, true})
                QTest::addRow("%s %s", kLanguageNames[language], on ? "on" : "off") << language << on;
    }

    void osdSwitchTextReads()
    {
        QFETCH(int, language);
        QFETCH(bool, on);
        // useSourceTexts took the translations away under language 0: load them anew.
        UIData::instance()->setLanguage((language + 1) % 4);
        UIData::instance()->setLanguage(language);
        const auto sourceTexts = qScopeGuard([] { useSourceTexts(); });
        GlobalData::instance()->loadFonts(); // as the start-up does: the strokes are the operator's
        SettingLayout settings;
        settings.resize(1280, 800);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        NodeSubPage *page = openMaintenancePage(settings, 2);
        QVERIFY(page);
        auto *osd = page->findChild<MySwitchButton *>("osdSwitch");
        QVERIFY(osd && osd->isVisible());
        if (on)
            QTest::mouseClick(osd, Qt::LeftButton);
        QTRY_VERIFY(osd->isChecked() == on && !osd->isSliding());
        flushEvents();
        const QImage shot = settings.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(keepArtifact(shot, QStringLiteral("osd-switch-%1-%2.png").arg(kLanguageNames[language], on ? "on" : "off")));
        // The free side of the track, where the text is: off the knob and the rounded ends.
        const int knob = osd->height() - 2 * osd->space();
        const int inset = osd->height() / 4;
        const QRect free = on ? QRect(inset, inset, osd->width() - knob - 2 * inset, osd->height() - 2 * inset)
                              : QRect(knob + inset, inset, osd->width() - knob - 2 * inset, osd->height() - 2 * inset);
        QColor back, ink;
        const double ratio = glyphCoreContrast(shot, inWindow(osd, free), &back, &ink);
        const QString figure = QStringLiteral("%1 '%2': %3 on %4, strokes %5:1")
                                   .arg(kLanguageNames[language], on ? osd->textOn() : osd->textOff(), ink.name(),
                                        back.name())
                                   .arg(ratio, 0, 'f', 2);
        qInfo().noquote() << figure;
        QVERIFY2(ratio >= kTextContrast, qPrintable(figure));
    }

    // A list's check box stands out from the list's background, unchecked and checked,
    // and the two states look different.
    void checkBoxesVisible_data()
    {
        QTest::addColumn<bool>("lightPage");
        QTest::newRow("decoder list") << false;
        QTest::newRow("maintenance page") << true;
    }

    void checkBoxesVisible()
    {
        QFETCH(bool, lightPage);
        SettingLayout settings;
        settings.resize(1280, 800);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        std::function<QRect()> markRect;
        std::function<void(bool)> setChecked;
        if (lightPage) {
            NodeSubPage *page = openSerialPage(settings);
            QVERIFY(page);
            QListWidget *list = page->checkList();
            QVERIFY(list->count() > 0);
            auto *box = list->itemWidget(list->item(0))->findChild<QCheckBox *>();
            QVERIFY(box);
            markRect = [box] { return inWindow(box, QRect(0, 0, std::min(22, box->width()), box->height())); };
            setChecked = [box](bool on) { box->setChecked(on); };
        } else {
            settings.tabs()->setCurrentIndex(1);
            QTableWidget *table = settings.decoderList()->table();
            QTRY_VERIFY(table->rowCount() > 0);
            QTableWidgetItem *item = table->item(0, 0);
            markRect = [table, item] { return inWindow(table->viewport(), table->visualItemRect(item)); };
            setChecked = [item](bool on) { item->setCheckState(on ? Qt::Checked : Qt::Unchecked); };
        }
        const QString name = lightPage ? "light" : "dark";
        QColor inks[2];
        QImage marks[2];
        for (bool on : {false, true}) {
            setChecked(on);
            flushEvents();
            const QImage shot = settings.grab().toImage();
            QVERIFY(keepArtifact(shot, QStringLiteral("checkbox-%1-%2.png").arg(name, on ? "on" : "off")));
            QColor back;
            const double ratio = inkContrast(shot, markRect(), &back, &inks[on]);
            marks[on] = shot.copy(markRect());
            QVERIFY2(ratio >= kMarkContrast, qPrintable(QStringLiteral("%1: %2 on %3, %4").arg(on ? "checked" : "unchecked",
                                                                         inks[on].name(), back.name()).arg(ratio)));
        }
        int changed = 0;
        for (int y = 0; y < marks[0].height(); ++y)
            for (int x = 0; x < marks[0].width(); ++x)
                changed += colorNear(marks[0].pixelColor(x, y), marks[1].pixelColor(x, y), 40) ? 0 : 1;
        QVERIFY2(changed >= 20, qPrintable(QStringLiteral("%1 pixels change").arg(changed)));
    }
};

VELSTRO_ISOLATED_TEST_MAIN(TestLightDialogs, QApplication)
#include "tst_lightdialogs.moc"
