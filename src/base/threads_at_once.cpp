#include "base/threads_at_once.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace wavfx {

void eachAtOnce(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& each) {
    std::atomic<std::size_t> next{0};
    std::mutex failing;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            for (std::size_t i; (i = next++) < count;)
                each(i);
        } catch (...) {
            next = count;
            const std::lock_guard<std::mutex> lock(failing);
            if (!failure)
                failure = std::current_exception();
        }
    };
    std::vector<std::thread> crew;
    // Room for every thread first: none is left running by a vector that fails to grow.
    crew.reserve(std::min<std::size_t>(threads, count));
    for (std::size_t t = 1; t < std::min<std::size_t>(threads, count); ++t) {
        try {
            crew.emplace_back(work);
        } catch (const std::exception&) { // no thread, or no memory for one
            break;                        // fewer work
        }
    }
    work();
    for (std::thread& thread : crew)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace wavfx
