// Names from outside (stored sources, scenes, walls, outputs, peers' names) are shown as the
// text they are, by the program's one plain-text rule: a name that looks like markup naming
// a picture file, <img src="...">, is shown literally in every label and tool tip, hovered
// or not, on the shipped pages and in their pop-ups, and the file it names is never opened
// (a 765-byte JPEG claiming 30000 x 30000 would cost gigabytes); plain names show as before.
#include "core/plaintextrule.h"
#include "core/prompt.h"
#include "core/uidata.h"
#include "pages/pagewidget.h"
#include "matrix/matrixunitwindow.h"
#include "settings/kvmcontrolform.h"
#include "sources/previewitemwidget.h"
#include "sources/srcgrouplistwidget.h"
#include "wall/mywallstackedwidget.h"
#include "wall/unitwindow.h"
#include "widgets/myqlabel.h"

#include "db/sourcetable.h"
#include "db/wallscenetable.h"

#include "dbtestcase.h"
#include "fakenode.h"
#include "infoprompt.h"
#include "lyingpicture.h"
#include "pagefixturedb.h"
#include "plainvideoviews.h"
#include "popuppage.h"
#include "residentsize.h"
#include "sourcerows.h"
#include "testenv.h"
#include "testfiles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStackedWidget>
#include <QMessageBox>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Whether a label renders its text as markup.
bool takesMarkup(const QLabel *label)
{
    return label->textFormat() == Qt::RichText
           || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// What a label shows a reader: its text as written when it takes it as plain text, the
// text its markup renders otherwise (an <img> renders as one object character).
QString shownText(const QLabel *label)
{
    return takesMarkup(label) ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : label->text();
}

// Lays the label out and paints it, as showing it on screen does.
QString render(QLabel *label)
{
    label->adjustSize();
    label->grab();
    return shownText(label);
}

// The tool tip on screen, if any.
QLabel *shownTip()
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return qobject_cast<QLabel *>(w);
    return nullptr;
}

// Rests the mouse on at in w (a help event, as Qt sends after the pause) and returns
// what the tool tip shows, empty when none came up; "markup: ..." when the tip label
// takes its text as markup.
QString hover(QWidget *w, const QPoint &at)
{
    QHelpEvent event(QEvent::ToolTip, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &event);
    QLabel *tip = shownTip();
    QString shown;
    if (tip)
        shown = takesMarkup(tip) ? QStringLiteral("markup: ") + render(tip) : render(tip);
    QToolTip::hideText();
    return shown;
}

// Opens of one file, seen by the kernel (inotify): no decoder can read a picture without
// opening it.
class OpenWatch
{
public:
    explicit OpenWatch(const QString &path)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool isValid() const { return m_fd >= 0 && m_watch >= 0; }
    // The opens since the last call.
    int opens()
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return count;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->mask & IN_OPEN)
                    ++count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd = -1;
    int m_watch = -1;
};

// The picture the hostile names point at, relative to the working folder, as a name
// stored by another PC would.
const char kPictureFile[] = "c.jpg";

// A stored name of a kind: plain, or markup naming the lying picture; long enough to be
// shortened where the strips show it, within the 63 bytes every name column keeps.
QString storedName(const QString &kind, bool hostile)
{
    const QString name = hostile ? QStringLiteral("<img src=%1>%2 ").arg(QLatin1String(kPictureFile), kind)
                                 : kind + QLatin1Char(' ');
    return name.leftJustified(56, QLatin1Char('W'));
}

// What the sweep of a page found.
struct Sweep
{
    QStringList faults;
    int nameLabels = 0; // labels holding a stored name
    int nameTips = 0;   // tool tips hovered that hold one
};

