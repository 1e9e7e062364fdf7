#include "wav/fresh_pages.h"

#include <system_error>

#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace wav {

namespace {

// Below this a buffer is filled about as fast as its pages could be faulted in ahead.
constexpr std::size_t kWorthIt = std::size_t(64) << 20;
// What a helper backs at once: a huge page's multiple, and short enough to stop soon.
constexpr std::size_t kStretch = std::size_t(16) << 20;

} // namespace

PageBacker::PageBacker(void* data, std::size_t bytes) {
    if (bytes < kWorthIt)
        return;
    // Whole stretches inside the buffer: the ends fault in as they are written.
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    first_ = (start + kStretch - 1) / kStretch * kStretch;
    const std::uintptr_t end = (start + bytes) / kStretch * kStretch;
    if (end <= first_)
        return;
    next_ = std::int64_t((end - first_) / kStretch) - 1;
    const unsigned cores = std::thread::hardware_concurrency();
    for (unsigned i = 0; i < (cores > 1 ? cores : 1); ++i) {
        try {
            helpers_.emplace_back([this] { back(); });
        } catch (const std::system_error&) {
            break; // no thread: the filler faults its pages in itself
        }
    }
}

PageBacker::~PageBacker() {
    next_ = -1;
    for (std::thread& helper : helpers_)
        helper.join();
}

void PageBacker::back() {
    for (;;) {
        const std::int64_t stretch = next_.fetch_sub(1);
        if (stretch < 0)
            return;
        // A failure (an old kernel, memory short) leaves the pages to fault in when written.
        if (madvise(reinterpret_cast<void*>(first_ + std::uintptr_t(stretch) * kStretch), kStretch,
                    MADV_POPULATE_WRITE) != 0)
            return;
    }
}

} // namespace wav
