#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include <sys/mman.h>

// Every result is bit-exact with a stated order of operations; -ffast-math reorders them.
#ifdef __FAST_MATH__
#error "wavfx must be built without -ffast-math: its results depend on the order of operations"
#endif

// A sound is a vector of doubles, one per sample. Sounds of an hour are gigabytes, and
// every fresh page costs far more on first touch than the arithmetic that fills it.
// This allocator therefore leaves elements uninitialised on resize (every writer fills
// each element it creates) and asks the kernel to back large buffers with huge pages
// before they are first written.
template <class T> struct SampleAllocator {
    using value_type = T;

    SampleAllocator() = default;
    template <class U> SampleAllocator(const SampleAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        void* p = nullptr;
        if (bytes >= kHugePage) {
            p = std::aligned_alloc(kHugePage, (bytes + kHugePage - 1) / kHugePage * kHugePage);
            if (p)
                madvise(p, bytes, MADV_HUGEPAGE);
        } else {
            p = std::malloc(bytes ? bytes : 1);
        }
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    static constexpr std::size_t kHugePage = std::size_t(2) << 20;
};

template <class T, class U>
bool operator==(const SampleAllocator<T>&, const SampleAllocator<U>&) noexcept {
    return true;
}
template <class T, class U>
bool operator!=(const SampleAllocator<T>&, const SampleAllocator<U>&) noexcept {
    return false;
}

// Note: Samples(n) and resize(n) leave the new elements undefined; use Samples(n, 0.0)
// where zeros are meant.
using Samples = std::vector<double, SampleAllocator<double>>;

// The fixed rate at which every sound is measured, played and saved, in whole samples a
// second and as the factor the arithmetic uses.
constexpr int kSampleRateHz = 44100;
constexpr double kSampleRate = kSampleRateHz;
