// Bytes become a file; the file is read and reported as Open does, and every effect
// runs on its samples with parameters drawn from the bytes, within the controls' ranges.
// What it says of its sound (tags, Broadcast WAV data, cue points) is read and written
// again as a result would hold it.
#include "effects/effects.h"
#include "metadata/flac_comments.h"
#include "metadata/riff_metadata.h"
#include "sound_file/loading.h"
#include "sound_file/reader.h"
#include "sound_file/sfinfo_report.h"
#include "stats/stats_report.h"

#include "scratch_files.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include <unistd.h>

namespace {

// Draws parameters from the input's last bytes.
struct Draw {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    unsigned next() { return size ? data[size - 1 - (at++ % size)] : 0; }
    double in(double lo, double hi) { return lo + (hi - lo) * next() / 255.0; }
    int in(int lo, int hi) { return lo + int(next() % unsigned(hi - lo + 1)); }
};

const std::string& scratchFile() {
    static const std::string path = scratchPath("input.wav");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = scratchFile();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    // Claims of more frames than memory holds are reported by the reader's callers;
    // here they would only spend the fuzzer's memory on zeros.
    const wavfx::Reader reader(path);
    const wavfx::Metadata metadata = reader.metadata();
    wavfx::riffMetadataChunks(metadata);
    wavfx::flacCommentBlock(metadata.tags, true);
    if (reader.info().frames > (sf_count_t(1) << 24))
        return 0;
    try {
        const wavfx::ReadResult read = wavfx::loadSound(path);
        sfInfoLines(read.info);
        statsLines(summarize(read.samples));
        const Samples& x = read.samples;
        Draw draw{data, size};
        removeDc(x);
        normalize(x, draw.in(-48.0, 0.0));
        amplify(x, draw.in(0.0, 1.0));
        reverse(x);
        echo(x, {draw.in(1, 4), double(draw.in(0, 1000)), draw.in(0, 100) * 0.01});
        changeSpeed(x, draw.in(0, 30) / 10.0);
        randomSnips(x, {draw.in(50, 650), draw.in(1, 50)}, seededRandomInt(draw.next()));
    } catch (const std::bad_alloc&) {
        // A header may claim more frames than memory holds: callers report this.
    }
    return 0;
}
