/*
 * Makes one event filter a direct child of the application object and finds it again by its object
 * name, so no separate flag has to record that it is installed.
 */
#include "core/plaintextrule.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace {

const char kRuleName[] = "plainTextRule";

class PlainTextRule : public QObject
{
public:
    explicit PlainTextRule(QObject *parent) : QObject(parent) { setObjectName(QLatin1String(kRuleName)); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            auto *label = qobject_cast<QLabel *>(watched);
            // A label whose format was set explicitly, to rich text for instance, keeps it.
            if (label && label->textFormat() == Qt::AutoText)
                label->setTextFormat(Qt::PlainText);
        }
        // False passes the event on, so the widget still gets its own polishing.
        return false;
    }
};

QObject *installedRule()
{
    // Without an application object the answer is null, which counts as not installed.
    QCoreApplication *app = QCoreApplication::instance();
    return app ? app->findChild<QObject *>(QLatin1String(kRuleName), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void installPlainTextRule()
{
    // Only a widget application has labels.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || installedRule())
        return;
    app->installEventFilter(new PlainTextRule(app));
}

bool plainTextRuleInstalled()
{
    return installedRule() != nullptr;
}
