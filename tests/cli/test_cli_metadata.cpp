// wavfx-cli keeps what a file says of its sound besides the samples: tags, Broadcast
// WAV data and cue points, true of the result (moved with the sound, dropped where the
// level they tell changed), and says what a container it writes cannot keep.
#include "sound_file/loading.h"

#include "cli_runner.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace cli_runner;

namespace {

std::string little(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i, value >>= 8)
        out += char(value & 0xFF);
    return out;
}

std::string chunk(const std::string& id, const std::string& body) {
    return id + little(body.size(), 4) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

void save(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

constexpr std::uint32_t kFrames = 1001;                 // 24-bit mono: data of an odd size, padded
constexpr std::uint64_t kTimeReference = 5'000'000'000; // past 32 bits

// A Broadcast WAV file as a recorder writes it: bext and INFO before the data, cue points
// and their labels after it. Version 2 of bext, with a loudness value.
std::string writeRecording(const std::string& path) {
    std::string fmt = little(1, 2) + little(1, 2) + little(48000, 4) + little(48000 * 3, 4) +
                      little(3, 2) + little(24, 2);
    std::string data;
    for (std::uint32_t i = 0; i < kFrames; ++i)
        data += little(std::uint32_t(i * 2654435761u) >> 9, 3);
    std::string bext(602, '\0');
    bext.replace(0, 13, "Take 4, vocal");
    bext.replace(256, 8, "Recorder");
    bext.replace(320, 18, "2026-12-1709:30:00");
    bext.replace(338, 8, little(kTimeReference, 8));
    bext.replace(346, 2, little(2, 2));
    bext.replace(412, 2, little(std::uint16_t(-2300), 2)); // -23.00 LUFS
    // Recorders leave room for more history, in NULs.
    bext += "A=PCM,F=48000,W=24,M=mono,T=Recorder\r\n" + std::string(5, '\0');
    const std::string info = "INFO" + chunk("INAM", std::string("Vocal take\0", 11)) +
                             chunk("IART", std::string("The Singer\0", 11)) +
                             chunk("IENG", std::string("Sam\0", 4));
    std::string cue = little(2, 4);
    for (const auto& [id, frame] : {std::pair{1u, 100u}, std::pair{2u, 900u}})
        cue += little(id, 4) + little(frame, 4) + "data" + little(0, 4) + little(0, 4) +
               little(frame, 4);
    const std::string adtl = "adtl" + chunk("labl", little(1, 4) + std::string("verse\0", 6)) +
                             chunk("labl", little(2, 4) + std::string("chorus\0", 7));
    const std::string body = "WAVE" + chunk("fmt ", fmt) + chunk("bext", bext) +
                             chunk("LIST", info) + chunk("data", data) + chunk("cue ", cue) +
                             chunk("LIST", adtl);
    save(path, "RIFF" + little(body.size(), 4) + body);
    return path;
}

// A FLAC file libsndfile wrote, its comment block replaced by one of `fields`, as a
// tagger rewrites it (the block stays where it was).
std::string writeTaggedFlac(const std::string& path, const std::vector<std::string>& fields,
                            int rate = 44100) {
    std::vector<double> x(3000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5 * double(int(i % 200) - 100) / 100.0;
    EXPECT_TRUE(fixtures::writeSound(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, rate, x));
    std::string bytes = fixtures::bytesOf(path);
    std::string comments = little(6, 4) + "tagger" + little(fields.size(), 4);
    for (const std::string& field : fields)
        comments += little(field.size(), 4) + field;
    for (std::size_t at = 4;;) {
        const auto type = static_cast<unsigned char>(bytes[at]);
        const std::size_t size = std::size_t(static_cast<unsigned char>(bytes[at + 1])) << 16 |
                                 std::size_t(static_cast<unsigned char>(bytes[at + 2])) << 8 |
                                 static_cast<unsigned char>(bytes[at + 3]);
        if ((type & 0x7F) == 4) {
            const std::string header{char(type), char(comments.size() >> 16),
                                     char(comments.size() >> 8), char(comments.size())};
            bytes.replace(at, 4 + size, header + comments);
            break;
        }
        EXPECT_FALSE(type & 0x80) << "no comment block";
        if (type & 0x80)
            break;
        at += 4 + size;
    }
    save(path, bytes);
    return path;
}

// A mono 8000 Hz 16-bit WAV file of `frames` frames, `chunks` (LIST chunks, whole or
// damaged) between its format and its data.
std::string writeWithChunks(const std::string& path, const std::string& chunks,
                            std::size_t frames) {
    const std::string fmt = little(1, 2) + little(1, 2) + little(8000, 4) + little(16000, 4) +
                            little(2, 2) + little(16, 2);
    const std::string body =
        "WAVE" + chunk("fmt ", fmt) + chunks + chunk("data", std::string(2 * frames, '\x10'));
    save(path, "RIFF" + little(body.size(), 4) + body);
    return path;
}

QJsonObject infoOf(const std::string& path) {
    const Outcome r = cli({"info", "--json", QString::fromStdString(path)});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

std::vector<std::string> tagsOf(const QJsonObject& info) {
    std::vector<std::string> tags;
    for (const QJsonValue& tag : info["tags"].toArray())
        tags.push_back((tag["name"].toString() + "=" + tag["value"].toString()).toStdString());
    return tags;
}

// Cue points as libsndfile reads them, and their labels as the JSON report gives them.
std::map<std::uint32_t, std::uint32_t> libraryCues(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    std::map<std::uint32_t, std::uint32_t> cues;
    SF_CUES table{};
    if (file && sf_command(file, SFC_GET_CUE, &table, sizeof table))
        for (std::uint32_t i = 0; i < table.cue_count; ++i)
            cues[std::uint32_t(table.cue_points[i].indx)] = table.cue_points[i].sample_offset;
    if (file)
        sf_close(file);
    return cues;
}

std::map<std::uint32_t, std::string> labelsOf(const QJsonObject& info) {
    std::map<std::uint32_t, std::string> labels;
    for (const QJsonValue& point : info["cue_points"].toArray())
        labels[std::uint32_t(point["id"].toInt())] = point["label"].toString().toStdString();
    return labels;
}

class CliMetadata : public testing::Test {
  protected:
    std::string file(const std::string& name) const { return dir_.file(name); }
    fixtures::TempDir dir_;
};

// The recording read: every INFO tag, the bext fields and the labelled cue points.
TEST_F(CliMetadata, InfoShowsTagsBroadcastDataAndCuePoints) {
    const std::string in = writeRecording(file("take.wav"));
    const QJsonObject info = infoOf(in);
    EXPECT_EQ(tagsOf(info),
              (std::vector<std::string>{"TITLE=Vocal take", "ARTIST=The Singer", "IENG=Sam"}));
    const QJsonObject bext = info["broadcast"].toObject();
    EXPECT_EQ(bext["description"].toString(), "Take 4, vocal");
    EXPECT_EQ(bext["originator"].toString(), "Recorder");
    EXPECT_EQ(bext["origination_date"].toString(), "2026-12-17");
    EXPECT_EQ(bext["origination_time"].toString(), "09:30:00");
    EXPECT_EQ(bext["time_reference"].toDouble(), double(kTimeReference));
    EXPECT_EQ(bext["coding_history"].toString(), "A=PCM,F=48000,W=24,M=mono,T=Recorder\r\n");
    EXPECT_EQ(labelsOf(info), (std::map<std::uint32_t, std::string>{{1, "verse"}, {2, "chorus"}}));
    const QJsonArray cues = info["cue_points"].toArray();
    ASSERT_EQ(cues.size(), 2);
    EXPECT_EQ(cues[0]["frame"].toInt(), 100);
    EXPECT_EQ(cues[1]["frame"].toInt(), 900);
    const Outcome text = cli({"info", QString::fromStdString(in)});
    EXPECT_TRUE(text.out.contains("tag TITLE: Vocal take\n")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("cue point 2 at frame 900: chorus\n")) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains("Broadcast WAV time reference: 5000000000\n"))
        << text.out.toStdString();
    ASSERT_TRUE(fixtures::writeSound(file("bare.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                                     {0.1, 0.2}));
    const QJsonObject bare = infoOf(file("bare.wav"));
    EXPECT_EQ(bare["broadcast"], QJsonValue(QJsonValue::Null));
    EXPECT_EQ(bare["tags"].toArray().size(), 0);
    // A recorder (Zoom's) names the list of labels in lower case: they are read all the same.
    std::string bytes = fixtures::bytesOf(in);
    const std::size_t labels = bytes.rfind("LIST");
    ASSERT_EQ(bytes.compare(labels + 8, 4, "adtl"), 0);
    bytes.replace(labels, 4, "list");
    save(file("zoom.wav"), bytes);
    EXPECT_EQ(labelsOf(infoOf(file("zoom.wav"))),
              (std::map<std::uint32_t, std::string>{{1, "verse"}, {2, "chorus"}}));
}

// Through each effect the WAV result keeps the tags, the bext chunk with its time
// reference and a line for the processing, and the cue points where the effect puts
// their moment: n - p reversed, p / rate faster, in place for the others; Random snips,
// which has no one place for them, leaves them out and says so. Only Reverse keeps the
// level, and with it bext's loudness. Standard output gives the file's very bytes.
TEST_F(CliMetadata, AWavResultKeepsItsMetadataMovedWithTheSound) {
    const std::string in = writeRecording(file("take.wav"));
    struct Case {
        QStringList effect;
        std::string history; // after "T=wavfx-cli "
        std::map<std::uint32_t, std::uint32_t> cues;
        bool loudnessKept;
    };
    const Case cases[] = {
        {{"reverse"}, "reverse", {{1, 901}, {2, 101}}, true},
        {{"amplify", "--peak", "0.25"}, "amplify --peak 0.25", {{1, 100}, {2, 900}}, false},
        {{"normalize"}, "normalize --db 0", {{1, 100}, {2, 900}}, false},
        {{"echo", "--delay", "5"},
         "echo --count 4 --delay 5 --damp 0.5",
         {{1, 100}, {2, 900}},
         false},
        {{"speed", "--rate", "2"}, "speed --rate 2", {{1, 49}, {2, 449}}, false},
        {{"snips", "--seed", "3"}, "snips --length 441 --reps 15 --seed 3", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect.join(' ').toStdString());
        const std::string out = file("result.wav"), streamed = file("streamed.wav");
        const QStringList args = QStringList{"apply"} + c.effect;
        const Outcome r =
            cli(args + QStringList{QString::fromStdString(in), QString::fromStdString(out)});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.err.contains("cue points were left out: snips gives"), c.cues.empty())
            << r.err.toStdString();
        const QJsonObject info = infoOf(out);
        EXPECT_EQ(tagsOf(info),
                  (std::vector<std::string>{"TITLE=Vocal take", "ARTIST=The Singer", "IENG=Sam"}));
        const QJsonObject bext = info["broadcast"].toObject();
        EXPECT_EQ(bext["description"].toString(), "Take 4, vocal");
        EXPECT_EQ(bext["time_reference"].toDouble(), double(kTimeReference));
        EXPECT_EQ(bext["coding_history"].toString().toStdString(),
                  "A=PCM,F=48000,W=24,M=mono,T=Recorder\r\nA=PCM,F=48000,W=24,M=mono,"
                  "T=wavfx-cli " +
                      c.history + "\r\n");
        EXPECT_EQ(libraryCues(out), c.cues);
        if (!c.cues.empty()) {
            EXPECT_EQ(labelsOf(info),
                      (std::map<std::uint32_t, std::string>{{1, "verse"}, {2, "chorus"}}));
        }
        // libsndfile reads the tags where it expects them, and the samples.
        SF_INFO format{};
        SNDFILE* saved = sf_open(out.c_str(), SFM_READ, &format);
        ASSERT_NE(saved, nullptr) << sf_strerror(nullptr);
        EXPECT_STREQ(sf_get_string(saved, SF_STR_TITLE), "Vocal take");
        EXPECT_STREQ(sf_get_string(saved, SF_STR_ARTIST), "The Singer");
        sf_close(saved);
        const std::string bytes = fixtures::bytesOf(out);
        const std::size_t at = bytes.find("bext");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(bytes.substr(at + 8 + 412, 2),
                  c.loudnessKept ? little(std::uint16_t(-2300), 2) : std::string(2, '\0'));
        if (c.effect[0] != "snips") { // fresh snips each run: the bytes differ
            ASSERT_EQ(shell("exec \"$0\" \"$@\" > '" + QString::fromStdString(streamed) + "'",
                            args + QStringList{QString::fromStdString(in), "-"})
                          .status,
                      0);
            EXPECT_TRUE(fixtures::bytesOf(streamed) == bytes)
                << "standard output differs from the file";
        }
    }
}

// An ID3v2.3 tag as a tagger writes it into a WAV or AIFF file: a title in Latin-1, an
// artist in UTF-16, a ReplayGain value, a picture, and padding.
std::string id3Frame(const std::string& id, const std::string& body) {
    return id + fixtures::bigEndian(std::uint32_t(body.size()), 4) + std::string(2, '\0') + body;
}
const std::string kPicture = id3Frame("APIC", std::string("\0image/png\0\x03\0\x89PNG", 17));
std::string id3Tag(bool withLevel) {
    const std::string frames =
        id3Frame("TIT2", std::string("\0Take", 5)) +
        id3Frame("TPE1", std::string("\x01\xff\xfe"
                                     "C\0a\0f\0\xe9\0",
                                     11)) +
        (withLevel ? id3Frame("TXXX", std::string("\0REPLAYGAIN_TRACK_GAIN\0-6.00 dB", 31)) : "") +
        kPicture;
    const std::size_t size = frames.size() + (withLevel ? 16 : 0);
    return std::string("ID3\x03\0\0", 6) +
           std::string{char(size >> 21 & 0x7F), char(size >> 14 & 0x7F), char(size >> 7 & 0x7F),
                       char(size & 0x7F)} +
           frames + std::string(withLevel ? 16 : 0, '\0');
}

// The body of the first chunk `id` of a WAV (little-endian sizes) or AIFF file.
std::string chunkBody(const std::string& path, const std::string& id, bool bigEndian) {
    const std::string bytes = fixtures::bytesOf(path);
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        std::uint32_t size = 0;
        for (int i = 0; i < 4; ++i)
            size |= std::uint32_t(static_cast<unsigned char>(bytes[at + 4 + std::size_t(i)]))
                    << (bigEndian ? 24 - 8 * i : 8 * i);
        if (bytes.compare(at, 4, id) == 0)
            return bytes.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return {};
}

// Through a chain the metadata moves step by step, as through the steps one at a time
// (each intermediate a 64-bit float file): cue points reversed and then sped up in turn,
// the time reference kept, a history line a step, the level's loudness dropped by Change
// speed after Reverse kept it.
TEST_F(CliMetadata, AChainMovesTheMetadataThroughEachStep) {
    const std::string in = writeRecording(file("take.wav"));
    const std::string chained = file("chained.wav"), step = file("step.wav"),
                      last = file("last.wav");
    ASSERT_EQ(cli({"apply", "reverse", "speed", "--rate", "2", QString::fromStdString(in),
                   QString::fromStdString(chained)})
                  .status,
              0);
    ASSERT_EQ(cli({"apply", "reverse", "--encoding", "double", QString::fromStdString(in),
                   QString::fromStdString(step)})
                  .status,
              0);
    ASSERT_EQ(cli({"apply", "speed", "--rate", "2", "--encoding", "pcm24",
                   QString::fromStdString(step), QString::fromStdString(last)})
                  .status,
              0);
    EXPECT_EQ(libraryCues(chained), libraryCues(last));
    EXPECT_EQ(libraryCues(chained).size(), 2u);
    const QJsonObject a = infoOf(chained), b = infoOf(last);
    EXPECT_EQ(labelsOf(a), labelsOf(b));
    EXPECT_EQ(tagsOf(a), tagsOf(b));
    EXPECT_EQ(a["broadcast"].toObject(), b["broadcast"].toObject());
    EXPECT_TRUE(a["broadcast"].toObject()["coding_history"].toString().contains(
        "T=wavfx-cli reverse\r\nA=PCM,F=48000,W=24,M=mono,T=wavfx-cli speed --rate 2\r\n"))
        << a["broadcast"].toObject()["coding_history"].toString().toStdString();
}

// A WAV or AIFF file's ID3 chunk moves with the sound, as bext does: kept whole by
// Reverse, its ReplayGain value dropped by an effect that changes the level (its padding
// with it), its text frames shown by info, and said to be left out where a container has
// no room for it.
TEST_F(CliMetadata, AnId3ChunkMovesWithTheSound) {
    const std::string wav = writeWithChunks(file("tagged.wav"), chunk("id3 ", id3Tag(true)), 100);
    const std::string aiff = file("tagged.aiff");
    ASSERT_TRUE(fixtures::writeSound(aiff, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 8000,
                                     std::vector<double>(100, 0.25)));
    std::string bytes = fixtures::bytesOf(aiff) + fixtures::aiffChunk("ID3 ", id3Tag(true));
    bytes.replace(4, 4, fixtures::bigEndian(std::uint32_t(bytes.size() - 8), 4));
    save(aiff, bytes);

    for (const auto& [in, id, big] :
         {std::tuple{wav, "id3 ", false}, std::tuple{aiff, "ID3 ", true}}) {
        SCOPED_TRACE(in);
        const QJsonArray texts = infoOf(in)["id3"].toArray();
        ASSERT_EQ(texts.size(), 3);
        EXPECT_EQ(texts[0]["frame"].toString(), "TIT2");
        EXPECT_EQ(texts[0]["text"].toString(), "Take");
        EXPECT_EQ(texts[1]["text"].toString(), QString::fromUtf8("Caf\xc3\xa9"));
        EXPECT_EQ(texts[2]["frame"].toString(), "TXXX:REPLAYGAIN_TRACK_GAIN");
        const std::string ext = big ? ".aiff" : ".wav";
        const std::string reversed = file("reversed" + ext), louder = file("louder" + ext);
        ASSERT_EQ(
            cli({"apply", "reverse", QString::fromStdString(in), QString::fromStdString(reversed)})
                .status,
            0);
        EXPECT_TRUE(chunkBody(reversed, id, big) == id3Tag(true));
        ASSERT_EQ(
            cli({"apply", "amplify", QString::fromStdString(in), QString::fromStdString(louder)})
                .status,
            0);
        EXPECT_TRUE(chunkBody(louder, id, big) == id3Tag(false));
        EXPECT_EQ(infoOf(louder)["id3"].toArray().size(), 2);
        EXPECT_EQ(wavfx::loadSound(louder).samples.size(), 100u);
        const Outcome flac = cli({"apply", "reverse", QString::fromStdString(in),
                                  QString::fromStdString(file("o.flac"))});
        EXPECT_EQ(flac.err, "wavfx-cli: warning: " + QString::fromStdString(file("o.flac")) +
                                ": left out the ID3 tag, which FLAC does not keep\n");
    }
    EXPECT_EQ(infoOf(file("o.flac"))["id3"], QJsonValue(QJsonValue::Null));
}

// AIFF's text chunks as taggers write them, in UTF-8, and as Macs did, in Mac OS Roman:
// each is read in its own encoding, and a result keeps the text.
TEST_F(CliMetadata, AiffTextIsReadInItsOwnEncoding) {
    using fixtures::aiffChunk;
    const auto big = fixtures::bigEndian;
    const std::string& rate = fixtures::kAiff44100;
    const std::string body = "AIFF" + aiffChunk("COMM", big(1, 2) + big(4, 4) + big(16, 2) + rate) +
                             aiffChunk("NAME", "Caf\xc3\xa9 \xe2\x84\x97") +
                             aiffChunk("ANNO", "Caf\x8e \xa9 1992") +
                             aiffChunk("SSND", big(0, 4) + big(0, 4) + std::string(8, '\x10'));
    const std::string in = file("tagged.aiff");
    save(in, "FORM" + big(std::uint32_t(body.size()), 4) + body);
    const std::vector<std::string> expected = {"TITLE=Caf\xc3\xa9 \xe2\x84\x97",
                                               "COMMENT=Caf\xc3\xa9 \xc2\xa9 1992"};
    EXPECT_EQ(tagsOf(infoOf(in)), expected);
    const std::string out = file("result.aiff");
    ASSERT_EQ(
        cli({"apply", "reverse", QString::fromStdString(in), QString::fromStdString(out)}).status,
        0);
    EXPECT_EQ(tagsOf(infoOf(out)), expected);
}

// FLAC comments are kept whatever their names, repeated ones included. The tags of the
// level (ReplayGain, R128) stay through Reverse and go with an effect that changes the
// level. A WAV result keeps those INFO names and says which it could not keep.
TEST_F(CliMetadata, FlacCommentsAreKeptAndTagsOfTheLevelFollowIt) {
    const std::vector<std::string> fields{"TITLE=Song",
                                          "ARTIST=One",
                                          "ARTIST=Two",
                                          "REPLAYGAIN_TRACK_GAIN=-6.20 dB",
                                          "R128_TRACK_GAIN=-1024",
                                          "MOOD=calm"};
    const std::string in = writeTaggedFlac(file("song.flac"), fields);
    const std::vector<std::string> noLevel{"TITLE=Song", "ARTIST=One", "ARTIST=Two", "MOOD=calm"};
    struct Case {
        QStringList effect;
        std::vector<std::string> tags;
    };
    for (const Case& c : {Case{{"reverse"}, fields}, Case{{"amplify"}, noLevel},
                          Case{{"speed", "--rate", "1.5"}, noLevel}}) {
        SCOPED_TRACE(c.effect.join(' ').toStdString());
        const std::string out = file("result.flac");
        const Outcome r = cli(QStringList{"apply"} + c.effect +
                              QStringList{QString::fromStdString(in), QString::fromStdString(out)});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(tagsOf(infoOf(out)), c.tags);
        SF_INFO format{};
        SNDFILE* saved = sf_open(out.c_str(), SFM_READ, &format);
        ASSERT_NE(saved, nullptr) << sf_strerror(nullptr);
        EXPECT_STREQ(sf_get_string(saved, SF_STR_TITLE), "Song");
        EXPECT_EQ(format.frames, c.effect[0] == "speed" ? 2000 : 3000);
        sf_close(saved);
    }
    const std::string wav = file("song.wav");
    const Outcome r =
        cli({"apply", "reverse", QString::fromStdString(in), QString::fromStdString(wav)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(tagsOf(infoOf(wav)),
              (std::vector<std::string>{"TITLE=Song", "ARTIST=One", "ARTIST=Two"}));
    EXPECT_TRUE(r.err.contains(QString::fromStdString(
        wav + ": left out the tags REPLAYGAIN_TRACK_GAIN, R128_TRACK_GAIN and MOOD, which WAV "
              "does not keep")))
        << r.err.toStdString();
}

// Ogg comments are read whole, not only the names libsndfile has (its own ENCODER among
// them), and a FLAC result keeps them all; an Ogg result keeps what libsndfile writes.
TEST_F(CliMetadata, OggCommentsAreReadWhole) {
    const std::string in = file("song.ogg");
    SF_INFO format{0, 44100, 1, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0, 0};
    SNDFILE* ogg = sf_open(in.c_str(), SFM_WRITE, &format);
    ASSERT_NE(ogg, nullptr) << sf_strerror(nullptr);
    sf_set_string(ogg, SF_STR_TITLE, "Song");
    sf_set_string(ogg, SF_STR_LICENSE, "CC-BY");
    std::vector<float> x(4410);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 0.3f * float(i % 100) / 100.0f;
    ASSERT_EQ(sf_write_float(ogg, x.data(), sf_count_t(x.size())), sf_count_t(x.size()));
    sf_close(ogg);
    const std::vector<std::string> written{"ENCODER=libsndfile", "TITLE=Song", "LICENSE=CC-BY"};
    EXPECT_EQ(tagsOf(infoOf(in)), written);
    for (const char* name : {"song.flac", "again.ogg"}) {
        const std::string out = file(name);
        const Outcome r =
            cli({"apply", "reverse", QString::fromStdString(in), QString::fromStdString(out)});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, "") << name;
        const std::vector<std::string> tags = tagsOf(infoOf(out));
        if (std::string(name) == "song.flac") {
            EXPECT_EQ(tags, written);
        } else {
            EXPECT_NE(std::find(tags.begin(), tags.end(), "TITLE=Song"), tags.end());
            EXPECT_NE(std::find(tags.begin(), tags.end(), "LICENSE=CC-BY"), tags.end());
        }
    }
}

// Whether every page of an Ogg file holds its checksum and follows the one before it.
bool pagesInOrder(const std::string& path) {
    const std::string bytes = fixtures::bytesOf(path);
    std::uint32_t expected = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes.compare(at, 4, "OggS") != 0 || at + 27 > bytes.size())
            return false;
        const auto byte = [&](std::size_t i) {
            return std::uint32_t(static_cast<unsigned char>(bytes[i]));
        };
        std::size_t length = 27 + byte(at + 26);
        for (std::size_t s = 0; s < byte(at + 26); ++s)
            length += byte(at + 27 + s);
        std::uint32_t crc = 0;
        for (std::size_t i = 0; i < length; ++i) {
            crc ^= (i >= 22 && i < 26 ? 0 : byte(at + i)) << 24;
            for (int bit = 0; bit < 8; ++bit)
                crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
        const auto field = [&](std::size_t i) {
            return byte(at + i) | byte(at + i + 1) << 8 | byte(at + i + 2) << 16 |
                   byte(at + i + 3) << 24;
        };
        if (field(18) != expected++ || field(22) != crc)
            return false;
        at += length;
    }
    return true;
}

// Ogg Vorbis and Opus results keep every comment, whatever its name, repeats and a
// picture large enough to span pages among them, in their order; an effect that changes
// the level drops the level's. The stream stays whole: its pages in order, each with its
// checksum, and every frame decoded.
TEST_F(CliMetadata, OggResultsKeepEveryComment) {
    const std::vector<std::string> fields = {"TITLE=Song",
                                             "ARTIST=One",
                                             "ARTIST=Two",
                                             "COMPOSER=Someone",
                                             "REPLAYGAIN_TRACK_GAIN=-6.00 dB",
                                             "METADATA_BLOCK_PICTURE=" + std::string(70000, 'A')};
    const std::string in = writeTaggedFlac(file("tagged.flac"), fields, 48000);
    std::vector<std::string> unlevelled = fields;
    unlevelled.erase(unlevelled.begin() + 4);
    for (const char* name : {"song.ogg", "song.opus"}) {
        SCOPED_TRACE(name);
        const std::string out = file(name);
        for (const auto& [effect, expected] :
             {std::pair{"reverse", fields}, std::pair{"amplify", unlevelled}}) {
            const Outcome r =
                cli({"apply", effect, QString::fromStdString(in), QString::fromStdString(out)});
            ASSERT_EQ(r.status, 0) << r.err.toStdString();
            EXPECT_EQ(r.err, "") << effect;
            EXPECT_EQ(tagsOf(infoOf(out)), expected) << effect;
            EXPECT_TRUE(pagesInOrder(out)) << effect;
            EXPECT_EQ(wavfx::loadSound(out).samples.size(), 3000u) << effect;
        }
    }
    // Another decoder (SoX's, through libvorbisfile) reads the Vorbis stream whole.
    const Outcome sox = run("sox", {QString::fromStdString(file("song.ogg")), "-n", "stat"});
    EXPECT_TRUE(sox.err.contains("Samples read:              3000")) << sox.err.toStdString();
}

// An INFO entry whose id no comment may be named by (a damaged or hostile file) is left
// out of a FLAC result, and said, rather than read back as another tag.
TEST_F(CliMetadata, AnIdNoCommentMayHaveIsLeftOut) {
    const std::string info =
        "INFO" + chunk("INAM", std::string("Take\0", 5)) + chunk("I=AB", std::string("x=y\0", 4));
    const std::string in = writeWithChunks(file("odd-id.wav"), chunk("LIST", info), 1000);
    const std::string out = file("odd-id.flac");
    const Outcome r =
        cli({"apply", "reverse", QString::fromStdString(in), QString::fromStdString(out)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("left out the tag I=AB, which FLAC does not keep"))
        << r.err.toStdString();
    EXPECT_EQ(tagsOf(infoOf(out)), std::vector<std::string>{"TITLE=Take"});
}

// A FLAC comment block holds 16 MiB: tags past it are left out and said, and the file
// stays one its readers open.
TEST_F(CliMetadata, TagsPastWhatAFlacBlockHoldsAreLeftOut) {
    const std::string large(9u << 20, 'x');
    const std::string in = writeWithChunks(file("large-tags.wav"),
                                           chunk("LIST", "INFO" + chunk("ICMT", large + '\0')) +
                                               chunk("LIST", "INFO" + chunk("IKEY", large + '\0')),
                                           1000);
    const std::string out = file("large-tags.flac");
    const Outcome r =
        cli({"apply", "reverse", QString::fromStdString(in), QString::fromStdString(out)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("left out the tag IKEY, which FLAC does not keep"))
        << r.err.toStdString();
    SF_INFO format{};
    SNDFILE* saved = sf_open(out.c_str(), SFM_READ, &format);
    ASSERT_NE(saved, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(format.frames, 1000);
    const char* comment = sf_get_string(saved, SF_STR_COMMENT);
    EXPECT_TRUE(comment && comment == large);
    sf_close(saved);
}

// A LIST chunk holding a part of a negative size, which libsndfile does not return from,
// is passed over and said: the samples are read, and the result has them.
TEST_F(CliMetadata, ADamagedListIsPassedOver) {
    const std::string info = "INFO" + chunk("INAM", std::string("Take\0", 5)) + "IXYZ" +
                             little(0xFFFFFFF8, 4) + std::string(8, 'x');
    const std::string in = writeWithChunks(file("damaged-list.wav"), chunk("LIST", info), 100);
    const std::string out = file("result.wav");
    const Outcome r =
        shell("exec timeout 20 \"$0\" \"$@\"",
              {"apply", "reverse", QString::fromStdString(in), QString::fromStdString(out)});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(
        r.err.contains("its LIST chunk is damaged (a part of it has a negative size, or runs past "
                       "its end); it was "
                       "passed over"))
        << r.err.toStdString();
    SF_INFO format{};
    SNDFILE* saved = sf_open(out.c_str(), SFM_READ, &format);
    ASSERT_NE(saved, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(format.frames, 100);
    sf_close(saved);
    EXPECT_EQ(fixtures::bytesOf(in).substr(36, 4), "LIST") << "the input is left as it was";
}

// Each container keeps what it can hold, and the rest is said, on one line: FLAC keeps
// the tags, AIFF the tags libsndfile writes in it and the cue points with their names,
// AU nothing.
TEST_F(CliMetadata, WhatAContainerCannotKeepIsSaid) {
    const std::string in = writeRecording(file("take.wav"));
    struct Case {
        std::string out;
        std::vector<std::string> tags;
        std::size_t cues;
        const char* said;
    };
    const Case cases[] = {
        {"take.flac",
         {"TITLE=Vocal take", "ARTIST=The Singer", "IENG=Sam"},
         0,
         "left out the Broadcast WAV data and 2 cue points, which FLAC does not"},
        {"take.aiff",
         {"TITLE=Vocal take", "ARTIST=The Singer"},
         2,
         "left out the tag IENG and the Broadcast WAV data, which AIFF does not"},
        {"take.au",
         {},
         0,
         "left out the tags TITLE, ARTIST and IENG, the Broadcast WAV data and 2 cue points, "
         "which AU does not keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string out = file(c.out);
        const Outcome r =
            cli({"apply", "amplify", QString::fromStdString(in), QString::fromStdString(out)});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromStdString(out + ": " + c.said)))
            << r.err.toStdString();
        EXPECT_EQ(lines(r.err).size(), 1) << r.err.toStdString();
        const QJsonObject info = infoOf(out);
        EXPECT_EQ(tagsOf(info), c.tags);
        EXPECT_EQ(std::size_t(info["cue_points"].toArray().size()), c.cues);
        if (c.cues) {
            EXPECT_EQ(labelsOf(info),
                      (std::map<std::uint32_t, std::string>{{1, "verse"}, {2, "chorus"}}));
        }
    }
}

} // namespace
