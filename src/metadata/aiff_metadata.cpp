#include "metadata/aiff_metadata.h"

#include "base/file_io.h"
#include "riff/aiff_chunks.h"

#include <QTextCodec>

namespace wavfx {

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
    forEachAiffChunk(fd, [&](const std::string& id, std::uint64_t at, std::uint32_t size) {
        std::string bytes;
        const auto body = [&] {
            if (size > kLargestChunk)
                return false;
            bytes.assign(size, '\0');
            return readFullyAt(fd, bytes.data(), bytes.size(), off_t(at + 8));
        };
        for (const auto& text : kText)
            if (id == text.id && body())
                metadata.tags.push_back({text.tag, decoded(bytes)});
        if (id == "ID3 " && !metadata.id3 && body())
            metadata.id3 = Id3Tag::fromChunk(bytes);
        return true;
    });
    return metadata;
}

bool heldInAiffText(const std::string& name) {
    for (const auto& text : kText)
        if (name == text.tag)
            return true;
    return false;
}

} // namespace wavfx
