#pragma once

// The signals by which a PC's shutdown or a terminal ends the program (SIGTERM, SIGINT,
// SIGHUP) close it as a close from its pages does: the event loop quits, then the usual
// exit stores what is queued within its bound, names what it could not, and logs the exit
// line. Installed once the application object exists.
void installExitSignals();
