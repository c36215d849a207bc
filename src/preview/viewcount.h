#pragma once

// How many views are registered for live streams in the whole program. Every view's
// thinning rule reads it on the decode threads; the stream registry provides it, and
// tests set their own count. Without a provider the count is 0.
namespace ViewCount {

using Provider = int (*)();

// Any thread may read; set it on the GUI thread before streams run.
void setProvider(Provider provider);
Provider provider();
int current();

} // namespace ViewCount
