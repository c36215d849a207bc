// What the operator sees in each of the four languages: Qt's own button texts and the
// switches' default texts; page 0 of the shipped pages, the input dialog, a toast and the
// source tree's menu, grabbed (kept as pictures) and probed so that no button or label
// text is wider than the room its widget gives it.
#include "core/globaldata.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "pages/pagemanager.h"
#include "pages/pagewidget.h"
#include "pages/panelbuttons.h"
#include "scenes/newsceneframe.h"
#include "sources/srcgrouplistwidget.h"
#include "wallsetup/walllayoutframe.h"
#include "widgets/myinputdlg.h"
#include "widgets/notifymanager.h"
#include "widgets/notifywnd.h"

#include "artifacts.h"
#include "testenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Widgets whose one-line text runs past their contents rectangle, as "class 'text' needs
// N px, has M".
QStringList overflowingTexts(const QWidget *root)
{
    QStringList out;
    auto check = [&out](const QWidget *w, const QString &text, int room) {
        if (text.isEmpty() || !w->isVisibleTo(w->window()))
            return;
        const int needed = w->fontMetrics().horizontalAdvance(text);
        if (needed > room)
            out << QStringLiteral("%1 '%2' needs %3 px, has %4").arg(w->metaObject()->className(), text).arg(needed).arg(room);
    };
    QList<const QWidget *> widgets{root};
    for (const QWidget *w : root->findChildren<const QWidget *>())
        widgets << w;
    for (const QWidget *w : widgets) {
        if (const auto *label = qobject_cast<const QLabel *>(w)) {
            if (!label->wordWrap() && label->textFormat() != Qt::RichText)
                check(label, label->text(), label->contentsRect().width() - 2 * label->margin());
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
            // Text-only buttons: an icon changes the room in ways the style decides.
            if (button->icon().isNull())
                check(button, button->text(), button->contentsRect().width());
        }
    }
    return out;
}

// Keeps each menu the page would pop up, without running its event loop.
class MenuPrompt : public Prompt
{
public:
    QAction *menu(QMenu *menu, const QPoint &) override
    {
        menu->adjustSize();
        actions.clear();
        for (const QAction *a : menu->actions())
            actions << a->text();
        shot = menu->grab().toImage();
        return nullptr;
    }
    QStringList actions;
    QImage shot;
};

// Keeps the filter each file dialog is asked for and answers with no file.
class FilterPrompt : public Prompt
{
public:
    QString openFileName(QWidget *, const QString &, const QString &, const QString &filter) override
    {
        filters << filter;
        return QString();
    }
    QStringList filters;
};

const char *const kLanguages[] = {"cn", "zh_tw", "en", "ru"};

} // namespace

class TestLanguages : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> m_env;
    int m_languageBefore = 0;

