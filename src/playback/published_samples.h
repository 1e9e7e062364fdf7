#pragma once

#include "base/samples.h"

#include <atomic>
#include <memory>
#include <thread>

// The processed samples, read by the audio thread while the GUI thread may replace
// them. The GUI thread builds new samples aside and swaps one pointer; the audio thread
// announces the buffer it is reading, and the GUI thread lets go of a replaced buffer
// only once no read of it can still be running. Ownership (shared, so that the samples
// as read can be published without a copy) is the GUI thread's alone: the audio thread
// never allocates, frees or counts references, and takes no lock the GUI thread holds.
// (The callback's one line on a buffer underflow goes to standard output, which can
// block when that is a full pipe; nothing here waits for the GUI thread.)
//
// This relies on two things. The loads and stores of current_ and reading_ that have no
// explicit order are sequentially consistent: publish's exchange and its load of
// reading_, and acquire's store to reading_ and its second load of current_, must not
// be reordered, or publish could free a buffer that acquire has just pinned. And there
// is a single reader: one audio thread, with one buffer pinned at a time.
class PublishedSamples {
  public:
    PublishedSamples() : owner_(std::make_shared<const Samples>()), current_(owner_.get()) {}
    PublishedSamples(const PublishedSamples&) = delete;
    PublishedSamples& operator=(const PublishedSamples&) = delete;

    // GUI thread: the samples published last.
    const Samples& current() const { return *current_.load(std::memory_order_acquire); }

    // GUI thread: the samples published last, kept for as long as the caller holds them.
    std::shared_ptr<const Samples> held() const { return owner_; }

    // GUI thread: makes `samples` the processed samples and lets go of the ones they
    // replace, freed here unless something else still holds them.
    void publish(Samples samples) { publish(std::make_shared<const Samples>(std::move(samples))); }
    // The same with samples held elsewhere too (the samples as read, until an effect).
    void publish(std::shared_ptr<const Samples> samples) {
        const Samples* replaced = current_.exchange(samples.get());
        while (reading_.load() == replaced)
            std::this_thread::yield();
        owner_ = std::move(samples);
    }

    // Audio thread: pins the current samples until release().
    const Samples* acquire() {
        const Samples* seen = current_.load();
        for (;;) {
            reading_.store(seen);
            const Samples* now = current_.load();
            if (now == seen)
                return seen;
            seen = now;
        }
    }
    void release() { reading_.store(nullptr, std::memory_order_release); }

  private:
    std::shared_ptr<const Samples> owner_; // GUI thread only: keeps current_ alive
    std::atomic<const Samples*> current_;
    std::atomic<const Samples*> reading_{nullptr};
};
