/*
 * Answers how many pixels a picture may have: a positive override wins, otherwise the configured
 * value, read at the first call that needs it and kept until the process ends.
 */
#include "preview/previewlimits.h"

#include "base/crypto.h"

#include <QSettings>

#include <atomic>
#include <mutex>

namespace PreviewLimits {

namespace {

std::atomic<qint64> g_override{0};

qint64 fromSettings()
{
    // The same file as the other installation-wide settings.
    QSettings settings(passwordKeySettingsPath(), QSettings::IniFormat);
    bool ok = false;
    const qint64 value = settings.value(QStringLiteral("/preview/max_pixels")).toLongLong(&ok);
    return ok && value > 0 ? value : kDefaultMaxPixels;
}

} // namespace

qint64 maxPixels()
{
    const qint64 set = g_override.load();
    if (set > 0)
        return set;
    static std::once_flag once;
    static qint64 configured = kDefaultMaxPixels;
    // Threads that arrive during the first read wait for it, so the plain variable needs no lock
    // afterwards.
    std::call_once(once, [] { configured = fromSettings(); });
    return configured;
}

void setMaxPixels(qint64 pixels)
{
    g_override.store(pixels > 0 ? pixels : 0);
}

} // namespace PreviewLimits
