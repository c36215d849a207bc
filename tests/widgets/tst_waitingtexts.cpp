// The texts an operator waits behind, read as drawn with the shipped style sheet in every
// language: the busy panel's tip (the start's "preparing the database" window, the page's
// "searching for nodes" overlay) shows its whole text on a panel that holds it, in ink
// that reads on the panel; the state banner shown while its window is being built holds
// its whole text once the window is laid out and lies on none of the window's controls.
#include "widgets/loading.h"
#include "widgets/qprogressindicator.h"
#include "widgets/statebanner.h"

#include "base/colorcontrast.h"

#include "artifacts.h"
#include "hangguard.h"
#include "testenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

#include <climits>
#include <memory>

namespace {

// The texts in the language of the translation file qm (the source texts with none).
class Language
{
public:
    explicit Language(const QString &qm)
    {
        if (qm.isEmpty())
            return;
        m_translator = std::make_unique<QTranslator>();
        m_loaded = m_translator->load(TestEnv::runDir() + "/Resources/assets/lang/" + qm);
        QCoreApplication::installTranslator(m_translator.get());
    }
    ~Language()
    {
        if (m_translator)
            QCoreApplication::removeTranslator(m_translator.get());
    }
    bool loaded() const { return !m_translator || m_loaded; }

private:
    std::unique_ptr<QTranslator> m_translator;
    bool m_loaded = false;
};

QString shippedSheet()
{
    QFile file(TestEnv::sourceDir() + "/Resources/data/assets/qss/silvery.css");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void languages()
{
    QTest::addColumn<QString>("qm");
    QTest::newRow("zh_CN") << QString();
    QTest::newRow("zh_TW") << QStringLiteral("language_zh_tw.qm");
    QTest::newRow("en") << QStringLiteral("language_en.qm");
    QTest::newRow("ru") << QStringLiteral("language_ru.qm");
}

// Where the tip's text is drawn: its own size, centred in the label.
QRect drawnText(const QLabel *tip, const QWidget *in)
{
    const QSize hint = tip->sizeHint();
    const QRect label(tip->mapTo(in, QPoint(0, 0)), tip->size());
    return QRect(label.center().x() - hint.width() / 2 + 1, label.top() + (label.height() - hint.height()) / 2,
                 hint.width(), hint.height());
}

// The busy panel's parts inside it, the tip as large as its text, and its ink readable on
// what the panel shows around the text.
void checkPanel(const MyLoading *panel, const QImage &shot, const QPoint &panelAt)
{
    const auto *tip = panel->findChild<QLabel *>(QStringLiteral("loadingTipText"));
    QVERIFY(tip && tip->isVisible());
    const QSize hint = tip->sizeHint();
    QVERIFY2(tip->width() >= hint.width() && tip->height() >= hint.height(),
             qPrintable(QStringLiteral("tip %1 x %2, its text %3 x %4")
                            .arg(tip->width()).arg(tip->height()).arg(hint.width()).arg(hint.height())));
    const QRect inside = panel->rect();
    QVERIFY2(inside.contains(drawnText(tip, panel)),
             qPrintable(QStringLiteral("panel %1 x %2, text at %3,%4 %5 x %6")
                            .arg(inside.width()).arg(inside.height())
                            .arg(drawnText(tip, panel).x()).arg(drawnText(tip, panel).y())
                            .arg(hint.width()).arg(hint.height())));
    QVERIFY(inside.contains(panel->wheel()->geometry()));
    const QColor ink = tip->palette().color(QPalette::WindowText);
    const QColor around = shot.pixelColor(panelAt + QPoint(4, 4));
    const double ratio = contrastRatio(ink, around);
    QVERIFY2(ratio >= kReadableTextRatio,
             qPrintable(QStringLiteral("%1 on %2: %3").arg(ink.name(), around.name()).arg(ratio)));
}

} // namespace

class TestWaitingTexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString sheet = shippedSheet();
        QVERIFY(!sheet.isEmpty());
        qApp->setStyleSheet(sheet);
    }
    void cleanupTestCase() { qApp->setStyleSheet(QString()); }

    // The start's window while the client's indexes are made: a window of its own, given
    // no size, only its text.
    void preparingTheDatabase_data() { languages(); }
    void preparingTheDatabase()
    {
        QFETCH(QString, qm);
        Language language(qm);
        QVERIFY(language.loaded());
        MyLoading window;
        window.showAsWindow(QCoreApplication::translate("DatabasePreparing", "正在准备数据库，请稍候……"));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.stopAnimation();
        // Sized to its parts: no larger than they need, with a margin.
        const auto *tip = window.findChild<QLabel *>(QStringLiteral("loadingTipText"));
        QVERIFY(tip);
        QVERIFY2(window.width() <= qMax(tip->sizeHint().width(), 80) + 64, qPrintable(QString::number(window.width())));
        const QImage shot = window.grab().toImage();
        keepArtifact(shot, QStringLiteral("preparing-database-%1.png").arg(QTest::currentDataTag()));
        checkPanel(&window, shot, QPoint(0, 0));
    }

    // The page's overlay while nodes are searched for: on a dark page, the panel a
    // fraction of the screen.
    void searchingForNodes_data() { languages(); }
    void searchingForNodes()
    {
        QFETCH(QString, qm);
        Language language(qm);
        QVERIFY(language.loaded());
        QWidget page;
        page.setObjectName(QStringLiteral("page"));
        page.setStyleSheet(QStringLiteral("QWidget#page { background: #1b1f2a; }"));
        page.setAttribute(Qt::WA_StyledBackground);
        page.resize(960, 540);
        Loading overlay(&page);
        overlay.setSize(216, 216);
        overlay.setFixedSize(960, 540);
        overlay.move(0, 0);
        overlay.setCancelVisible(false);
        overlay.setTipText(QCoreApplication::translate("PageManager", "正在检索节点"));
        overlay.startAnimation();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        overlay.stopAnimation();
        const QImage shot = page.grab().toImage();
        keepArtifact(shot, QStringLiteral("searching-nodes-%1.png").arg(QTest::currentDataTag()));
        checkPanel(overlay.panel(), shot, overlay.panel()->pos());
    }

    // A window built as the settings window is (a title and a close button across the
    // top, tabs below) whose banner is shown while it is being built, before it has its
    // size: once shown, the banner holds its whole text and lies on no control.
    void bannerShownWhileItsWindowIsBuilt_data()
    {
        QTest::addColumn<QString>("qm");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("width");
        const QList<QPair<QString, QString>> langs{{"zh_CN", ""},
                                                   {"zh_TW", "language_zh_tw.qm"},
                                                   {"en", "language_en.qm"},
                                                   {"ru", "language_ru.qm"}};
        for (const auto &lang : langs) {
            for (int width : {715, 1200}) {
                QTest::addRow("%s, held, %d px", qPrintable(lang.first), width)
                    << lang.second << QStringLiteral("数据库正被其他程序占用，修改将在其释放后保存") << width;
                QTest::addRow("%s, failing, %d px", qPrintable(lang.first), width)
                    << lang.second << QStringLiteral("数据库暂时无法写入，修改将稍后重试保存") << width;
            }
        }
    }
    void bannerShownWhileItsWindowIsBuilt()
    {
        QFETCH(QString, qm);
        QFETCH(QString, reason);
        QFETCH(int, width);
        Language language(qm);
        QVERIFY(language.loaded());
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *top = new QHBoxLayout;
        top->addWidget(new QLabel(QStringLiteral("Settings"), &window));
        top->addStretch(1);
        auto *close = new QToolButton(&window);
        close->setObjectName(QStringLiteral("exitBtn"));
        close->setFixedSize(48, 48);
        top->addWidget(close);
        layout->addLayout(top);
        auto *tabs = new QTabWidget(&window);
        tabs->addTab(new QTableWidget(8, 4, tabs), QStringLiteral("walls"));
        tabs->addTab(new QWidget(tabs), QStringLiteral("RX"));
        layout->addWidget(tabs, 1);
        auto *banner = new StateBanner(&window);
        const QString text = QCoreApplication::translate("StateBanner", reason.toUtf8().constData());
        banner->showText(text);
        window.resize(width, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const auto controls = [&] {
            QList<QRect> out;
            for (QWidget *w : window.findChildren<QWidget *>()) {
                if (w != banner && w->isVisible()
                    && (qobject_cast<QAbstractButton *>(w) || qobject_cast<QTabBar *>(w)
                        || qobject_cast<QAbstractItemView *>(w)))
                    out << QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
            }
            return out;
        };
        const auto onAControl = [&] {
            for (const QRect &r : controls())
                if (r.intersects(banner->geometry()))
                    return true;
            return false;
        };
        const auto holdsItsText = [&] {
            const QRect needed = banner->fontMetrics().boundingRect(
                QRect(0, 0, banner->width() - 2 * StateBanner::kPadding, INT_MAX / 2),
                int(Qt::AlignCenter | Qt::TextWordWrap), text);
            return needed.height() + 2 * StateBanner::kPadding <= banner->height()
                   && needed.width() + 2 * StateBanner::kPadding <= banner->width();
        };
        QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible() && !onAControl() && holdsItsText()
                                     && window.rect().contains(banner->geometry()),
                                 kHangGuardMs);
        QVERIFY(!banner->geometry().intersects(QRect(close->mapTo(&window, QPoint(0, 0)), close->size())));
        const QImage shot = window.grab().toImage();
        keepArtifact(shot, QStringLiteral("banner-%1.png").arg(QString::fromUtf8(QTest::currentDataTag())
                                                                  .replace(QRegularExpression("[^A-Za-z0-9]+"), "-")));
        const QColor ink = banner->palette().color(QPalette::WindowText);
        const QColor around = shot.pixelColor(banner->geometry().topLeft() + QPoint(2, 2));
        QVERIFY2(contrastRatio(ink, around) >= kReadableTextRatio, qPrintable(ink.name() + " on " + around.name()));

        // Laid out anew at another size, it is placed again.
        window.resize(width + 300, 700);
        QTRY_VERIFY_WITH_TIMEOUT(!onAControl() && holdsItsText() && window.rect().contains(banner->geometry())
                                     && banner->geometry().right() > width,
                                 kHangGuardMs);
    }
};

QTEST_MAIN(TestWaitingTexts)
#include "tst_waitingtexts.moc"
