// wavfx-cli as scripts and shells expect it: JSON any script can read back, results it
// never replaces when asked not to, folders it makes, a line of JSON a file applied,
// no binary on a terminal, and messages that say what happened.
#include "cli/json_text.h"
#include "sound_file/saving.h"

#include "cli_runner.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <sys/mount.h>

using namespace cli_runner;

namespace {

class CliConventions : public testing::Test {
  protected:
    void SetUp() override {
        input_ = dir_.file("in.wav");
        const Samples noise = fixtures::noise(2 * 3000, 5);
        ASSERT_TRUE(fixtures::writeSound(input_, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050,
                                         std::vector<double>(noise.begin(), noise.end())));
    }
    QString in() const { return QString::fromStdString(input_); }
    QString file(const std::string& name) const { return QString::fromStdString(dir_.file(name)); }
    static QJsonObject object(const QString& line) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        return document.object();
    }

    fixtures::TempDir dir_;
    std::string input_;
};

// Bytes that are not UTF-8 are written as the escapes \udc80..\udcff (Python's
// surrogateescape), so that the text stays valid UTF-8 and the exact bytes come back.
TEST(JsonText, BytesThatAreNotUtf8AreEscapedOneByOne) {
    const struct {
        std::string text, json;
    } cases[] = {
        {"plain \"q\" \\ \x01", R"("plain \"q\" \\ \u0001")"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5\""},
        {"bad\xff\xfe", R"("bad\udcff\udcfe")"},
        {"\xc0\xaf", R"("\udcc0\udcaf")"},                     // an overlong '/'
        {"\xed\xa0\x80", R"("\udced\udca0\udc80")"},           // a surrogate written as UTF-8
        {"\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"}, // past U+10FFFF
        {"\xe2\x82", R"("\udce2\udc82")"},                     // cut short
        {"\xe2\x82x", R"("\udce2\udc82x")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonString(c.text), c.json) << c.json;
}

TEST_F(CliConventions, AFileNameThatIsNotUtf8ComesBackExactly) {
    const std::string name = dir_.file("bad\xff\xfe.wav");
    std::filesystem::copy_file(input_, name);
    // Python reads the line as strict UTF-8 and gives back the name's bytes.
    const QString readBack =
        "| python3 -c 'import json, os, sys\n"
        "for line in sys.stdin.buffer:\n"
        "    print(os.fsencode(json.loads(line.decode(\"utf-8\"))[\"file\"]).hex())'";
    for (const char* command : {"info", "stats"}) {
        const Outcome r =
            shell("\"$0\" " + QString(command) + " --json \"$1\"/bad$'\\xff\\xfe'.wav " + readBack,
                  {QString::fromStdString(dir_.path().string())});
        std::ostringstream hex;
        for (const unsigned char c : name)
            hex << std::hex << (c < 16 ? "0" : "") << int(c);
        EXPECT_EQ(r.out.trimmed().toStdString(), hex.str()) << command;
    }
}

// Every JSON line decodes in a strict reader, which takes no constant (NaN, Infinity) and
// no number past the largest double, and jq gives back every value unchanged. A measure
// that is not finite is null, and "not_finite" says which it was, its sign kept.
TEST_F(CliConventions, EveryJsonLineDecodesStrictlyAndKeepsWhatIsNotFinite) {
    const std::string silent = dir_.file("silent.wav"), odd = dir_.file("odd.wav");
    ASSERT_TRUE(fixtures::writeSound(silent, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                                     std::vector<double>(100, 0.0)));
    const double inf = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(fixtures::writeSound(odd, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100,
                                     {0.5, -inf, std::nan(""), -inf, inf, -inf, -0.25, -inf}));
    const QString strict = "python3 -c '\n"
                           "import json, math, subprocess, sys\n"
                           "def constant(name): raise ValueError(name)\n"
                           "def number(text):\n"
                           "    if not math.isfinite(float(text)): raise ValueError(text)\n"
                           "    return float(text)\n"
                           "def decode(text): return [json.loads(line, parse_constant=constant,\n"
                           "    parse_float=number) for line in text.splitlines()]\n"
                           "text = sys.stdin.read()\n"
                           "lines = decode(text)\n"
                           "again = decode(subprocess.run([\"jq\", \"-c\", \".\"], input=text,\n"
                           "    capture_output=True, text=True, check=True).stdout)\n"
                           "print(\"changed by jq\" if again != lines else json.dumps(lines))'";
    const Outcome r =
        shell("{ \"$0\" info --json \"$1\" \"$2\" \"$3\" && "
              "\"$0\" stats --json \"$1\" \"$2\" \"$3\" && "
              "\"$0\" apply amplify --json -q --out-dir \"$4\" \"$1\" \"$2\"; } | " +
                  strict,
              {in(), QString::fromStdString(silent), QString::fromStdString(odd), file("out")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonArray reports = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(reports.size(), 8) << r.out.toStdString();
    const auto notFinite = [](const QJsonValue& measures) {
        return measures["not_finite"].toObject().toVariantMap();
    };
    const QJsonObject quiet = reports[4].toObject(), strange = reports[5].toObject();
    EXPECT_EQ(quiet["peak_db"], QJsonValue::Null);
    EXPECT_EQ(notFinite(quiet), (QVariantMap{{"peak_db", "-inf"}}));
    EXPECT_EQ(notFinite(quiet["each_channel"][0]), (QVariantMap{{"peak_db", "-inf"}}));
    EXPECT_FALSE(reports[3].toObject().contains("not_finite")) << r.out.toStdString();
    // The second channel holds minus infinity alone.
    EXPECT_EQ(
        notFinite(strange["each_channel"][1]),
        (QVariantMap{
            {"dc_offset", "-inf"}, {"min_level", "-inf"}, {"peak_db", "inf"}, {"rms", "inf"}}))
        << r.out.toStdString();
}

// stats --json counts its seconds at 44100 Hz, as the window does, and says so beside the
// file's own rate and channels.
TEST_F(CliConventions, StatsJsonSaysWhatItsSecondsAreCountedAt) {
    const Outcome r = cli({"stats", "--json", in()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject stats = object(r.out);
    EXPECT_EQ(stats["sample_rate"].toInt(), 22050);
    EXPECT_EQ(stats["channels"].toInt(), 2);
    EXPECT_EQ(stats["seconds_rate"].toInt(), 44100);
    EXPECT_EQ(stats["samples"].toInt(), 3000);
    EXPECT_DOUBLE_EQ(stats["seconds"].toDouble(), 3000.0 / 44100.0);
}

// -n never replaces a result that exists, whether one file or a batch, and says so.
TEST_F(CliConventions, NoClobberKeepsWhatExists) {
    const std::string kept = dir_.file("kept.wav");
    std::ofstream(kept) << "the user's work";
    for (const char* flag : {"-n", "--no-clobber"}) {
        const Outcome r = cli({"apply", "reverse", flag, in(), QString::fromStdString(kept)});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(fixtures::bytesOf(kept), "the user's work");
        EXPECT_EQ(lines(r.err), QStringList{"wavfx-cli: warning: '" + QString::fromStdString(kept) +
                                            "' exists; left as it is (--no-clobber)"});
    }
    EXPECT_EQ(cli({"apply", "reverse", "-n", in(), file("new.wav")}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("new.wav")));

    const std::string other = dir_.file("other.wav");
    std::filesystem::copy_file(input_, other);
    std::filesystem::create_directory(dir_.file("out"));
    std::ofstream(dir_.file("out/in.wav")) << "the user's work";
    const Outcome r = cli(
        {"apply", "reverse", "-n", "--out-dir", file("out"), in(), QString::fromStdString(other)});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(fixtures::bytesOf(dir_.file("out/in.wav")), "the user's work");
    EXPECT_TRUE(std::filesystem::exists(dir_.file("out/other.wav")));
    EXPECT_TRUE(lines(r.err).contains("wavfx-cli: 1 of 2 files done, 1 skipped, 0 failed"))
        << r.err.toStdString();
}

// --out-dir makes the folders it names, as mkdir -p does, but only once the plan holds.
TEST_F(CliConventions, OutDirMakesItsFoldersOnlyForAPlanThatHolds) {
    Outcome r = cli({"apply", "reverse", "--out-dir", file("a/b/c"), in()});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(std::filesystem::exists(dir_.file("a/b/c/in.wav")));

    std::filesystem::create_directory(dir_.file("twin"));
    std::filesystem::copy_file(input_, dir_.file("twin/in.wav"));
    r = cli({"apply", "reverse", "--out-dir", file("new/x"), in(), file("twin/in.wav")});
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("new"))) << r.err.toStdString();

    std::ofstream(dir_.file("plain")) << "a file";
    r = cli({"apply", "reverse", "--out-dir", file("plain/sub"), in()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("cannot write to '" + file("plain/sub") + "'"))
        << r.err.toStdString();
}

// apply --json: one line a file, done or failed, for a script that checks a batch.
TEST_F(CliConventions, ApplyJsonLinesOfEachFile) {
    Outcome r = cli({"apply", "amplify", "--json", in(), file("one.flac")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    ASSERT_EQ(lines(r.out).size(), 1);
    QJsonObject line = object(r.out);
    EXPECT_EQ(line["input"].toString(), in());
    EXPECT_EQ(line["output"].toString(), file("one.flac"));
    EXPECT_EQ(line["frames"].toInt(), 3000);
    EXPECT_EQ(line["channels"].toInt(), 2);
    EXPECT_EQ(line["sample_rate"].toInt(), 22050);
    EXPECT_EQ(line["container"].toString(), "FLAC");
    EXPECT_EQ(line["encoding"].toString(), "PCM_16");
    EXPECT_EQ(line["warnings"].toArray().size(), 0);
    EXPECT_TRUE(line["error"].isNull());

    const std::string bogus = dir_.file("bogus.wav");
    std::ofstream(bogus) << "not a sound";
    std::filesystem::create_directory(dir_.file("out"));
    std::ofstream(dir_.file("out/in.wav")) << "kept";
    r = cli({"apply", "speed", "--rate", "2", "--as-window", "--json", "-n", "--out-dir",
             file("out"), QString::fromStdString(bogus), in(), file("twin.wav")});
    EXPECT_EQ(r.status, 1);
    std::map<QString, QJsonObject> byInput;
    for (const QString& text : lines(r.out))
        byInput[object(text)["input"].toString()] = object(text);
    ASSERT_EQ(byInput.size(), 3u) << r.out.toStdString();
    line = byInput[QString::fromStdString(bogus)];
    EXPECT_TRUE(line["error"].toString().startsWith("cannot read"))
        << line["error"].toString().toStdString();
    EXPECT_TRUE(line["frames"].isNull());
    line = byInput[in()];
    EXPECT_TRUE(line["skipped"].toBool());
    EXPECT_TRUE(line["error"].isNull());
    line = byInput[file("twin.wav")];
    EXPECT_TRUE(line["error"].toString().startsWith("cannot read")) << "a missing input";

    // The window's rate: a warning in the line, and on stderr as ever.
    std::filesystem::copy_file(input_, dir_.file("twin.wav"));
    r = cli({"apply", "speed", "--rate", "2", "--as-window", "--json", file("twin.wav"),
             file("fast.wav")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    line = object(r.out);
    EXPECT_EQ(line["frames"].toInt(), 1500);
    EXPECT_EQ(line["channels"].toInt(), 1);
    EXPECT_EQ(line["sample_rate"].toInt(), 44100);
    EXPECT_EQ(line["encoding"].toString(), "DOUBLE");
    ASSERT_EQ(line["warnings"].toArray().size(), 1);
    EXPECT_TRUE(r.err.contains(line["warnings"].toArray()[0].toString()));
}

// Audio is not written to a terminal, as compressors refuse to; a pipe still gets it.
TEST_F(CliConventions, AudioIsNotWrittenToATerminal) {
    Outcome r = shell("script -qefc \"$(printf '%q ' \"$0\" apply reverse \"$1\" -)\" /dev/null "
                      "< /dev/null; echo \"status $?\"",
                      {in()});
    EXPECT_TRUE(r.out.contains("wavfx-cli: audio is not written to a terminal; redirect "
                               "standard output to a file or a pipe"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("status 2")) << r.out.toStdString();
    r = shell("\"$0\" apply reverse \"$1\" - | wc -c", {in()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.trimmed(), "12044");
}

// Standard input can be read once; a second - says so instead of "not recognised".
TEST_F(CliConventions, StandardInputIsReadOnce) {
    const Outcome r = shell("exec \"$0\" info - - < \"$1\"", {in()});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.startsWith("==> - <==\nSF_INFO frames 3,000")) << r.out.toStdString();
    EXPECT_EQ(lines(r.err),
              QStringList{"wavfx-cli: cannot read '-': standard input was read before"});
}

// Where the free space is unknown the write says what failed; where it is small the
// message gives sizes that can be read.
TEST_F(CliConventions, FreeSpaceInWordsThatHold) {
    Outcome r = cli({"apply", "reverse", in(), "/proc/x.wav"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.err.contains("free there")) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith("wavfx-cli: cannot write '/proc/x.wav'")) << r.err.toStdString();

    const std::string small = dir_.file("small");
    std::filesystem::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1000k") != 0)
        GTEST_SKIP() << "cannot mount a small filesystem here";
    r = cli({"apply", "speed", "--rate", "0.01", in(), file("small/slow.wav")});
    ::umount(small.c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QRegularExpression(
        "the result would be 600,0\\d\\d samples, 1.2 MB, more than the 1.0 MB free there")))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("0.0 GB")) << r.err.toStdString();
}

// Replacing a file flushes the new one to disk first only where the replaced file is the
// input itself (its one copy), or where --sync asks, as coreutils, sed -i and SoX leave
// a plain replacement to the system; a new file is never flushed.
TEST_F(CliConventions, ReplacingFlushesTheInputItselfOrWhenAsked) {
    if (run("strace", {"-V"}).status != 0)
        GTEST_SKIP() << "strace is missing";
    const QString out = file("out.wav"), copy = file("copy.wav");
    ASSERT_EQ(cli({"apply", "reverse", in(), out}).status, 0);
    ASSERT_TRUE(QFile::copy(in(), copy));
    auto flushes = [&](const QStringList& args) {
        // LeakSanitizer cannot run under ptrace: a sanitizer build runs without it here.
        const Outcome r =
            run("env", QStringList{"ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-e",
                                   "trace=fsync,fdatasync", "-o", file("trace"), WAVFX_CLI} +
                           args);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        QFile trace(file("trace"));
        EXPECT_TRUE(trace.open(QIODevice::ReadOnly));
        return QString::fromUtf8(trace.readAll()).count(QRegularExpression("f(data)?sync\\("));
    };
    EXPECT_EQ(flushes({"apply", "reverse", in(), out}), 0) << "an output replaced";
    EXPECT_EQ(flushes({"apply", "reverse", in(), file("new.wav")}), 0) << "a new file";
    EXPECT_EQ(flushes({"apply", "reverse", "--sync", in(), out}), 1) << "--sync";
    EXPECT_EQ(flushes({"apply", "reverse", copy, copy}), 1) << "the input itself";
}

// An exit status of 128+N means OUT was left as it was: a signal that ends the run as
// the result is renamed over OUT comes too late to undo it, and the run ends as the
// success it is; one a moment before (the flush of --sync) leaves the old OUT and no
// partial file.
TEST_F(CliConventions, AnEndingSignalAtTheRenameLeavesASuccess) {
    if (run("strace", {"-V"}).status != 0)
        GTEST_SKIP() << "strace is missing";
    const QString out = file("out.wav");
    ASSERT_EQ(cli({"apply", "reverse", in(), out}).status, 0);
    const std::string old = fixtures::bytesOf(out.toStdString());
    const auto signalledAt = [&](const QString& calls, const QStringList& options) {
        return run("env",
                   QStringList{"ASAN_OPTIONS=detect_leaks=0", "strace", "-f", "-o", file("trace"),
                               "-e", "trace=" + calls, "-e", "inject=" + calls + ":signal=TERM",
                               WAVFX_CLI, "apply", "echo"} +
                       options + QStringList{in(), out});
    };
    const Outcome early = signalledAt("fsync", {"--sync"});
    EXPECT_EQ(early.status, 143) << early.err.toStdString();
    EXPECT_EQ(fixtures::bytesOf(out.toStdString()), old);
    const Outcome renamed = signalledAt("rename,renameat,renameat2", {"--json"});
    EXPECT_EQ(renamed.status, 0) << renamed.err.toStdString();
    EXPECT_TRUE(renamed.out.contains("\"error\":null")) << renamed.out.toStdString();
    EXPECT_NE(fixtures::bytesOf(out.toStdString()), old);
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_NE(entry.path().filename().string().rfind(".wavfx-", 0), 0u) << entry.path();
}

// Only what is known not to fit is refused: a compressed result is written, however
// large its samples would be as PCM, and a full disk is reported as it comes.
TEST_F(CliConventions, ACompressedResultThatFitsIsWritten) {
    const std::string quiet = dir_.file("quiet.flac");
    ASSERT_EQ(run("sox", {"-n", "-r", "44100", "-c", "1", "-b", "16", QString::fromStdString(quiet),
                          "trim", "0", "60"})
                  .status,
              0);
    const std::string small = dir_.file("small");
    std::filesystem::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=2000k") != 0)
        GTEST_SKIP() << "cannot mount a small filesystem here";
    // 60 seconds of silence: 5.3 MB as 16-bit PCM, a few kB as FLAC.
    const Outcome flac =
        cli({"apply", "reverse", QString::fromStdString(quiet), file("small/quiet.flac")});
    const Outcome wav =
        cli({"apply", "reverse", QString::fromStdString(quiet), file("small/quiet.wav")});
    const bool written = std::filesystem::exists(dir_.file("small/quiet.flac"));
    std::filesystem::remove(dir_.file("small/quiet.flac"));
    // The window's Save As of 2.4 MB of doubles: the space its samples need is asked for
    // when the file is made, and refused then; nothing is left.
    const std::string saved =
        wavfx::saveWindowFile(dir_.file("small/saved.wav"), fixtures::noise(300000));
    const bool empty = std::filesystem::is_empty(small);
    ::umount(small.c_str());
    EXPECT_EQ(saved, "cannot write: No space left on device");
    EXPECT_TRUE(empty);
    EXPECT_EQ(flac.status, 0) << flac.err.toStdString();
    EXPECT_TRUE(written);
    EXPECT_EQ(wav.status, 1);
    EXPECT_TRUE(wav.err.contains("samples, 5.3 MB, more than the ")) << wav.err.toStdString();
}

// Where the system gives no thread (each would take a stack larger than the address
// space left), every command does its work on its own thread instead: the same bytes as
// with threads, nothing aborted. A FLAC result, a chain, loudness and an album measured
// at once are the parts that start threads.
TEST_F(CliConventions, WithoutThreadsEveryCommandDoesItsWorkAlone) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer reserves its shadow memory up front";
#endif
    const std::string flac = dir_.file("in.flac");
    const Samples noise = fixtures::noise(2 * 200000, 3);
    ASSERT_TRUE(fixtures::writeSound(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100,
                                     std::vector<double>(noise.begin(), noise.end())));
    const QString noThreads = "ulimit -s 1500000; ulimit -v 2500000; ";
    const std::vector<QStringList> commands = {
        {"apply", "echo", "normalize", "--lufs", "-20", "reverse", "echo",
         QString::fromStdString(flac), "OUT.flac"},
        {"loudness", "--json", QString::fromStdString(flac)},
        {"apply", "normalize", "--lufs", "-18", "--album", "-j", "2", "--out-dir", "OUT",
         QString::fromStdString(flac), in()},
    };
    for (const QStringList& command : commands) {
        std::vector<QByteArray> results;
        for (const QString& limit : {QString(), noThreads}) {
            const QString out = file(limit.isEmpty() ? "threads" : "alone");
            QStringList args = command;
            args.replaceInStrings("OUT", out);
            const Outcome r = shell(limit + "exec \"$0\" \"$@\"", args);
            ASSERT_EQ(r.status, 0)
                << command.join(' ').toStdString() << ": " << r.err.toStdString();
            QByteArray bytes = r.out.toUtf8();
            for (const QString& name : {out + ".flac", out + "/in.flac", out + "/in.wav"}) {
                QFile result(name);
                if (result.open(QIODevice::ReadOnly))
                    bytes += result.readAll();
            }
            results.push_back(bytes.replace(file("threads").toUtf8(), "OUT")
                                  .replace(file("alone").toUtf8(), "OUT"));
        }
        EXPECT_FALSE(results[0].isEmpty());
        EXPECT_EQ(results[0], results[1]) << command.join(' ').toStdString();
    }
}

} // namespace
