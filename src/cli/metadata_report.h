#pragma once

#include "metadata/metadata.h"

#include <ostream>
#include <string>

// A file's metadata in its report: JSON members, and lines of text.

// `"tags":[{"name":…,"value":…}],"broadcast":{…} or null,"cue_points":[{"id":…,
// "frame":…,"label":…}]`, to go within the report's object.
std::string metadataJsonMembers(const wavfx::Metadata& metadata);

// One line a tag, the Broadcast WAV fields and each cue point.
void printMetadataText(std::ostream& out, const wavfx::Metadata& metadata);
