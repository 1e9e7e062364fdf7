// FLAC results are encoded on several cores, a run of frames on each: the file must be
// the bytes libsndfile writes with one encoder, whatever the width, the channels and
// where the sound ends against the runs and blocks.
#include "sound_file/saving.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Shape {
    int channels;
    int subtype;
    int bits;
    std::size_t frames;
};

TEST(FlacEncoding, GivesTheBytesOfOneEncoder) {
    fixtures::TempDir dir;
    // 4096 frames a block, 32 blocks a run.
    const Shape shapes[] = {
        {1, SF_FORMAT_PCM_16, 16, 1000},
        {2, SF_FORMAT_PCM_16, 16, 4096},
        {2, SF_FORMAT_PCM_24, 24, 131072},
        {2, SF_FORMAT_PCM_24, 24, 131073},
        {6, SF_FORMAT_PCM_16, 16, 300000},
        {1, SF_FORMAT_PCM_S8, 8, 270000},
        {2, SF_FORMAT_PCM_24, 24, 3 * 131072 + 4095},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(testing::Message() << shape.channels << " channels, " << shape.bits
                                        << " bits, " << shape.frames << " frames");
        // Whole steps of the width, loud and quiet stretches, so that the encoder's
        // choices vary from frame to frame.
        const Samples noise = fixtures::noise(shape.frames * std::size_t(shape.channels), 5);
        const double step = std::ldexp(1.0, 1 - shape.bits);
        std::vector<double> x;
        for (std::size_t i = 0; i < noise.size(); ++i)
            x.push_back(std::round(noise[i] * (i % 50000 < 25000 ? 0.9 : 0.01) / step) * step);

        SF_INFO info{};
        info.format = SF_FORMAT_FLAC | shape.subtype;
        info.channels = shape.channels;
        info.samplerate = 48000;
        const std::string ours = dir.file("ours.flac"), theirs = dir.file("theirs.flac");
        const std::unique_ptr<wavfx::Writer> writer = wavfx::openWriter(ours, info, shape.frames);
        // Written in uneven pieces, as blocks of a result come.
        for (std::size_t from = 0; from < shape.frames; from += 77777) {
            const std::size_t count = std::min<std::size_t>(77777, shape.frames - from);
            ASSERT_TRUE(writer->write(x.data() + from * std::size_t(shape.channels), count));
        }
        ASSERT_EQ(writer->commit(), "");
        // libsndfile's one encoder, given the same integers.
        std::vector<int> integers;
        for (const double v : x)
            integers.push_back(int(std::lround(v / step)) * (1 << (32 - shape.bits)));
        SF_INFO theirInfo = info;
        SNDFILE* file = sf_open(theirs.c_str(), SFM_WRITE, &theirInfo);
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(sf_writef_int(file, integers.data(), sf_count_t(shape.frames)),
                  sf_count_t(shape.frames));
        ASSERT_EQ(sf_close(file), 0);
        const std::string a = bytesOf(ours), b = bytesOf(theirs);
        ASSERT_EQ(a.size(), b.size());
        EXPECT_TRUE(a == b);
    }
}

} // namespace
