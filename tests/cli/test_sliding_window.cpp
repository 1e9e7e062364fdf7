#include "cli/sliding_window.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <utility>

using fixtures::bits;

namespace {

class Window : public testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_.file("window-44100-1-double.wav");
        const std::vector<double> odd = fixtures::adversarialValues();
        std::vector<double> x;
        for (std::size_t i = 0; i < 10000; ++i)
            x.push_back(i % 3 == 0 ? odd[i % odd.size()] : double(i));
        ASSERT_TRUE(fixtures::writeSound(path_, SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 44100, x));
        asRead_ = wav::readFile(path_).samples;
    }

    // The span holds at least [from, to), each frame with the bits readFile gives it.
    void expectCovers(const SoundSpan& span, std::size_t from, std::size_t to) const {
        ASSERT_LE(span.first, from);
        ASSERT_GE(span.end, to);
        for (std::size_t k = from; k < to; ++k)
            ASSERT_EQ(bits(span.data[k - span.first]), bits(asRead_[k])) << k;
    }

    fixtures::TempDir dir_;
    std::string path_;
    Samples asRead_;
};

// Forwards in small and large steps, a jump past the window, back to the first frames
// (the copy kept of them) and back past those (the file read again from its start).
TEST_F(Window, EveryRequestGetsTheFramesAsRead) {
    SlidingWindow window(path_, 1000);
    ASSERT_TRUE(window.ok());
    EXPECT_EQ(window.frames(), 10000u);
    const std::pair<std::size_t, std::size_t> requests[] = {
        {0, 2}, {500, 1000}, {999, 1001},  {1000, 2000}, {5000, 5999},  {9998, 10000},
        {1, 3}, {0, 1000},   {4095, 4097}, {4096, 5096}, {9999, 10000}, {0, 1},
    };
    for (const auto& [from, to] : requests) {
        SCOPED_TRACE(testing::Message() << from << ".." << to);
        expectCovers(window.cover(from, to), from, to);
    }
}

TEST_F(Window, GoingBackToAFileThatIsGoneIsAReadError) {
    SlidingWindow window(path_, 1000);
    expectCovers(window.cover(9000, 10000), 9000, 10000);
    std::filesystem::remove(path_);
    expectCovers(window.cover(0, 2), 0, 2);
    EXPECT_THROW(window.cover(5000, 5002), std::runtime_error);
}

TEST_F(Window, AnUnreadableFileSaysWhy) {
    const SlidingWindow window(dir_.file("missing.wav"), 1000);
    EXPECT_FALSE(window.ok());
    EXPECT_FALSE(window.error().empty());
    EXPECT_EQ(window.frames(), 0u);
}

} // namespace
