#include "sound_file/sfinfo_report.h"

#include "qt_printers.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

const QStringList kLegend = {
    "     0x10000 is Microsoft WAV format(little endian)",
    "      0x0001 is signed 8 bit data",
    "      0x0002 is signed 16 bit data",
    "      0x0003 is signed 24 bit data",
    "      0x0004 is signed 32 bit data",
    "      0x0005 is unsigned 8 bit data",
    "      0x0006 is 32 bit float data",
    "      0x0007 is 64 bit float data",
};

SF_INFO header(sf_count_t frames, int format, int channels, int rate) {
    SF_INFO info{};
    info.frames = frames;
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    return info;
}

QStringList expected(const QString& frames, const QString& format, const QString& channels,
                     const QString& rate) {
    return QStringList{"SF_INFO frames " + frames, "SF_INFO format " + format + " hex "} + kLegend +
           QStringList{"SF_INFO channels " + channels, "SF_INFO samplerate " + rate};
}

class SfInfoLines : public testing::Test {
  protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(SfInfoLines, AllZeroHeaderOfAFileThatCouldNotBeOpened) {
    EXPECT_EQ(sfInfoLines(SF_INFO{}), expected("0", "0", "0", "0"));
}

TEST_F(SfInfoLines, FormatInLowerCaseHexWithoutPrefix) {
    EXPECT_EQ(sfInfoLines(header(1000, 0x10002, 1, 22050)),
              expected("1,000", "10002", "1", "22050"));
    EXPECT_EQ(sfInfoLines(header(5, 0x1000a, 2, 44100))[1], "SF_INFO format 1000a hex ");
}

TEST_F(SfInfoLines, OnlyTheFrameCountIsGroupedByTheLocale) {
    EXPECT_EQ(sfInfoLines(header(158760000, 0x10007, 1, 1000000)),
              expected("158,760,000", "10007", "1", "1000000"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(sfInfoLines(header(158760000, 0x10007, 1, 44100))[0], "SF_INFO frames 158760000");
}

// A header that leaves its length open says so, not the largest count libsndfile holds.
TEST_F(SfInfoLines, AnOpenLengthIsUnknown) {
    EXPECT_EQ(sfInfoLines(header(SF_COUNT_MAX, 0x170002, 1, 44100))[0],
              "SF_INFO frames unknown (the header leaves the length open)");
}

} // namespace
