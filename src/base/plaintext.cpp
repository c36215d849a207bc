/*
 * Turns text Qt might render as markup into literal tool tip text.
 */
#include "base/plaintext.h"

#include <QTextDocument>

QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Without pre-wrap, rich text would collapse line breaks and repeated spaces.
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}
