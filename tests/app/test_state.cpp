#include "app/debug_lines.h"
#include "app/state.h"

#include "effects/effects.h"
#include "sound_file/loading.h"
#include "sound_file/saving.h"

#include "effect_parameters.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using fixtures::samples;
using fixtures::values;

namespace {

// Collects what the effects write to the debug stream.
QStringList seenLines;
// Other message types are dropped, so a Qt warning can't upset the exact comparisons. Qt takes a
// plain function pointer here, which is why the list lives outside the fixture.
void collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg)
        seenLines << message;
}

class State : public testing::Test {
  protected:
    void SetUp() override {
        seenLines.clear();
        previous_ = qInstallMessageHandler(collect);
    }
    void TearDown() override {
        qInstallMessageHandler(previous_);
        // Tests assign echo_num, snip_reps and the like directly, and these globals outlive the
        // test that set them.
        fixtures::restoreStartingParameters();
        vsamps.clear();
        veffect.publish(Samples());
    }
    QtMessageHandler previous_ = nullptr;
};

// A window that closes finishes the lines; the next window of the process still has
// Echo's lines written.
TEST_F(State, EchoWritesItsLinesAfterAWindowHasClosed) {
    debugLines().finish(std::chrono::milliseconds(1000));
    vsamps = Samples(3, 0.9);
    echo_num = 1;
    // With no delay the echo falls on the sample itself: at damp 0.5 each position holds 0.9 +
    // 0.45 = 1.35, so all three are reported.
    echo_delay = 0.0;
    doEchos();
    debugLines().flush();
    EXPECT_EQ(seenLines, (QStringList{"0  clipped ", "1  clipped ", "2  clipped "}));
    vsamps.clear();
}

// What a process starts with, checked in a fresh run of this test program, whatever the
// tests before it left here.
TEST_F(State, StartsWithNoSoundAndAnAllZeroHeader) {
    // The variable is set only for the child, which therefore skips this branch and runs the
    // checks below instead of starting another child.
    if (!std::getenv("WAVFX_FRESH_STATE")) {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string run = "WAVFX_FRESH_STATE=1 '" + self +
                                "' --gtest_filter=State.StartsWithNoSoundAndAnAllZeroHeader";
        std::FILE* child = ::popen(run.c_str(), "r");
        ASSERT_NE(child, nullptr);
        std::string said;
        for (char buffer[256]; std::fgets(buffer, sizeof buffer, child);)
            said += buffer;
        EXPECT_EQ(::pclose(child), 0) << said;
        // By default a filter that matches no test also exits with 0, so the status alone would
        // not prove that the child checked anything.
        EXPECT_NE(said.find("[  PASSED  ] 1 test"), std::string::npos) << said;
        return;
    }
    EXPECT_TRUE(vsamps.empty());
    EXPECT_TRUE(veffect.current().empty());
    EXPECT_EQ(mysfinfo.frames, 0);
    EXPECT_EQ(mysfinfo.format, 0);
}

TEST_F(State, ReadWavRecordsTheHeaderAndFailuresZeroIt) {
    fixtures::TempDir dir;
    const std::string path = dir.file("22050-1-16.wav");
    ASSERT_TRUE(fixtures::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050,
                                     std::vector<double>(1000, 0.25)));
    // The old text must be gone after a successful read, not merely left alone.
    std::string error = "stale";
    EXPECT_EQ(readWav(path, &error).size(), 1000u);
    EXPECT_EQ(error, "");
    EXPECT_EQ(mysfinfo.frames, 1000);
    EXPECT_EQ(mysfinfo.samplerate, 22050);
    EXPECT_EQ(mysfinfo.channels, 1);
    EXPECT_EQ(mysfinfo.format, 0x10002);

    // mysfinfo still describes the sound read above, so the zeros below can only come from the
    // failed read.
    EXPECT_TRUE(readWav(dir.file("missing.wav"), &error).empty());
    EXPECT_NE(error, "");
    EXPECT_EQ(mysfinfo.frames, 0);
    EXPECT_EQ(mysfinfo.samplerate, 0);
    EXPECT_EQ(mysfinfo.channels, 0);
    EXPECT_EQ(mysfinfo.format, 0);
}

TEST_F(State, WriteWavReportsSuccessAndFailure) {
    fixtures::TempDir dir;
    std::string error;
    EXPECT_TRUE(writeWav(dir.file("out.wav"), samples({0.5, 1.5}), &error));
    EXPECT_EQ(values(wavfx::loadSound(dir.file("out.wav")).samples),
              (std::vector<double>{0.5, 1.5}));
    EXPECT_FALSE(writeWav(dir.file("none/out.wav"), samples({0.5}), &error));
    EXPECT_NE(error, "");
}

TEST_F(State, EffectsRebuildTheProcessedSamplesFromTheSamplesAsRead) {
    vsamps = samples({0.1, 0.3, -0.2});
    const std::vector<double> asRead = values(vsamps);
    doReverse();
    EXPECT_EQ(values(veffect.current()), values(reverse(vsamps)));
    // Applied to the previous result, a second reverse would restore the original order; the same
    // result again shows that it started from vsamps.
    doReverse();
    EXPECT_EQ(values(veffect.current()), values(reverse(vsamps)));
    doRemoveDC();
    EXPECT_EQ(values(veffect.current()), values(removeDc(vsamps)));
    doNormalize(-3.0);
    EXPECT_EQ(values(veffect.current()), values(normalize(vsamps, -3.0)));
    doAmplify(0.2);
    EXPECT_EQ(values(veffect.current()), values(amplify(vsamps, 0.2)));
    doChangeSpeed(0.5);
    EXPECT_EQ(values(veffect.current()), values(changeSpeed(vsamps, 0.5)));
    EXPECT_EQ(values(vsamps), asRead);
    vsamps.clear();
}

