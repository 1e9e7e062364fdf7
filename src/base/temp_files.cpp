#include "base/temp_files.h"

#include <atomic>
#include <climits>
#include <cstring>

#include <unistd.h>

namespace wavfx {

namespace {

// Slots of fixed storage: a handler can read them without locks or allocation.
struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<bool> ready{false};
    char path[PATH_MAX];
};

constexpr int kSlots = 64;
Slot slots[kSlots];

} // namespace

int registerTempFile(const char* path) {
    if (std::strlen(path) >= PATH_MAX)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (slots[i].taken.compare_exchange_strong(expected, true)) {
            std::strcpy(slots[i].path, path);
            slots[i].ready.store(true);
            return i;
        }
    }
    return -1;
}

void forgetTempFile(int slot) {
    if (slot < 0)
        return;
    slots[slot].ready.store(false);
    slots[slot].taken.store(false);
}

void removeTempFiles() {
    for (Slot& slot : slots)
        if (slot.ready.load())
            ::unlink(slot.path);
}

} // namespace wavfx
