#pragma once

#include <optional>
#include <string>
#include <vector>

// The containers and encodings a result can be asked for by name, listed once. The
// parser, --help and `wavfx-cli --list-formats` read them here; the manual page and the
// bash completion are made from that listing, and a test holds the README to it.
namespace wavfx {

struct NamedContainer {
    int container;                       // SF_FORMAT_WAV ...
    std::vector<const char*> extensions; // without the dot, the usual one first
    int encoding = 0; // the encoding these extensions ask for (.opus: Opus); 0: none
};
// Every container a result is written in, by the extensions that name it.
const std::vector<NamedContainer>& namedContainers();

struct NamedEncoding {
    const char* word; // as --encoding takes it: "pcm16"
    int encoding;     // SF_FORMAT_PCM_16 ...
};
// The encodings a result may be asked for.
const std::vector<NamedEncoding>& namedEncodings();

// The extension of a file name's last part, lower-cased and without its dot; empty when
// it has none (".hidden" has none).
std::string extensionOf(const std::string& path);
// What a file name's extension names (".FLAC": FLAC; ".opus": Ogg Opus), none for a name
// without an extension or with one that names nothing written.
std::optional<NamedContainer> formatOfName(const std::string& path);
// The encoding called `word`, none for another.
std::optional<int> encodingNamed(const std::string& word);
// The words of the encodings joined by `separator` ("pcm16, pcm24 ...").
std::string encodingWords(const std::string& separator);
// Every extension, dot first, joined by spaces (".wav .wave .rf64 ...").
std::string extensionList();

} // namespace wavfx