TEST_F(State, EchoReportsEverySampleAboveOneOnTheDebugStream) {
    // With damp 0.5 and a 1 ms delay (44 samples): position 44 holds 0.8 + 0.4 = 1.2,
    // position 45 holds 0.6 + 0.3 = 0.9, position 46 holds -1.0 - 0.5 = -1.5.
    Samples x(47, 0.0);
    x[0] = 0.8;
    x[1] = 0.6;
    x[2] = -1.0;
    x[44] = 0.8;
    x[45] = 0.6;
    x[46] = -1.0;
    vsamps = x;
    echo_num = 1;
    echo_delay = 1.0;
    doEchos();
    // The result outlasts the 47 samples by 88, twice the 44-sample delay.
    EXPECT_EQ(veffect.current().size(), 47u + 88u);
    debugLines().flush();
    // Position 46 is missing although it holds -1.5: only values above +1 are reported, not those
    // below -1.
    EXPECT_EQ(seenLines, QStringList{"44  clipped "});

    // The lines of two Applies in a row come out whole and in order, each in sample
    // order, though they are written after Apply returns.
    seenLines.clear();
    vsamps = Samples(20000, 0.9);
    doEchos();
    // The input is replaced before any flush, so the first Apply's pending lines must not depend
    // on what vsamps holds now.
    vsamps = x;
    doEchos();
    debugLines().flush();
    QStringList expected;
    // The first 44 samples have no echo yet and stay at 0.9; from position 44 on, 0.9 + 0.45 =
    // 1.35 is reported.
    for (int i = 44; i < 20000; ++i)
        expected << QString::number(i) + "  clipped ";
    expected << "44  clipped ";
    EXPECT_EQ(seenLines, expected);
    vsamps.clear();
}

TEST_F(State, RandomSnipsShowsItsSecondsAndCount) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QLabel label;
    vsamps = fixtures::noise(1000);
    snip_maxLen = 50;
    snip_reps = 2;
    // A fixed picker replaces the random one, which makes the length predictable.
    doRandomSnips(&label, [](int, int) { return 1; });
    EXPECT_EQ(veffect.current().size(), 15000u);
    EXPECT_EQ(label.text(), QString::number(15000 / 44100.0));
    debugLines().flush();
    EXPECT_EQ(seenLines, QStringList{"count  15000   15000"});

    seenLines.clear();
    snip_reps = 1;
    // The default random source is good enough here, because with snip_reps at 1 the result is
    // empty whatever it picks.
    doRandomSnips(&label);
    EXPECT_EQ(label.text(), "0");
    debugLines().flush();
    EXPECT_EQ(seenLines, QStringList{"count  0   0"});

    // After an Echo, its lines come first, then the snips' count, as they were applied.
    seenLines.clear();
    vsamps = Samples(30000, 0.9);
    echo_num = 1;
    echo_delay = 1.0;
    doEchos();
    doRandomSnips(&label);
    debugLines().flush();
    // 29956 clipped lines, for positions 44 to 29999, and one count line. It is an ASSERT because
    // the lines below index into the list.
    ASSERT_EQ(seenLines.size(), 30000 - 44 + 1);
    EXPECT_EQ(seenLines.front(), "44  clipped ");
    EXPECT_EQ(seenLines[seenLines.size() - 2], "29999  clipped ");
    EXPECT_EQ(seenLines.back(), "count  0   0");
    vsamps.clear();
}

} // namespace

namespace {

// Open's read, every effect and Save As tell how far they are while they run, and give
// the same bits as they do untold.
TEST_F(State, LongStepsTellHowFarTheyAre) {
    fixtures::TempDir dir;
    const std::string path = dir.file("long.wav");
    const Samples noise = fixtures::noise(3'000'000, 2);
    ASSERT_EQ(wavfx::saveWindowFile(path, noise), "");
    std::vector<double> told;
    stepProgress = [&](double part) { told.push_back(part); };
    auto tellsItsWay = [&](const char* step) {
        EXPECT_GT(told.size(), 1u) << step;
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end())) << step;
        EXPECT_GT(told.front(), 0.0) << step;
        EXPECT_EQ(told.back(), 1.0) << step;
        told.clear();
    };
    vsamps = readWav(path);
    tellsItsWay("read");
    EXPECT_EQ(values(vsamps), values(noise));
    doChangeSpeed(0.7);
    tellsItsWay("Change speed");
    EXPECT_EQ(values(veffect.current()), values(changeSpeed(noise, 0.7)));
    doRemoveDC();
    tellsItsWay("Remove DC");
    EXPECT_EQ(values(veffect.current()), values(removeDc(noise)));
    ASSERT_TRUE(writeWav(dir.file("saved.wav"), veffect.current()));
    tellsItsWay("save");
    EXPECT_EQ(values(wavfx::loadSound(dir.file("saved.wav")).samples), values(removeDc(noise)));
    stepProgress = nullptr;
}

} // namespace
