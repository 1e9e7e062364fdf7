#include "metadata/id3_tag.h"

#include "base/little_endian.h"
#include "metadata/tag_names.h"

#include <QString>
#include <QTextCodec>

#include <functional>

namespace wavfx {

namespace {

constexpr std::size_t kHeader = 10;

unsigned byteAt(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

// Seven bits a byte, as ID3 counts the tag's size (and ID3v2.4 a frame's).
std::size_t syncsafe(const std::string& bytes, std::size_t at) {
    return byteAt(bytes, at) << 21 | byteAt(bytes, at + 1) << 14 | byteAt(bytes, at + 2) << 7 |
           byteAt(bytes, at + 3);
}

std::size_t big32At(const std::string& bytes, std::size_t at) {
    return big32(reinterpret_cast<const unsigned char*>(bytes.data()) + at);
}

std::string syncsafeBytes(std::size_t size) {
    return {char(size >> 21 & 0x7F), char(size >> 14 & 0x7F), char(size >> 7 & 0x7F),
            char(size & 0x7F)};
}

// Text of ID3's four encodings: Latin-1, UTF-16 with a byte order mark, UTF-16BE, UTF-8.
std::string utf8Of(int encoding, const std::string& text) {
    const QByteArray bytes(text.data(), int(text.size()));
    switch (encoding) {
    case 0:
        return QString::fromLatin1(bytes).toStdString();
    case 1:
        return QTextCodec::codecForName("UTF-16")->toUnicode(bytes).toStdString();
    case 2:
        return QTextCodec::codecForName("UTF-16BE")->toUnicode(bytes).toStdString();
    default:
        return text;
    }
}

// The values of a text, split where its encoding's NUL is.
std::vector<std::string> valuesOf(int encoding, const std::string& text) {
    const std::size_t width = encoding == 1 || encoding == 2 ? 2 : 1;
    std::vector<std::string> values;
    std::size_t from = 0;
    for (std::size_t at = 0; at + width <= text.size(); at += width) {
        if (text.compare(at, width, std::string(width, '\0')) != 0)
            continue;
        values.push_back(text.substr(from, at - from));
        from = at + width;
    }
    if (from < text.size())
        values.push_back(text.substr(from));
    return values;
}

// Hands each frame to `each`: its id, where its whole bytes start and how many, where its
// body starts and how many. False where the frames cannot be read.
bool forEachFrame(const std::string& tag,
                  const std::function<void(const std::string& id, std::size_t at, std::size_t whole,
                                           std::size_t body, std::size_t size)>& each) {
    const unsigned version = byteAt(tag, 3), flags = byteAt(tag, 5);
    if ((version != 3 && version != 4) || flags & 0x80)
        return false;
    std::size_t at = kHeader;
    if (flags & 0x40) { // an extended header: its size counts itself in 2.4, not in 2.3
        if (at + 4 > tag.size())
            return false;
        at += version == 4 ? syncsafe(tag, at) : 4 + big32At(tag, at);
    }
    while (at + 10 <= tag.size() && tag[at] != '\0') {
        const std::string id = tag.substr(at, 4);
        const std::size_t size = version == 4 ? syncsafe(tag, at + 4) : big32At(tag, at + 4);
        if (at + 10 + size > tag.size())
            return false;
        each(id, at, 10 + size, at + 10, size);
        at += 10 + size;
    }
    return at <= tag.size();
}

// A user's text frame ("TXXX:NAME") of ID3v2.3 (Latin-1, which the names and numbers of
// levels are) or ID3v2.4 (UTF-8).
std::string userTextFrame(unsigned version, const Id3Text& text) {
    const std::string body = std::string(1, version == 4 ? '\x03' : '\0') +
                             text.frame.substr(text.frame.find(':') + 1) + '\0' + text.text;
    const std::size_t size = body.size();
    return "TXXX" +
           (version == 4
                ? syncsafeBytes(size)
                : std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)}) +
           std::string(2, '\0') + body;
}

} // namespace

Id3Tag Id3Tag::ofUserTexts(const std::vector<Id3Text>& texts) {
    std::string frames;
    for (const Id3Text& text : texts)
        frames += userTextFrame(4, text);
    return Id3Tag(std::string("ID3\x04\0\0", 6) + syncsafeBytes(frames.size()) + frames);
}

