#include "metadata/metadata.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace wavfx {

namespace {

// The INFO ids that have a Vorbis comment name, as the tools that read both map them;
// the first name of an id is the one it is read as (libsndfile names the software
// SOFTWARE in FLAC and Ogg comments, where ENCODER is the convention).
constexpr std::array<std::pair<const char*, const char*>, 10> kInfoNames{{
    {"INAM", "TITLE"},
    {"IART", "ARTIST"},
    {"IPRD", "ALBUM"},
    {"ICRD", "DATE"},
    {"ICMT", "COMMENT"},
    {"IGNR", "GENRE"},
    {"ICOP", "COPYRIGHT"},
    {"ITRK", "TRACKNUMBER"},
    {"ISFT", "ENCODER"},
    {"ISFT", "SOFTWARE"},
}};

constexpr std::size_t kTimeReferenceAt = 338;
constexpr std::size_t kVersionAt = 346;
constexpr std::size_t kLoudnessAt = 412; // five 16-bit fields, in version 2
constexpr std::size_t kLoudnessBytes = 10;

} // namespace

std::optional<BroadcastInfo> BroadcastInfo::fromChunk(const std::string& body) {
    if (body.size() < kFixedBytes)
        return std::nullopt;
    return BroadcastInfo(body);
}

std::string BroadcastInfo::text(std::size_t at, std::size_t size) const {
    const std::string field = body_.substr(at, size);
    return field.substr(0, field.find('\0'));
}

std::uint64_t BroadcastInfo::timeReference() const {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(body_[kTimeReferenceAt + std::size_t(i)]);
    return value;
}

void BroadcastInfo::setTimeReference(std::uint64_t samples) {
    for (std::size_t i = 0; i < 8; ++i)
        body_[kTimeReferenceAt + i] = char((samples >> (8 * i)) & 0xFF);
}

unsigned BroadcastInfo::version() const {
    return unsigned(static_cast<unsigned char>(body_[kVersionAt])) |
           unsigned(static_cast<unsigned char>(body_[kVersionAt + 1])) << 8;
}

void BroadcastInfo::addHistory(const std::string& line) {
    // The history ends where its text does: a chunk padded with NULs keeps none of them.
    std::string history = codingHistory();
    if (!history.empty() && history.back() != '\n')
        history += "\r\n";
    body_ = body_.substr(0, kFixedBytes) + history + line + "\r\n";
}

void BroadcastInfo::forgetLoudness() {
    if (version() >= 2)
        std::fill(body_.begin() + kLoudnessAt, body_.begin() + kLoudnessAt + kLoudnessBytes, '\0');
}

std::string tagNameOfInfoId(const std::string& id) {
    for (const auto& [info, name] : kInfoNames)
        if (id == info)
            return name;
    return id;
}

std::string infoIdOfTagName(const std::string& name) {
    const std::string wanted = comparedTagName(name);
    for (const auto& [info, tag] : kInfoNames)
        if (wanted == tag)
            return info;
    // An INFO id of its own (IENG, ISBJ), kept by its name.
    const bool infoId =
        name.size() == 4 && name[0] == 'I' && std::all_of(name.begin(), name.end(), [](char c) {
            return std::isupper(static_cast<unsigned char>(c)) ||
                   std::isdigit(static_cast<unsigned char>(c));
        });
    return infoId ? name : std::string();
}

std::vector<Tag> withTagsSet(const std::vector<Tag>& tags, const std::vector<Tag>& set) {
    std::vector<Tag> result;
    for (const Tag& tag : tags)
        if (std::none_of(set.begin(), set.end(), [&](const Tag& replacing) {
                return comparedTagName(replacing.name) == comparedTagName(tag.name);
            }))
            result.push_back(tag);
    result.insert(result.end(), set.begin(), set.end());
    return result;
}

} // namespace wavfx
