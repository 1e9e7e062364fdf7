#include "base/fresh_pages.h"

#include "base/usable_cores.h"

#include <exception>

#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace wavfx {

namespace {

// Below this a buffer is filled about as fast as its pages could be faulted in ahead.
constexpr std::size_t kWorthIt = std::size_t(64) << 20;
// What a helper backs at once: a huge page. Backing holds the process's memory map for
// reading; a longer stretch would make whatever maps or unmaps memory meanwhile (an
// allocation on any thread) wait, and the filler's own page faults behind it.
constexpr std::size_t kStretch = std::size_t(2) << 20;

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
    // The filler keeps a core of its own: a helper more would take its time, not add any.
    const unsigned helpers = usableCores() - 1;
    // Room for every helper first: none is left running by a vector that fails to grow.
    helpers_.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            helpers_.emplace_back([this] { back(); });
        } catch (const std::exception&) { // no thread, or no memory for one
            break;                        // the filler faults its pages in itself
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

} // namespace wavfx