std::optional<Id3Tag> Id3Tag::withUserTexts(const std::vector<Id3Text>& texts) const {
    const unsigned version = byteAt(bytes_, 3);
    std::string frames;
    std::size_t first = 0;
    const bool read =
        forEachFrame(bytes_, [&](const std::string& id, std::size_t at, std::size_t whole,
                                 std::size_t body, std::size_t size) {
            if (first == 0)
                first = at;
            bool replaced = false;
            if (id == "TXXX" && size > 1) {
                const int encoding = int(byteAt(bytes_, body));
                const std::vector<std::string> values =
                    valuesOf(encoding, bytes_.substr(body + 1, size - 1));
                const std::string name =
                    values.empty() ? std::string() : comparedTagName(utf8Of(encoding, values[0]));
                for (const Id3Text& text : texts)
                    replaced = replaced ||
                               comparedTagName(text.frame.substr(text.frame.find(':') + 1)) == name;
            }
            if (!replaced)
                frames += bytes_.substr(at, whole);
        });
    if (!read)
        return std::nullopt;
    for (const Id3Text& text : texts)
        frames += userTextFrame(version, text);
    // The header, with its size and without a footer, and what came before the frames.
    std::string tag = bytes_.substr(0, first ? first : kHeader);
    if (first == 0)
        tag[5] = '\0'; // no frames: the header alone, without an extended one
    if (version == 4)
        tag[5] = char(byteAt(tag, 5) & ~0x10u);
    tag.replace(6, 4, syncsafeBytes(tag.size() - kHeader + frames.size()));
    return Id3Tag(tag + frames);
}

std::optional<Id3Tag> Id3Tag::fromChunk(const std::string& body) {
    if (body.size() < kHeader || body.compare(0, 3, "ID3") != 0 || byteAt(body, 3) < 2 ||
        byteAt(body, 3) > 4)
        return std::nullopt;
    // ID3v2.4 may close the tag with a footer, a copy of its header.
    const bool footer = byteAt(body, 3) == 4 && byteAt(body, 5) & 0x10;
    const std::size_t size = kHeader + syncsafe(body, 6) + (footer ? kHeader : 0);
    if (size > body.size())
        return std::nullopt;
    return Id3Tag(body.substr(0, size));
}

std::vector<Id3Text> Id3Tag::texts() const {
    std::vector<Id3Text> texts;
    const bool read = forEachFrame(bytes_, [&](const std::string& id, std::size_t, std::size_t,
                                               std::size_t body, std::size_t size) {
        if (id[0] != 'T' || size < 1 || byteAt(bytes_, body) > 3)
            return;
        const int encoding = int(byteAt(bytes_, body));
        std::vector<std::string> values = valuesOf(encoding, bytes_.substr(body + 1, size - 1));
        std::string frame = id;
        if (id == "TXXX" && !values.empty()) {
            frame += ":" + utf8Of(encoding, values.front());
            values.erase(values.begin());
        }
        std::string text;
        for (const std::string& value : values)
            text += (text.empty() ? "" : " / ") + utf8Of(encoding, value);
        texts.push_back({frame, text});
    });
    return read ? texts : std::vector<Id3Text>{};
}

Id3Tag Id3Tag::withoutLevel() const {
    std::string frames;
    std::size_t first = 0;
    bool dropped = false;
    const bool read =
        forEachFrame(bytes_, [&](const std::string& id, std::size_t at, std::size_t whole,
                                 std::size_t body, std::size_t size) {
            if (first == 0)
                first = at;
            bool level = id == "RVA2" || id == "RVAD";
            if (id == "TXXX" && size > 1) {
                const int encoding = int(byteAt(bytes_, body));
                const std::vector<std::string> values =
                    valuesOf(encoding, bytes_.substr(body + 1, size - 1));
                level = !values.empty() && describesLevel(utf8Of(encoding, values.front()));
            }
            if (!level)
                frames += bytes_.substr(at, whole);
            dropped = dropped || level;
        });
    if (!read || !dropped)
        return *this;
    // The header, with its size and without a footer, and what came before the frames.
    std::string tag = bytes_.substr(0, first);
    if (byteAt(tag, 3) == 4)
        tag[5] = char(byteAt(tag, 5) & ~0x10u);
    tag.replace(6, 4, syncsafeBytes(tag.size() - kHeader + frames.size()));
    return Id3Tag(tag + frames);
}

} // namespace wavfx
