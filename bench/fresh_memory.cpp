// What this machine charges for memory a process touches first, in seconds per GB: a
// GiB written once a page, in 4 KiB pages and then in huge pages. On a virtual machine
// whose host backs the guest's memory only when it is first touched, this is most of
// what a step that makes a new gigabyte-sized sound costs.
#include <sys/mman.h>

#include <chrono>
#include <cstddef>
#include <cstdio>

namespace {

double secondsPerGb(bool huge) {
    constexpr std::size_t kBytes = std::size_t(1) << 30;
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    const auto start = std::chrono::steady_clock::now();
    void* mapped =
        mmap(nullptr, kBytes + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return -1.0;
    auto* bytes = reinterpret_cast<char*>((reinterpret_cast<std::size_t>(mapped) + kHuge - 1) /
                                          kHuge * kHuge);
    madvise(bytes, kBytes, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    for (std::size_t i = 0; i < kBytes; i += 4096)
        bytes[i] = 1;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    munmap(mapped, kBytes + kHuge);
    return seconds / (double(kBytes) / 1e9);
}

} // namespace

int main() {
    const double small = secondsPerGb(false);
    const double huge = secondsPerGb(true);
    std::printf("%.2f (4 KiB pages), %.2f (huge pages)\n", small, huge);
    return small < 0 || huge < 0;
}
