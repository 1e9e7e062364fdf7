#include "formats/containers.h"
#include "formats/format_names.h"
#include "formats/named_formats.h"
#include "formats/sample_coding.h"
#include "sound_file/result_format.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

// A row's `inPlace` says what libsndfile does with the container: frames of a fixed size
// in one stretch, so that a file of 1000 frames more is 1000 frames' bytes longer. Files
// libsndfile writes itself tell it, whatever the table claims.
TEST(Containers, InPlaceIsWhatTheFilesSizesShow) {
    fixtures::TempDir dir;
    for (const wavfx::NamedContainer& named : wavfx::namedContainers()) {
        const wavfx::Container& row = wavfx::containerOf(named.container);
        const std::string extension = named.extensions.front();
        SCOPED_TRACE(extension);
        SF_INFO input{};
        input.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        input.channels = 2;
        input.samplerate = 48000;
        const wavfx::FormatChoice choice =
            wavfx::chooseOutputFormat("x." + extension, input, std::nullopt);
        ASSERT_TRUE(choice.failure.empty()) << choice.failure;
        std::uintmax_t sizes[2]{};
        for (const int frames : {20000, 21000}) {
            const Samples noise = fixtures::noise(std::size_t(frames) * 2, 5);
            const std::string path = dir.file(std::to_string(frames) + "." + extension);
            ASSERT_TRUE(fixtures::writeSound(path, choice.info.format, 2, 48000,
                                             std::vector<double>(noise.begin(), noise.end())));
            sizes[frames == 21000] = std::filesystem::file_size(path);
        }
        const int bytes = wavfx::sampleCodingOf(choice.info.format).bits / 8;
        EXPECT_EQ(sizes[1] - sizes[0] == std::uintmax_t(1000 * 2 * bytes), row.inPlace)
            << constantName(choice.info.format & SF_FORMAT_SUBMASK) << ": " << sizes[0]
            << " and " << sizes[1] << " bytes";
    }
}

// Each code has one row, named as libsndfile names its constant; a container that counts
// its own frames is one whose frames are coded, and only FLAC has wavfx's own encoder.
TEST(Containers, EachCodeOnceWithItsNameAndAConsistentRow) {
    std::set<int> codes;
    for (const wavfx::Container& row : wavfx::containers()) {
        SCOPED_TRACE(row.constant);
        EXPECT_TRUE(codes.insert(row.code).second);
        EXPECT_FALSE(wavfx::containerName(row.code) == "this container");
        EXPECT_FALSE(row.inPlace && row.claimBound);
        EXPECT_EQ(row.ownEncoder, row.code == SF_FORMAT_FLAC);
    }
    EXPECT_EQ(wavfx::containerOf(SF_FORMAT_AIFF | SF_FORMAT_PCM_24).constant, std::string("AIFF"));
    EXPECT_EQ(wavfx::containerOf(0).constant, nullptr);
}

} // namespace
