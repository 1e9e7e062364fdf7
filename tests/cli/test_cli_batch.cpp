// wavfx-cli on many files: reports of each, JSON Lines, a folder of results made on
// several cores, and what a terminal shows while it works.
#include "effects/effects.h"
#include "sound_file/loading.h"
#include "sound_file/sfinfo_report.h"
#include "stats/stats_report.h"

#include "cli_runner.h"
#include "fixtures.h"
#include "processes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace cli_runner;

namespace {

class Batch : public testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 5; ++i) {
            const std::string path = dir_.file("take " + std::to_string(i) + ".wav");
            const Samples noise = fixtures::noise(20000 + 1000 * std::size_t(i), 30 + i);
            ASSERT_TRUE(fixtures::writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1,
                                             i == 4 ? 48000 : 44100,
                                             std::vector<double>(noise.begin(), noise.end())));
            takes_ << QString::fromStdString(path);
        }
    }
    QString file(const std::string& name) const { return QString::fromStdString(dir_.file(name)); }

    fixtures::TempDir dir_;
    QStringList takes_;
};

// Each file's report in argument order, under a heading as head and tail write them; a
// file that cannot be read is one line on stderr, the others are still reported.
TEST_F(Batch, ReportsOfManyFiles) {
    const QStringList files = {takes_[0], file("missing.wav"), takes_[1]};
    Outcome r = cli(QStringList{"stats"} + files);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lines(r.err).size(), 1);
    EXPECT_TRUE(r.err.startsWith("wavfx-cli: cannot read '" + files[1] + "': "));
    QStringList expected = {"==> " + takes_[0] + " <=="};
    expected += statsLines(summarize(wavfx::loadSound(takes_[0].toStdString()).samples));
    expected += "==> " + takes_[1] + " <==";
    expected += statsLines(summarize(wavfx::loadSound(takes_[1].toStdString()).samples));
    EXPECT_EQ(lines(r.out), expected);
    EXPECT_TRUE(r.out.contains("\n\n==> " + takes_[1])) << "a blank line between reports";

    r = cli({"info", takes_[0], takes_[1]});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(lines(r.out).size(), 2 * 14); // a heading, twelve lines and the format line
    EXPECT_EQ(lines(r.out).mid(1, 12), sfInfoLines(wavfx::loadSound(takes_[0].toStdString()).info));

    // One file: its lines alone, as before.
    r = cli({"stats", takes_[0]});
    EXPECT_EQ(lines(r.out),
              statsLines(summarize(wavfx::loadSound(takes_[0].toStdString()).samples)));
}

// JSON Lines: one object a file, "file" first, numbers a script can use.
TEST_F(Batch, JsonLinesOfManyFiles) {
    Outcome r = cli({"stats", "--json", takes_[0], takes_[4]});
    ASSERT_EQ(r.status, 0);
    QStringList objects = lines(r.out);
    ASSERT_EQ(objects.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString path = takes_[i == 0 ? 0 : 4];
        EXPECT_TRUE(objects[i].startsWith("{\"file\":")) << objects[i].toStdString();
        const QJsonObject o = QJsonDocument::fromJson(objects[i].toUtf8()).object();
        EXPECT_EQ(o["file"].toString(), path);
        const StatsSummary s = summarize(wavfx::loadSound(path.toStdString()).samples);
        EXPECT_EQ(o["samples"].toDouble(), double(s.samples));
        EXPECT_EQ(o["max_level"].toDouble(), s.highest);
    }

    r = cli({"info", "--json", takes_[4]});
    ASSERT_EQ(r.status, 0);
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o["file"].toString(), takes_[4]);
    EXPECT_EQ(o["frames"].toInt(), 24000);
    EXPECT_EQ(o["sample_rate"].toInt(), 48000);
    EXPECT_EQ(o["channels"].toInt(), 1);
    EXPECT_EQ(o["format"].toInt(), 0x10002);
    EXPECT_EQ(o["container"].toString(), "WAV");
    EXPECT_EQ(o["encoding"].toString(), "PCM_16");
    EXPECT_EQ(o["container_name"].toString(), "WAV (Microsoft)");
    EXPECT_EQ(o["encoding_name"].toString(), "Signed 16 bit PCM");
    EXPECT_EQ(o["seconds"].toDouble(), 0.5);
    EXPECT_EQ(o["bytes"].toDouble(), double(std::filesystem::file_size(takes_[4].toStdString())));
    EXPECT_TRUE(r.err.isEmpty()) << "info has no rate warning";
}