// Every label under root takes plain text, and every tool tip of a widget or item shown
// there, hovered, shows its text as written. Visits each page of every stacked widget.
void sweep(QWidget *root, Sweep *result)
{
    const QString marker = QStringLiteral("WWW");
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    // Painting sets the tool tips of the names shortened to fit.
    root->grab();
    for (QWidget *w : widgets) {
        const QString where = QStringLiteral("%1 \"%2\"").arg(w->metaObject()->className(), w->objectName());
        if (auto *label = qobject_cast<QLabel *>(w)) {
            label->ensurePolished();
            if (takesMarkup(label))
                result->faults << where + QStringLiteral(" takes markup: ") + label->text();
            if (label->text().contains(marker))
                ++result->nameLabels;
        }
        if (!w->isVisible() || w->window() != root->window())
            continue;
        const QString tip = w->toolTip();
        if (!tip.isEmpty()) {
            const QString shown = hover(w, w->rect().center());
            if (shown != tip)
                result->faults << where + QStringLiteral(" tool tip shows ") + shown;
            if (tip.contains(marker))
                ++result->nameTips;
        }
        auto *view = qobject_cast<QAbstractItemView *>(w);
        if (!view || !view->model())
            continue;
        QList<QModelIndex> pending{QModelIndex()};
        while (!pending.isEmpty()) {
            const QModelIndex parent = pending.takeFirst();
            for (int row = 0; row < view->model()->rowCount(parent); ++row) {
                const QModelIndex index = view->model()->index(row, 0, parent);
                pending << index;
                const QString itemTip = index.data(Qt::ToolTipRole).toString();
                const QRect box = view->visualRect(index);
                if (itemTip.isEmpty() || !view->viewport()->rect().contains(box.center()))
                    continue;
                const QString shown = hover(view->viewport(), box.center());
                if (shown != itemTip)
                    result->faults << where + QStringLiteral(" item tool tip shows ") + shown;
                if (itemTip.contains(marker))
                    ++result->nameTips;
            }
        }
    }
}

// A shipped page file of the source language, its captions (the texts of its labels and
// buttons) made plain or hostile like the stored names, in env's copy of the run folder:
// a page file is brought by packages too. Empty when it could not be written.
QString pageWithCaptions(const TestEnv &env, const QString &file, bool hostile)
{
    const QString path = env.path(QStringLiteral("Resources/data/Project/config/zh_cn/") + file);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QString();
    QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    QJsonArray elements = root.value(QStringLiteral("Control")).toArray();
    for (int i = 0; i < elements.size(); ++i) {
        QJsonObject e = elements[i].toObject();
        if (e.contains(QStringLiteral("text")))
            e[QStringLiteral("text")] = storedName(QStringLiteral("caption"), hostile);
        elements[i] = e;
    }
    root[QStringLiteral("Control")] = elements;
    const QString edited = env.path(QStringLiteral("Resources/data/Project/config/zh_cn/edited-") + file);
    return writeFile(edited, QJsonDocument(root).toJson()) ? edited : QString();
}

// How a page opens one of its pop-ups; none for the page alone.
using Opener = std::function<void(PageWidget &)>;

// Shows a place holding name and returns the text it shows; empty when the place did
// not come up.
using Place = std::function<QString(const QString &name)>;

} // namespace

Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Opener)

namespace {

class TestOutsideNames : public DbTestCase
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> m_env;
    QString m_picture;

    // A source named name in a tree on screen, hovered: the text of the tool tip it shows.
    QString sourceToolTip(const QString &name)
    {
        exec(QStringLiteral("INSERT OR IGNORE INTO dp_user (id, name) VALUES (0, 'admin')"));
        exec(QStringLiteral("DELETE FROM dp_user_source"));
        exec(QStringLiteral("DELETE FROM dp_source"));
        DataQRM_Source_DevInfo row =
            encoderChannelRow("s1", name.toUtf8(), FakeNode::address(FakeNodeBlock::SourceTree, 200).toLatin1());
        row.group_id = 0; // at the top of the tree
        if (SQLiteDB::SourceTable().add(&row, 0) != 0)
            return QString();
        SrcGroupListWidget tree(DevsMantainTiming{}, nullptr);
        tree.resize(300, 400);
        tree.show();
        QTreeWidgetItem *item = nullptr;
        for (QTreeWidgetItemIterator it(tree.treeWidget()); *it; ++it)
            if ((*it)->text(0) == name)
                item = *it;
        if (!item)
            return QString();
        // Entering the item gives it its tool tip.
        emit tree.treeWidget()->itemEntered(item, 0);
        QTreeWidget *view = tree.treeWidget();
        return hover(view->viewport(), view->visualItemRect(item).center());
    }

