#include "app/debug_lines.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

std::mutex linesMutex;
QStringList lines;
std::atomic<int> slowness{0}; // milliseconds a line takes to write

void slowTerminal(QtMsgType, const QMessageLogContext&, const QString& message) {
    std::this_thread::sleep_for(std::chrono::milliseconds(slowness.load()));
    std::lock_guard<std::mutex> lock(linesMutex);
    lines << message;
}

class Reports : public testing::Test {
  protected:
    void SetUp() override {
        lines.clear();
        previous_ = qInstallMessageHandler(slowTerminal);
    }
    void TearDown() override { qInstallMessageHandler(previous_); }
    QtMessageHandler previous_ = nullptr;
};

TEST_F(Reports, TheMaskHoldsThePositionsAboveTheLevel) {
    Samples x(130, 0.5);
    x[0] = x[63] = x[64] = x[129] = 1.5;
    x[100] = 1.0;
    const DebugLines::Mask mask = DebugLines::above(x, 1.0);
    ASSERT_EQ(mask.size(), 3u);
    EXPECT_EQ(mask[0], (std::uint64_t(1) << 63) | 1u);
    EXPECT_EQ(mask[1], 1u);
    EXPECT_EQ(mask[2], std::uint64_t(1) << 1);

    slowness = 0;
    DebugLines reports;
    reports.postClipped(mask);
    reports.flush();
    EXPECT_EQ(lines, (QStringList{"0  clipped ", "63  clipped ", "64  clipped ", "129  clipped "}));
}

// Lines still to write when the window closes get only so long, not the minutes a slow
// terminal would take: the writer stops at its next line and writes nothing after
// finish() returns. A writer finished is started again by the next line posted, as the
// next window in the process posts them.
TEST_F(Reports, FinishingStopsTheWriterAndPostingStartsItAgain) {
    slowness = 2;
    DebugLines reports;
    reports.postClipped(DebugLines::Mask(1000, ~std::uint64_t(0))); // 64,000 lines: two minutes
    reports.finish(std::chrono::milliseconds(50));
    int written;
    {
        std::lock_guard<std::mutex> lock(linesMutex);
        written = lines.size();
    }
    EXPECT_GT(written, 0);
    EXPECT_LT(written, 64000);

    slowness = 0;
    reports.post([] { qDebug("after"); });
    reports.flush();
    std::lock_guard<std::mutex> lock(linesMutex);
    ASSERT_EQ(lines.size(), written + 1) << "a line of the stopped writer came after finish()";
    EXPECT_EQ(lines.back(), "after");
}

} // namespace
