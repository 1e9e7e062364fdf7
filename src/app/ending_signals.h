#pragma once

// The signals that end the window's process (SIGINT, SIGTERM, SIGHUP) remove the partial
// file of a save under way first, then end it as the signal asks.
void removePartialFilesOnEndingSignals();