    // A message quoting name in the standard prompt's message box, as the box shows it.
    static QString messageBox(const QString &name)
    {
        QString text;
        QTimer::singleShot(0, [&text] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
                text = render(label);
            box->done(QMessageBox::Ok);
        });
        // Bounded: a box nobody closes is closed here.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->done(QMessageBox::Ok);
        });
        guard.start(30000);
        Prompt().information(QStringLiteral("t"), name, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoButton);
        return text;
    }

    // Every kind of stored name, of every table that keeps one, made plain or hostile: the
    // fixture's wall, matrices, sources and scenes, and a plan of each canvas, a matrix
    // scene, a source group holding the sources, the nodes (decoders and encoders) and
    // the place.
    static bool storeEveryName(const PageFixtureDb &db, bool hostile)
    {
        const QStringList rows = {
            QStringLiteral("INSERT INTO dp_wall_plan (id, name, user_id, wall_id) VALUES (1, 'p', 0, 7)"),
            QStringLiteral("INSERT INTO dp_matrix_plan (id, name, user_id, wall_id) VALUES (1, 'p', 0, 3)"),
            QStringLiteral("INSERT INTO dp_matrix_scene (id, name, user_id, wall_id) VALUES (1, 's', 0, 3)"),
            QStringLiteral("INSERT INTO dp_sourcegroup (id, name, parent_id, sort) VALUES (1, 'g', 0, 0)"),
            QStringLiteral("UPDATE dp_source SET group_id = 1"),
            QStringLiteral("INSERT OR IGNORE INTO dp_place (id, name) VALUES (1, 'x')"),
            QStringLiteral("INSERT INTO dp_output_id (id, ip, name, dev_type, dev_model) VALUES "
                           "(1, '127.0.0.21', 'n', 2, 53), (2, '127.0.0.22', 'n', 2, 53), "
                           "(3, '127.0.0.23', 'n', 2, 53), (4, '127.0.0.24', 'n', 2, 53), "
                           "(5, '127.0.0.31', 'n', 2, 53)"),
            QStringLiteral("INSERT INTO dp_input_id (id, ip, name) SELECT id, ip, 'n' FROM dp_source"),
        };
        for (const QString &sql : rows)
            if (db.mainExec(sql) != 0)
                return false;
        const QList<QPair<QString, QString>> kinds = {
            {QStringLiteral("dp_wall"), QStringLiteral("wall")},
            {QStringLiteral("dp_matrix"), QStringLiteral("matrix")},
            {QStringLiteral("dp_source"), QStringLiteral("source")},
            {QStringLiteral("dp_wall_scene"), QStringLiteral("scene")},
            {QStringLiteral("dp_matrix_scene"), QStringLiteral("scene")},
            {QStringLiteral("dp_wall_plan"), QStringLiteral("plan")},
            {QStringLiteral("dp_matrix_plan"), QStringLiteral("plan")},
            {QStringLiteral("dp_sourcegroup"), QStringLiteral("group")},
            {QStringLiteral("dp_output_id"), QStringLiteral("node")},
            {QStringLiteral("dp_input_id"), QStringLiteral("node")},
            {QStringLiteral("dp_place"), QStringLiteral("place")},
        };
        for (const auto &kind : kinds)
            if (db.mainExec(QStringLiteral("UPDATE %1 SET name = '%2' || id").arg(kind.first, storedName(kind.second, hostile)))
                != 0)
                return false;
        return db.mainExec(QStringLiteral("UPDATE dp_user_source SET source_name = '%1' || source_id")
                               .arg(storedName(QStringLiteral("source"), hostile)))
               == 0;
    }

    // A shipped page over stored names and captions of every kind, with the pop-up open; the
    // sweep of it all (every page of the pop-up's stacked widgets too). problem says what
    // did not come up.
    Sweep showEverywhere(const QString &file, const Opener &open, const QString &popup, bool hostile,
                         QString *problem)
    {
        Sweep result;
        const QString pageFile = pageWithCaptions(*m_env, file, hostile);
        if (pageFile.isEmpty()) {
            *problem = QStringLiteral("page file not written");
            return result;
        }
        PageFixtureDb db;
        if (!db.fill() || !storeEveryName(db, hostile)) {
            *problem = QStringLiteral("names not stored");
            return result;
        }
        PlainVideoViews views;
        InfoPrompt prompt;
        Prompt::install(&prompt);
        const int callMode = UIData::instance()->getSceneCallMode();
        auto restore = qScopeGuard([callMode] {
            Prompt::install(nullptr);
            UIData::instance()->setSceneCallMode(callMode);
        });
        {
            PageWidget page(1, file == QLatin1String("main.json") ? 1 : 0, pageFile);
            page.show();
            if (!QTest::qWaitForWindowExposed(&page)) {
                *problem = QStringLiteral("page not shown");
                return result;
            }
            page.slotOnWallChange(1, PageFixtureDb::kWallId);
            // The scene strip lists the wall's scenes.
            page.slotOnUpdateScene();
            settle();
            QWidget *shown = &page;
            if (open) {
                // A node that takes subtitles, logos and backgrounds, reported as a wall
                // stack reports it.
                MyWallStackedWidget reporter;
                QObject::connect(&reporter, &MyWallStackedWidget::signalGetCurrentNode, &page,
                                 &PageWidget::slotGetCurrentNode);
                emit reporter.signalGetCurrentNode(QStringLiteral("127.0.0.21"), 53);
                open(page);
                settle();
                shown = nullptr;
                for (QWidget *w : page.findChildren<QWidget *>())
                    if (w->isVisible() && popup == QLatin1String(w->metaObject()->className()))
                        shown = w;
                if (!shown) {
                    *problem = popup + QStringLiteral(" not shown; ") + prompt.shown.join(QLatin1Char(';'));
                    return result;
                }
            }
            sweep(&page, &result);
            if (shown != &page) {
                for (QStackedWidget *stack : shown->findChildren<QStackedWidget *>()) {
                    if (!stack->isVisible())
                        continue;
                    for (int i = 0; i < stack->count(); ++i) {
                        stack->setCurrentIndex(i);
                        settle();
                        sweep(stack->currentWidget(), &result);
                    }
                }
            }
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w != &page && w->isVisible() && !w->inherits("QTipLabel"))
                    sweep(w, &result);
        }
        settle();
        return result;
    }

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
        const QByteArray lying = jpegClaiming(30000, 30000);
        QVERIFY(!lying.isEmpty());
        m_picture = m_env->path(QStringLiteral("lying.jpg"));
        QVERIFY(writeFile(m_picture, lying));
        // Where the stored names point, relative to the working folder.
        QVERIFY(writeFile(m_env->path(QLatin1String(kPictureFile)), lying));
        QVERIFY(plainTextRuleInstalled());
    }
    void cleanupTestCase() { m_env.reset(); }

    void toolTipsShowTextLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "Camera 1";
        QTest::newRow("plain with an angle bracket") << "size < 3 kB";
        QTest::newRow("picture") << "<img src=c.jpg>";
        QTest::newRow("markup after a word") << "cam <b>1</b>";
        QTest::newRow("escaped entity") << "a &lt; b";
        QTest::newRow("two lines") << "<i>first</i>\nsecond";
    }
    // Whatever road a text takes to the tool tip (a widget's, an item's, one shown
    // directly), it is shown as written, by a tip label that takes plain text.
    void toolTipsShowTextLiterally()
    {
        QFETCH(QString, text);
        QWidget window;
        window.resize(300, 200);
        auto *widget = new QLabel(QStringLiteral("x"), &window);
        widget->setGeometry(0, 0, 100, 50);
        widget->setToolTip(text);
        auto *tree = new QTreeWidget(&window);
        tree->setGeometry(0, 60, 300, 140);
        auto *item = new QTreeWidgetItem(tree, {QStringLiteral("item")});
        item->setToolTip(0, text);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(hover(widget, widget->rect().center()), text);
        QCOMPARE(hover(tree->viewport(), tree->visualItemRect(item).center()), text);
        QToolTip::showText(window.mapToGlobal(QPoint(10, 10)), text, &window);
        QCOMPARE(QToolTip::text(), text);
        QLabel *tip = shownTip();
        QVERIFY(tip);
        QCOMPARE(tip->textFormat(), Qt::PlainText);
        QCOMPARE(render(tip), text);
        QToolTip::hideText();
    }

    void namesShownLiterally_data()
    {
        QTest::addColumn<Place>("place");
        QTest::newRow("source tool tip in the tree") << Place([this](const QString &n) { return sourceToolTip(n); });
        QTest::newRow("page or scene list label") << Place([](const QString &n) {
            MyQLabel label;
            label.setTextStyle(n, 12, 0, QStringLiteral("#ffffff"), QString());
            label.show();
            return render(&label);
        });
        QTest::newRow("name shortened in a strip, hovered") << Place([](const QString &n) {
            const QString more = QStringLiteral(" and more words than fit");
            MyQLabel label;
            label.setWrapText(true);
            label.setTextStyle(n + more.repeated(20), 12, 0, QStringLiteral("#ffffff"), QString());
            label.resize(100, 40);
            label.show();
            label.grab();
            if (label.toolTip().isEmpty())
                return QStringLiteral("not shortened");
            return hover(&label, label.rect().center()).remove(more);
        });
        QTest::newRow("preview tile title") << Place([](const QString &n) {
            PreviewItemWidget tile{QString()};
            tile.setTitle(n);
            tile.show();
            auto *label = tile.findChild<QLabel *>(QStringLiteral("wintitle"));
            return label ? render(label) : QString();
        });
        QTest::newRow("wall window title") << Place([](const QString &n) {
            QWidget parent;
            auto *window = new UnitWindow(7, n, &parent);
            parent.show();
            auto *label = window->findChild<QLabel *>(QStringLiteral("wintitle"));
            return label ? render(label).section(QLatin1Char('-'), 1) : QString();
        });
        QTest::newRow("matrix output title") << Place([](const QString &n) {
            QWidget parent;
            auto *window = new MatrixUnitWindow(7, QStringLiteral("source"), n, &parent);
            parent.show();
            for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("wintitle")))
                if (label->text() == n)
                    return render(label);
            return QString();
        });
        QTest::newRow("control panel title") << Place([](const QString &n) {
            KvmControlForm form;
            form.setTitle(n);
            form.show();
            for (QLabel *label : form.findChildren<QLabel *>())
                if (label->text() == n)
                    return render(label);
            return QString();
        });
        QTest::newRow("message box") << Place([](const QString &n) { return messageBox(n); });
    }
    // The hostile name shows as written and costs what a plain name costs, measured in the
    // same run: the picture it names is never decoded.
    void namesShownLiterally()
    {
        QFETCH(Place, place);
        const QString plain = QStringLiteral("Camera 1");
        const QString hostile = QStringLiteral("<img src=\"%1\">").arg(m_picture);

        const bool peaks = resetPeakResident();
        qint64 before = peakResidentKb();
        QCOMPARE(place(plain), plain);
        const qint64 plainKb = peakResidentKb() - before;

        resetPeakResident();
        before = peakResidentKb();
        const QString shown = place(hostile);
        const qint64 hostileKb = peakResidentKb() - before;
        qInfo("peak growth: plain name %lld kB, picture name %lld kB", plainKb, hostileKb);
        QCOMPARE(shown, hostile);
        // The decoded picture would take 30000 x 30000 x 4 bytes, 3.4 GB.
        if (peaks && kResidentSizeMeaningful)
            QVERIFY2(hostileKb < plainKb + 64 * 1024, qPrintable(QStringLiteral("%1 kB").arg(hostileKb)));
    }

    void everyStoredNameOnShippedPages_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<bool>("hovers"); // names shortened to fit, with tool tips
        QTest::newRow("main page") << "main.json" << Opener() << "" << true;
        QTest::newRow("tools page") << "tools.json" << Opener() << "" << false;
        QTest::newRow("scene editor") << "main.json" << Opener([](PageWidget &p) { p.slotOnSceneSaveButtonClick(); })
                                      << "NewSceneFrame" << false;
        QTest::newRow("plan editor") << "main.json" << Opener([](PageWidget &p) { p.slotOnPlanSaveButtonClick(); })
                                     << "NewPlanFrame" << false;
        QTest::newRow("scene preview") << "main.json" << Opener([](PageWidget &p) {
            UIData::instance()->setSceneCallMode(1);
            p.slotOnShowScenePreview(PageFixtureDb::kWallId, 1);
        }) << "ScenePreviewFrame" << false;
        QTest::newRow("settings") << "main.json" << Opener([](PageWidget &p) { p.slotOpenSetting(); })
                                  << "SettingLayout" << false;
        QTest::newRow("split modes") << "main.json"
                                     << Opener([](PageWidget &p) { p.slotOnAllGridSettingButtonClick(); })
                                     << "AllGridSettingFrame" << false;
        QTest::newRow("background") << "main.json"
                                    << Opener([](PageWidget &p) { p.slotOnBackgroundImageButtonClick(); })
                                    << "WallLayoutFrame" << false;
        QTest::newRow("subtitles") << "main.json" << Opener([](PageWidget &p) { p.slotOnOSDButtonClick(); })
                                   << "NewWallOsdFrame" << false;
        QTest::newRow("corner logos") << "main.json"
                                      << Opener([](PageWidget &p) { p.slotOnTableLogoButtonClick(); })
                                      << "WallTableLogoFrame" << false;
    }
    // Every stored name kind made markup naming the lying picture: every label on the
    // page and in the pop-up takes plain text, every tool tip hovered shows its text as
    // written, the picture is never opened, and the peak memory grows as with plain names
    // in the same run.
    void everyStoredNameOnShippedPages()
    {
        QFETCH(QString, file);
        QFETCH(Opener, open);
        QFETCH(QString, popup);
        QFETCH(bool, hovers);
        OpenWatch watch(m_env->path(QLatin1String(kPictureFile)));
        QVERIFY(watch.isValid());

        QString problem;
        const bool peaks = resetPeakResident();
        qint64 before = peakResidentKb();
        const Sweep plain = showEverywhere(file, open, popup, false, &problem);
        const qint64 plainKb = peakResidentKb() - before;
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY2(plain.faults.isEmpty(), qPrintable(plain.faults.join('\n')));

        resetPeakResident();
        before = peakResidentKb();
        const Sweep hostile = showEverywhere(file, open, popup, true, &problem);
        const qint64 hostileKb = peakResidentKb() - before;
        qInfo("peak growth: plain names %lld kB, picture names %lld kB; %d labels and %d tool tips held names",
              plainKb, hostileKb, hostile.nameLabels, hostile.nameTips);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(watch.opens(), 0);
        for (const QString &fault : hostile.faults)
            qWarning("%s", qPrintable(fault));
        QVERIFY2(hostile.faults.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(hostile.faults.size())));
        // The sweep saw the names: on labels, and hovered where they are shortened.
        QVERIFY(hostile.nameLabels > 0 || hostile.nameTips > 0);
        if (hovers)
            QVERIFY(hostile.nameTips > 0);
        if (peaks && kResidentSizeMeaningful)
            QVERIFY2(hostileKb < plainKb + 64 * 1024, qPrintable(QStringLiteral("%1 kB").arg(hostileKb)));
    }
};

} // namespace

QTEST_MAIN(TestOutsideNames)
#include "tst_outsidenames.moc"
