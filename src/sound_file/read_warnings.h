#pragma once

#include "sound_file/reader.h"

#include <cstdint>
#include <string>
#include <vector>

// The one-line warnings of reading, shown by the window in its status bar and by
// wavfx-cli on standard error.
namespace wavfx {

// A file that delivered fewer frames than its header claims.
std::string shortfallWarning(const std::string& name, std::uint64_t delivered,
                             std::uint64_t claimed);
// A file with damaged frames: where the first loss is in the sound as read, and how many
// frames were lost in all.
std::string damageWarning(const std::string& name, std::uint64_t at, std::uint64_t lost, int rate);
// A file whose rate is not the one every sound is measured, played and saved at.
std::string rateWarning(const std::string& name, int rate);
// A file whose samples, read through, include ones that are not finite numbers: every
// sum they enter is not a number either. Empty when there are none, or the file has not
// been read through yet.
std::string nonFiniteWarning(const std::string& name, const Reader& reader);
// The warnings of a file's header and of the frames it delivered; its rate is warned of
// where the sound is taken at the window's rate.
std::vector<std::string> readWarnings(const std::string& name, const Reader& reader,
                                      std::uint64_t delivered, bool atTheWindowsRate = true);

} // namespace wavfx
