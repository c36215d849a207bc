#pragma once

#include <functional>

// Runs the whole program: start-up, event loop, exit. Returns the process exit code
// (-1 when another instance is running). afterStart, when given, runs once after the
// event loop has started.
int runApplication(int argc, char *argv[], std::function<void()> afterStart = {});

class UIData;

// Start-up step: settles the settings object. When its database part ran before the
// database path was known it runs again (configLanguage, 0 or more, being config.ini's
// choice); then search_mode 0 becomes 1.
void settleSettings(UIData *ui, int configLanguage);

// Start-up step: picks the local IPv4 address when exactly one usable card exists.
void selectLocalIp();

// Registers the hooks through which lower layers start the services above them.
void registerStartupHooks();

// Start-up step, before the first page is built: connects the plan runner and the source
// poller to the wall layer's relay (once), through which the wall and matrix views hear
// plan and polling events, lets the views' plan and polling questions and calls reach
// them, and starts the source poller (every polling source begins to cycle on the
// decoders).
void connectPlanRunners();