// A folder of results, on one core or several: each the window's result, one failure
// does not stop the others, and a summary line ends the run.
TEST_F(Batch, AFolderOfResults) {
    const std::string bogus = dir_.file("bogus.wav");
    std::ofstream(bogus) << "not a sound";
    QStringList inputs = takes_;
    inputs.insert(2, QString::fromStdString(bogus));
    for (const QString jobs : {"1", "3"}) {
        const QString out = file("out-" + jobs.toStdString());
        const Outcome r = cli(QStringList{"apply", "echo", "--delay", "20", "--as-window",
                                          "--out-dir", out, "-j", jobs} +
                              inputs);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(lines(r.err).contains("wavfx-cli: 5 of 6 files done, 1 failed"))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("cannot read '" + QString::fromStdString(bogus) + "'"));
        for (const QString& take : takes_) {
            const std::string name = std::filesystem::path(take.toStdString()).filename();
            const Samples saved = wavfx::loadSound(out.toStdString() + "/" + name).samples;
            EXPECT_EQ(fixtures::values(saved),
                      fixtures::values(
                          echo(wavfx::loadSound(take.toStdString()).samples, {4, 20.0, 0.5})))
                << name;
        }
        EXPECT_FALSE(std::filesystem::exists(out.toStdString() + "/bogus.wav"));
    }
    // --quiet leaves out the warnings (the 48000 Hz take, taken at the window's rate), not
    // the failures.
    Outcome r =
        cli(QStringList{"apply", "reverse", "--as-window", "--out-dir", file("loud")} + inputs);
    EXPECT_TRUE(r.err.contains("warning"));
    r = cli(QStringList{"apply", "reverse", "--as-window", "--quiet", "--out-dir", file("quiet")} +
            inputs);
    EXPECT_FALSE(r.err.contains("warning"));
    EXPECT_TRUE(r.err.contains("cannot read"));
}

// What would lose work is refused before anything is written.
TEST_F(Batch, APlanThatWouldOverwriteIsRefused) {
    std::filesystem::create_directory(dir_.file("other"));
    const QString twin = file("other/take 0.wav");
    std::filesystem::copy_file(takes_[0].toStdString(), twin.toStdString());
    Outcome r = cli({"apply", "reverse", "--out-dir", file("out"), takes_[0], twin});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("would both be saved as")) << r.err.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir_.file("out/take 0.wav")));

    const auto before = std::filesystem::last_write_time(takes_[0].toStdString());
    r = cli(
        {"apply", "reverse", "--out-dir", QString::fromStdString(dir_.path().string()), takes_[0]});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("would replace it")) << r.err.toStdString();
    EXPECT_EQ(std::filesystem::last_write_time(takes_[0].toStdString()), before);
}

