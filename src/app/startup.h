#pragma once

#include <functional>

// Runs the whole program: start-up, event loop, exit. Returns the process exit code.
// afterStart, when given, runs once after the event loop has started.
int runApplication(int argc, char *argv[], std::function<void()> afterStart = {});
