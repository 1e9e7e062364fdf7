#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace wavfx {

// Backs the pages of a buffer about to be filled from its start, on other cores while it
// is filled. A sound of an hour is gigabytes; where the first touch of a page is dear (a
// virtual machine whose host backs memory only then), faulting pages in on several
// threads at once costs a fraction of faulting them one by one as the buffer is filled.
// Helpers work from the buffer's end towards its start, a stretch at a time, until they
// have backed it all (a page the filler has reached costs them next to nothing) or this
// is destroyed (within one stretch). Contents are unchanged; small buffers and kernels
// without MADV_POPULATE_WRITE are left alone.
class PageBacker {
  public:
    PageBacker(void* data, std::size_t bytes);
    ~PageBacker();
    PageBacker(const PageBacker&) = delete;
    PageBacker& operator=(const PageBacker&) = delete;

  private:
    void back();

    std::uintptr_t first_ = 0;           // the first whole stretch of the buffer
    std::atomic<std::int64_t> next_{-1}; // the next stretch a helper takes, counting down
    std::vector<std::thread> helpers_;
};

} // namespace wavfx