// A terminal sees one self-updating progress line once the work takes a second; a file
// or --quiet sees none. The inputs are FIFOs, fed only once the terminal shows the line
// (or, where no line may show, after a second and a half), so that the work takes that
// long on any machine.
TEST_F(Batch, ProgressOnlyOnATerminal) {
    const QString batch = "\"$0\" apply reverse --out-dir \"$1\" -j 2 \"$2\" \"$3\"";
    const QString fifos = "rm -f \"$2\" \"$3\"; mkfifo \"$2\" \"$3\"; ";
    const QString feed = "cat \"$4\" > \"$2\" & first=$!; cat \"$4\" > \"$3\"; wait $first";
    auto args = [&](const std::string& name) {
        return QStringList{file(name + "-out"), file(name + " 0.wav"), file(name + " 1.wav"),
                           takes_[0], file(name + ".tty")};
    };
    // script(1) gives the command a terminal of its own, 30 columns wide, and copies what
    // it shows.
    const QString onTerminal = "script -qefc \"stty cols 30; $(printf '%q ' " + batch +
                               ")$6\" /dev/null < /dev/null > \"$5\"";
    Outcome r = shell(fifos + onTerminal + " & batch=$!; until grep -q '\\[0/2\\]' \"$5\"; " +
                          "do sleep 0.01; done; " + feed + "; wait $batch; status=$?; " +
                          "cat \"$5\"; exit $status",
                      args("shown"));
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\r\x1b[K[0/2] shown 0.wav 0% shown")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("2 of 2 files done, 0 failed"));
    // The line never wraps: each stays within the terminal's width, less the cursor's.
    for (const QString& shown : r.out.split("\r\x1b[K").mid(1, r.out.count("\r\x1b[K") - 2))
        EXPECT_LE(shown.size(), 29) << shown.toStdString();

    const QString late = "(sleep 1.5; " + feed + ") & ";
    r = shell(fifos + late + batch + "; status=$?; wait; exit $status", args("file"));
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.err.contains('\r'));
    EXPECT_EQ(lines(r.err), QStringList{"wavfx-cli: 2 of 2 files done, 0 failed"});

    r = shell(fifos + late + onTerminal + "; status=$?; wait; cat \"$5\"; exit $status",
              args("quiet") << " --quiet");
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("2 of 2 files done")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("\x1b[K[")) << r.out.toStdString();
}

// The batch supervisor, tested on long jobs: inputs of ten minutes of sparse data made
// ten times as long, in 64-bit floats, so that every job is still writing when the test
// steps in.
class BatchJobs : public Batch {
  protected:
    QStringList longInputs(int count) {
        QStringList inputs;
        for (int i = 0; i < count; ++i) {
            const std::string path = dir_.file("long " + std::to_string(i) + ".wav");
            EXPECT_TRUE(fixtures::writeSparseRf64(path, 44100ull * 2 * 600));
            inputs << QString::fromStdString(path);
        }
        return inputs;
    }
    void start(const QStringList& inputs, const QString& jobs) {
        process_.start(WAVFX_CLI,
                       QStringList{"apply", "speed", "--rate", "0.1", "--as-window", "--out-dir",
                                   QString::fromStdString(out_), "-j", jobs} +
                           inputs);
        ASSERT_TRUE(process_.waitForStarted());
    }
    std::vector<std::string> outputs() const {
        std::vector<std::string> names;
        if (std::filesystem::exists(out_))
            for (const auto& entry : std::filesystem::directory_iterator(out_))
                names.push_back(entry.path().filename().string());
        return names;
    }
    std::size_t partialFiles() const {
        std::size_t count = 0;
        for (const std::string& name : outputs())
            count += name.rfind(".wavfx-", 0) == 0;
        return count;
    }
    // Waits until `count` jobs are writing their results.
    void waitForWriters(std::size_t count) {
        ASSERT_TRUE(processes::waitUntil([&] { return partialFiles() >= count; },
                                         std::chrono::seconds(20)));
    }
    pid_t batchPid() { return pid_t(process_.processId()); }

    const std::string out_ = dir_.file("out");
    QProcess process_;
};

// A signal to the batch reaches its jobs: each removes its partial file.
TEST_F(BatchJobs, ASignalEndsEveryJobAndLeavesNothing) {
    start(longInputs(4), "2");
    waitForWriters(2);
    const std::vector<pid_t> jobs = processes::childrenOf(batchPid());
    ::kill(batchPid(), SIGTERM);
    ASSERT_TRUE(process_.waitForFinished(10000));
    EXPECT_EQ(process_.exitCode(), 143);
    for (const pid_t job : jobs)
        EXPECT_TRUE(processes::waitForEnd(job, std::chrono::seconds(10)));
    EXPECT_EQ(outputs(), std::vector<std::string>{});
}

