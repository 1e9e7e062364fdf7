#pragma once

// The temporary files a save is writing, so that a process ended by a signal can
// remove them before it goes. Registering and forgetting happen on the thread that
// saves; removeTempFiles() is safe to call from a signal handler.
namespace wavfx {

// Returns a slot to forget the file with, or -1 when every slot is taken (the file is
// then removed by its writer only).
int registerTempFile(const char* path);
void forgetTempFile(int slot);
// Removes every registered file (async-signal-safe: unlink only).
void removeTempFiles();

} // namespace wavfx
