#pragma once

// Registers every record type that travels in queued signals between threads, each
// under its fixed name. Called first thing at start-up, before any thread exists.
void registerMetaTypes();