// A batch killed outright (kill -KILL, the out-of-memory killer) cannot pass anything on:
// its jobs end with it and remove their partial files. Each job holds its own channel to
// the batch and no other job's.
TEST_F(BatchJobs, AKilledBatchTakesItsJobsAndTheirFilesWithIt) {
    start(longInputs(3), "3");
    waitForWriters(3);
    const std::vector<pid_t> jobs = processes::childrenOf(batchPid());
    ASSERT_EQ(jobs.size(), 3u);
    for (const pid_t job : jobs) {
        const std::vector<std::string> channels = processes::ownPipesAndSocketsOf(job);
        EXPECT_EQ(channels.size(), 1u)
            << "job " << job << " holds other jobs' channels: " << testing::PrintToString(channels);
    }
    ::kill(batchPid(), SIGKILL);
    ASSERT_TRUE(process_.waitForFinished(10000));
    for (const pid_t job : jobs)
        EXPECT_TRUE(processes::waitForEnd(job, std::chrono::seconds(10))) << "job " << job;
    EXPECT_EQ(outputs(), std::vector<std::string>{});
}

// A job killed by a signal of its own cannot say so: the batch names its file and the
// signal, removes its partial file, and goes on with the others.
TEST_F(BatchJobs, AJobKilledBySignalIsNamedAndLeavesNothing) {
    const QStringList inputs = longInputs(1);
    start(inputs + QStringList{takes_[0]}, "1");
    waitForWriters(1);
    const std::vector<pid_t> jobs = processes::childrenOf(batchPid());
    ASSERT_EQ(jobs.size(), 1u);
    ::kill(jobs[0], SIGKILL);
    ASSERT_TRUE(process_.waitForFinished(60000));
    const QString err = QString::fromUtf8(process_.readAllStandardError());
    EXPECT_EQ(process_.exitCode(), 1);
    EXPECT_TRUE(err.contains("wavfx-cli: cannot process '" + inputs[0] +
                             "': the job was killed by signal 9"))
        << err.toStdString();
    EXPECT_TRUE(err.contains("1 of 2 files done, 1 failed")) << err.toStdString();
    EXPECT_EQ(outputs(), std::vector<std::string>{"take 0.wav"});
}

// A batch of many short files costs the work of each, not a process and a thread each:
// one process a job takes file after file, and a result of less than a block is written
// without a thread of its own. Counted by the processes and threads the batch starts.
TEST_F(Batch, ManyShortFilesTakeAProcessAJob) {
    if (std::system("strace -V > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed";
    QStringList inputs;
    for (int i = 0; i < 40; ++i)
        inputs << takes_[i % 4];
    std::filesystem::create_directory(dir_.file("short"));
    for (int i = 0; i < inputs.size(); ++i) {
        const QString copy = file("short/clip-" + std::to_string(i) + ".wav");
        ASSERT_TRUE(QFile::copy(inputs[i], copy));
        inputs[i] = copy;
    }
    const QString log = file("strace.log");
    // LeakSanitizer cannot run under ptrace.
    const Outcome r =
        shell("ASAN_OPTIONS=detect_leaks=0 exec strace -f -qq -e trace=clone,clone3,"
              "fork,vfork -o " +
                  log + " \"$0\" \"$@\"",
              QStringList{"apply", "normalize", "--out-dir", file("results"), "-j", "2"} + inputs);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.file("results")),
                            std::filesystem::directory_iterator()),
              40);
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int processes = 0, threads = 0;
    for (const QString& line : lines(QString::fromUtf8(file.readAll()))) {
        if (line.contains("resumed>") || !line.contains(QRegularExpression("(clone3?|v?fork)\\(")))
            continue;
        (line.contains("CLONE_THREAD") ? threads : processes) += 1;
    }
    EXPECT_LE(processes, 2);
    EXPECT_EQ(threads, 0);
}

// More jobs than the open-file limit allows run as many at a time as it allows; no file
// fails for want of a descriptor.
TEST_F(Batch, AsManyJobsAsTheDescriptorLimitAllows) {
    std::filesystem::create_directory(dir_.file("many"));
    QStringList inputs;
    for (int i = 0; i < 100; ++i) {
        const std::string path = dir_.file("many/take-" + std::to_string(i) + ".wav");
        std::filesystem::copy_file(takes_[0].toStdString(), path);
        inputs << QString::fromStdString(path);
    }
    const Outcome r =
        shell("ulimit -n 64 && exec \"$0\" apply reverse --out-dir \"$1\" -j 1000 \"${@:2}\"",
              QStringList{file("many-out")} + inputs);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(lines(r.err), QStringList{"wavfx-cli: 100 of 100 files done, 0 failed"});
}

} // namespace