private slots:
    void initTestCase()
    {
        m_env.reset(new TestEnv);
        QVERIFY(m_env->isValid());
        m_languageBefore = UIData::instance()->getLanguage();
        GlobalData::instance()->loadFonts(); // as the start-up does: the fonts decide the fit
    }
    void cleanupTestCase() { UIData::instance()->setLanguage(m_languageBefore); }

    // Qt's own texts follow the language: the buttons of a real confirmation box (the
    // operator answers "No" with a click) and the switches' default texts.
    void qtTexts_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("yes");
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("switchOn");
        QTest::addColumn<QString>("switchOff");
        QTest::newRow("cn") << 0 << "是(Y)" << "否(N)" << "开" << "关";
        QTest::newRow("zh_tw") << 1 << "是(Y)" << "否(N)" << "開" << "關";
        QTest::newRow("en") << 2 << "Yes" << "No" << "on" << "off";
        QTest::newRow("ru") << 3 << "Да" << "Нет" << "вкл" << "выкл";
    }

    void qtTexts()
    {
        QFETCH(int, language);
        QFETCH(QString, yes);
        QFETCH(QString, no);
        QFETCH(QString, switchOn);
        QFETCH(QString, switchOff);
        UIData::instance()->setLanguage(language);

        QStringList buttons;
        bool clicked = false;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible())
                    continue;
                answer.stop();
                for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No})
                    buttons << box->button(b)->text().remove('&');
                QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
                clicked = true;
                return;
            }
        });
        answer.start(10);
        const int reply = GlobalData::instance()->showMessageBox("?", "?", QMessageBox::Yes | QMessageBox::Default,
                                                                 QMessageBox::No | QMessageBox::Escape);
        answer.stop();
        QVERIFY(clicked);
        QCOMPARE(reply, int(QMessageBox::No));
        QCOMPARE(buttons, (QStringList{yes, no}));

        WallAudioSwitchButton audio;
        QCOMPARE(audio.textOn(), switchOn);
        QCOMPARE(audio.textOff(), switchOff);
    }

    // The file dialogs' picture filter speaks the language and keeps its patterns, as the
    // background page asks for it.
    void pictureFilter_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("filter");
        QTest::newRow("cn") << 0 << QStringLiteral("图片文件 (*.png *.jpeg *.jpg)");
        QTest::newRow("zh_tw") << 1 << QStringLiteral("圖片檔案 (*.png *.jpeg *.jpg)");
        QTest::newRow("en") << 2 << QStringLiteral("Image Files (*.png *.jpeg *.jpg)");
        QTest::newRow("ru") << 3 << QStringLiteral("Изображения (*.png *.jpeg *.jpg)");
    }

    void pictureFilter()
    {
        QFETCH(int, language);
        QFETCH(QString, filter);
        UIData::instance()->setLanguage(language);
        FilterPrompt prompt;
        Prompt::install(&prompt);
        const auto restore = qScopeGuard([] { Prompt::install(nullptr); });
        WallLayout background;
        background.onImportBtnClicked();
        QCOMPARE(prompt.filters, QStringList{filter});
        QCOMPARE(Prompt::pictureFilter(), filter);
    }

    void screens_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("ok");
        QTest::addColumn<QString>("crop");
        QTest::addColumn<QString>("sourceList");
        QTest::newRow("cn") << 0 << "确定" << "裁剪" << "信号列表";
        QTest::newRow("zh_tw") << 1 << "確定" << "裁切" << "訊號列表";
        QTest::newRow("en") << 2 << "OK" << "Crop" << "Source list";
        QTest::newRow("ru") << 3 << "ОК" << "Обрезка" << "Список источников";
    }

    void screens()
    {
        QFETCH(int, language);
        QFETCH(QString, ok);
        QFETCH(QString, crop);
        QFETCH(QString, sourceList);
        const QString lang = kLanguages[language];
        UIData::instance()->setLanguage(language);

        // Widgets built after the switch speak the new language.
        SrcGroupListWidget tree;
        QCOMPARE(tree.rootItem()->text(0), sourceList);

        MyInputDlg dialog;
        dialog.setInputInfo(MyInputDlg::tr("提示"), MyInputDlg::tr("重命名"), QLineEdit::Normal, "wall 1");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(keepArtifact(dialog.grab().toImage(), "inputdlg_" + lang + ".png"));
        QStringList buttons;
        for (const QAbstractButton *b : dialog.findChildren<QAbstractButton *>())
            buttons << b->text();
        QVERIFY2(buttons.contains(ok), qPrintable(buttons.join(',')));
        QStringList overflow = overflowingTexts(&dialog);
        QVERIFY2(overflow.isEmpty(), qPrintable(overflow.join('\n')));
        dialog.hide();

        NotifyManager toasts;
        toasts.setNotifySize(320, 80);
        toasts.notify(QCoreApplication::translate("SyncTcpJsonDataProcManager", "提示"),
                      QCoreApplication::translate("SyncTcpJsonDataProcManager", "更新数据成功，请重启程序!"));
        QWidget *toast = toasts.shownWindows().value(0);
        QVERIFY(toast);
        QTRY_COMPARE(toast->windowOpacity(), 1.0);
        QVERIFY(keepArtifact(toast->grab().toImage(), "toast_" + lang + ".png"));

        // Page 0 of the language's shipped pages, with its bottom bar, and the source
        // tree's menu as the page builds it.
        PageManager manager;
        QVector<PageFileInfo> list;
        manager.getPageList(list);
        QVERIFY(!list.isEmpty());
        PageWidget page(1, list[0].mainPage, QString::fromUtf8(list[0].file));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(keepArtifact(page.grab().toImage(), "page0_" + lang + ".png"));
        overflow = overflowingTexts(&page);
        QVERIFY2(overflow.isEmpty(), qPrintable(overflow.join('\n')));

        MenuPrompt prompt;
        Prompt::install(&prompt);
        const auto restore = qScopeGuard([] { Prompt::install(nullptr); });
        page.slotOnSourceRightMenu();
        QCOMPARE(prompt.actions, QStringList{crop});
        QVERIFY(keepArtifact(prompt.shot, "sourcemenu_" + lang + ".png"));

        // The scene editor built after the switch: its texts translated and fitting.
        NewSceneFrame scene(&page);
        scene.setGeometry(page.rect());
        scene.show();
        const QString listTitle = QCoreApplication::translate("NewSceneFrame", "场景列表");
        QCOMPARE(language == 0, listTitle == QStringLiteral("场景列表"));
        bool titleShown = false;
        for (const QLabel *label : scene.findChildren<QLabel *>())
            titleShown = titleShown || (label->isVisible() && label->text() == listTitle);
        QVERIFY(titleShown);
        overflow = overflowingTexts(&scene);
        QVERIFY2(overflow.isEmpty(), qPrintable(overflow.join('\n')));
        QVERIFY(keepArtifact(scene.grab().toImage(), "sceneeditor_" + lang + ".png"));
    }
};

QTEST_MAIN(TestLanguages)
#include "tst_languages.moc"
