#include "formats/named_formats.h"

#include "formats/containers.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>

namespace wavfx {

const std::vector<NamedContainer>& namedContainers() {
    static const std::vector<NamedContainer> named = [] {
        std::vector<NamedContainer> all;
        for (const Container& row : containers())
            for (const ContainerNames& names : row.names)
                all.push_back({row.code, names.extensions, names.encoding});
        return all;
    }();
    return named;
}

const std::vector<NamedEncoding>& namedEncodings() {
    static const std::vector<NamedEncoding> encodings{{"pcm16", SF_FORMAT_PCM_16},
                                                      {"pcm24", SF_FORMAT_PCM_24},
                                                      {"pcm32", SF_FORMAT_PCM_32},
                                                      {"float", SF_FORMAT_FLOAT},
                                                      {"double", SF_FORMAT_DOUBLE}};
    return encodings;
}

std::string extensionOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

std::optional<NamedContainer> formatOfName(const std::string& path) {
    const std::string extension = extensionOf(path);
    for (const NamedContainer& named : namedContainers())
        for (const char* name : named.extensions)
            if (extension == name)
                return named;
    return std::nullopt;
}

std::optional<int> encodingNamed(const std::string& word) {
    for (const NamedEncoding& named : namedEncodings())
        if (word == named.word)
            return named.encoding;
    return std::nullopt;
}

std::string encodingWords(const std::string& separator) {
    std::string words;
    for (const NamedEncoding& named : namedEncodings())
        words += (words.empty() ? "" : separator) + named.word;
    return words;
}

std::string extensionList() {
    std::string list;
    for (const NamedContainer& named : namedContainers())
        for (const char* extension : named.extensions)
            list += (list.empty() ? "." : " .") + std::string(extension);
    return list;
}

} // namespace wavfx
