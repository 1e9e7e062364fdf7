#include "wav/aiff_metadata.h"

#include "wav/file_io.h"

#include <QTextCodec>

#include <cstring>

#include <sys/stat.h>

namespace wav {

namespace {

// A chunk's text, up to its first NUL.
std::string decoded(const std::string& bytes) {
    const QByteArray text(bytes.c_str());
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(text.constData(), text.size(), &state);
    if (state.invalidChars == 0)
        return text.toStdString();
    return QTextCodec::codecForName("Apple Roman")->toUnicode(text).toUtf8().toStdString();
}

// A chunk of more than this (a tag's pictures) is not read.
constexpr std::uint32_t kLargestChunk = 16u << 20;

const struct {
    const char* id;
    const char* tag;
} kText[] = {{"NAME", "TITLE"}, {"AUTH", "ARTIST"}, {"(c) ", "COPYRIGHT"}, {"ANNO", "COMMENT"}};

} // namespace

Metadata readAiffMetadata(int fd) {
    Metadata metadata;
    std::vector<Tag>& tags = metadata.tags;
    struct stat st {};
    unsigned char head[12];
    if (::fstat(fd, &st) != 0 || !readFullyAt(fd, head, sizeof head, 0) ||
        std::memcmp(head, "FORM", 4) != 0)
        return metadata;
    const auto fileSize = std::uint64_t(st.st_size);
    for (std::uint64_t at = 12; at + 8 <= fileSize;) {
        unsigned char chunk[8];
        if (!readFullyAt(fd, chunk, sizeof chunk, off_t(at)))
            break;
        const std::uint32_t size = std::uint32_t(chunk[4]) << 24 | std::uint32_t(chunk[5]) << 16 |
                                   std::uint32_t(chunk[6]) << 8 | chunk[7];
        std::string bytes;
        const auto body = [&] {
            if (size > kLargestChunk || at + 8 + size > fileSize)
                return false;
            bytes.assign(size, '\0');
            return readFullyAt(fd, bytes.data(), bytes.size(), off_t(at + 8));
        };
        for (const auto& text : kText)
            if (std::memcmp(chunk, text.id, 4) == 0 && body())
                tags.push_back({text.tag, decoded(bytes)});
        if (std::memcmp(chunk, "ID3 ", 4) == 0 && !metadata.id3 && body())
            metadata.id3 = Id3Tag::fromChunk(bytes);
        at += 8 + std::uint64_t(size) + (size & 1);
    }
    return metadata;
}

bool heldInAiffText(const std::string& name) {
    for (const auto& text : kText)
        if (name == text.tag)
            return true;
    return false;
}

} // namespace wav
