// Random integers for Random snips. Every draw of get_rand_int seeds a fresh minimal
// standard generator (48271 * state mod 2^31 - 1) from the system's random bytes.
#include "effects/effect.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <random>

namespace {

constexpr std::uint32_t kModulus = 2147483647;

// The system's random bytes; when they cannot be had, the clock mixed with a counter,
// so that a missing device neither stops the effect nor repeats one seed.
std::uint32_t systemSeed() {
    try {
        std::random_device device("/dev/urandom");
        return device();
    } catch (const std::exception&) {
        static std::atomic<std::uint32_t> counter{0};
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        return std::uint32_t(ticks) ^ std::uint32_t(ticks >> 32) ^ (++counter * 2654435761u);
    }
}

int draw(std::minstd_rand& generator, int a, int b) {
    return std::uniform_int_distribution<int>(a, b)(generator);
}

} // namespace

int get_rand_int(int a, int b) {
    if (b <= a)
        return a;
    std::uint32_t seed = systemSeed() % kModulus;
    if (seed == 0)
        seed = 1;
    std::minstd_rand generator(seed);
    return draw(generator, a, b);
}

RandomInt seededRandomInt(std::uint32_t seed) {
    auto generator = std::make_shared<std::minstd_rand>(seed % kModulus ? seed % kModulus : 1);
    return [generator](int a, int b) { return draw(*generator, a, b); };
}
