#pragma once

#include "wav/samples.h"

#include <atomic>
#include <thread>

// The processed samples, read by the audio thread while the GUI thread may replace
// them. The GUI thread builds new samples aside and swaps one pointer; the audio thread
// announces the buffer it is reading, and the GUI thread frees a replaced buffer only
// once no read of it can still be running. The audio thread never allocates, frees or
// waits for the GUI thread.
//
// This relies on two things. The loads and stores of current_ and reading_ that have no
// explicit order are sequentially consistent: publish's exchange and its load of
// reading_, and acquire's store to reading_ and its second load of current_, must not
// be reordered, or publish could free a buffer that acquire has just pinned. And there
// is a single reader: one audio thread, with one buffer pinned at a time.
class PublishedSamples {
  public:
    PublishedSamples() : current_(new Samples) {}
    ~PublishedSamples() { delete current_.load(); }
    PublishedSamples(const PublishedSamples&) = delete;
    PublishedSamples& operator=(const PublishedSamples&) = delete;

    // GUI thread: the samples published last.
    const Samples& current() const { return *current_.load(std::memory_order_acquire); }

    // GUI thread: makes `samples` the processed samples and frees the ones they replace.
    void publish(Samples samples) {
        Samples* replaced = current_.exchange(new Samples(std::move(samples)));
        while (reading_.load() == replaced)
            std::this_thread::yield();
        delete replaced;
    }

    // Audio thread: pins the current samples until release().
    const Samples* acquire() {
        Samples* seen = current_.load();
        for (;;) {
            reading_.store(seen);
            Samples* now = current_.load();
            if (now == seen)
                return seen;
            seen = now;
        }
    }
    void release() { reading_.store(nullptr, std::memory_order_release); }

  private:
    std::atomic<Samples*> current_;
    std::atomic<Samples*> reading_{nullptr};
};
