#include "wav/cut_claims.h"

#include "wav/sample_coding.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace wav {

namespace {

// What libsndfile noted of a file so far.
std::string libraryLog(SNDFILE* file) {
    char log[8192] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log - 1);
    return log;
}

// The frames a NIST header counts ("sample_count -i N", in its text): libsndfile takes
// the length from the file's size instead and notes nothing of a cut.
std::optional<std::uint64_t> nistSampleCount(int fd) {
    char header[1025] = {};
    const ssize_t got = ::pread(fd, header, sizeof header - 1, 0);
    if (got <= 0)
        return std::nullopt;
    const char* field = std::strstr(header, "\nsample_count -i ");
    unsigned long long count = 0;
    if (!field || std::sscanf(field, "\nsample_count -i %llu", &count) != 1)
        return std::nullopt;
    return count;
}

} // namespace

// libsndfile notes a size in the header that the file does not have as "N (should be
// M)". The data chunk's is the one that counts ("data", AIFF's "SSND", AU's "Data Size";
// W64 and RF64 note only their whole file's, "riff" and "Riff size", whose data ends it):
// a whole file's size alone may tell of another chunk cut off after complete data. What
// is missing, in whole frames, is what the header claims beyond what the file holds.
std::optional<std::uint64_t> claimOfACutFile(SNDFILE* file, const SF_INFO& info, int fd) {
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_NIST) {
        const std::optional<std::uint64_t> counted = nistSampleCount(fd);
        return counted && *counted > std::uint64_t(info.frames) ? counted : std::nullopt;
    }
    const std::string log = libraryLog(file);
    long long claimed = -1, actual = -1;
    for (const char* line = log.c_str(); *line && claimed < 0;) {
        const char* end = std::strchr(line, '\n');
        const std::string text(line, end ? std::size_t(end - line) : std::strlen(line));
        line = end ? end + 1 : line + text.size();
        const auto start = text.find_first_not_of(' '), colon = text.find(':');
        if (start == std::string::npos || colon == std::string::npos || colon < start)
            continue;
        const std::string key = text.substr(start, colon - start);
        const bool data = key.rfind("data", 0) == 0 || key.rfind("SSND", 0) == 0 ||
                          key.rfind("Data Size", 0) == 0 || key.rfind("riff", 0) == 0 ||
                          key.rfind("Riff size", 0) == 0;
        long long n = 0, m = 0;
        if (data && std::sscanf(text.c_str() + colon + 1, " %lld (should be %lld)", &n, &m) == 2 &&
            n > m) {
            claimed = n;
            actual = m;
        }
    }
    if (claimed < 0)
        return std::nullopt;
    const auto frameBytes =
        std::uint64_t(info.channels) * std::uint64_t(sampleCodingOf(info.format).bits / 8);
    const auto missing = std::uint64_t(claimed - actual);
    return std::uint64_t(info.frames) + (missing + frameBytes - 1) / frameBytes;
}

bool cutWithoutACount(SNDFILE* file) {
    const std::string log = libraryLog(file);
    return log.find("File ended unexpectedly without an End-Of-Stream flag") != std::string::npos ||
           log.find("Seems to be a truncated file") != std::string::npos;
}

} // namespace wav
