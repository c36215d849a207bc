/*
 * Asks a replaceable function for the count, on the caller's thread.
 */
#include "preview/viewcount.h"

#include <atomic>

namespace ViewCount {

namespace {
std::atomic<Provider> g_provider{nullptr};
}

void setProvider(Provider provider)
{
    g_provider.store(provider);
}

Provider provider()
{
    return g_provider.load();
}

int current()
{
    // Loaded once, so the pointer tested is the pointer called.
    const Provider p = g_provider.load();
    return p ? p() : 0;
}

} // namespace ViewCount
