#include "wav/ogg_pages.h"

#include "wav/little_endian.h"

namespace wav {

std::uint32_t oggChecksum(const unsigned char* page, std::size_t length) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= std::uint32_t(i >= 22 && i < 26 ? 0 : page[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

bool oggPageChecks(const unsigned char* page, std::size_t length) {
    return length >= 26 && oggChecksum(page, length) == little32(page + 22);
}

} // namespace wav
