#include "metadata/tag_names.h"

#include <algorithm>
#include <cctype>

namespace wavfx {

std::string comparedTagName(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return name;
}

bool describesLevel(const std::string& tagName) {
    const std::string name = comparedTagName(tagName);
    return name.rfind("REPLAYGAIN_", 0) == 0 || name.rfind("R128_", 0) == 0;
}

} // namespace wavfx
