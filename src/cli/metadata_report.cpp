#include "cli/metadata_report.h"

#include "cli/json_text.h"
#include "cli/messages.h"

#include <sstream>
#include <utility>

std::string metadataJsonMembers(const wavfx::Metadata& metadata) {
    std::ostringstream out;
    out << "\"tags\":[";
    for (std::size_t i = 0; i < metadata.tags.size(); ++i)
        out << (i ? "," : "") << "{\"name\":" << jsonString(metadata.tags[i].name)
            << ",\"value\":" << jsonString(metadata.tags[i].value) << '}';
    out << "],\"broadcast\":";
    if (const auto& b = metadata.broadcast) {
        out << "{\"description\":" << jsonString(b->description())
            << ",\"originator\":" << jsonString(b->originator())
            << ",\"originator_reference\":" << jsonString(b->originatorReference())
            << ",\"origination_date\":" << jsonString(b->originationDate())
            << ",\"origination_time\":" << jsonString(b->originationTime())
            << ",\"time_reference\":" << b->timeReference() << ",\"version\":" << b->version()
            << ",\"coding_history\":" << jsonString(b->codingHistory()) << '}';
    } else {
        out << "null";
    }
    out << ",\"cue_points\":[";
    for (std::size_t i = 0; i < metadata.cues.size(); ++i)
        out << (i ? "," : "") << "{\"id\":" << metadata.cues[i].id
            << ",\"frame\":" << metadata.cues[i].frame
            << ",\"label\":" << jsonString(metadata.cues[i].label) << '}';
    out << "],\"id3\":";
    if (metadata.id3) {
        const std::vector<wavfx::Id3Text> texts = metadata.id3->texts();
        out << '[';
        for (std::size_t i = 0; i < texts.size(); ++i)
            out << (i ? "," : "") << "{\"frame\":" << jsonString(texts[i].frame)
                << ",\"text\":" << jsonString(texts[i].text) << '}';
        out << ']';
    } else {
        out << "null";
    }
    return out.str();
}

void printMetadataText(std::ostream& out, const wavfx::Metadata& metadata) {
    for (const wavfx::Tag& tag : metadata.tags)
        out << "tag " << printable(tag.name) << ": " << printable(tag.value) << '\n';
    if (const auto& b = metadata.broadcast) {
        const std::pair<const char*, std::string> fields[] = {
            {"description", b->description()},
            {"originator", b->originator()},
            {"originator reference", b->originatorReference()},
            {"origination", b->originationDate() + ' ' + b->originationTime()},
            {"time reference", std::to_string(b->timeReference())}};
        for (const auto& [name, value] : fields)
            if (value != " ")
                out << "Broadcast WAV " << name << ": " << printable(value) << '\n';
        std::istringstream history(b->codingHistory());
        for (std::string line; std::getline(history, line);)
            if (!line.empty() && line != "\r")
                out << "Broadcast WAV coding history: "
                    << printable(line.back() == '\r' ? line.substr(0, line.size() - 1) : line)
                    << '\n';
    }
    for (const wavfx::CuePoint& point : metadata.cues)
        out << "cue point " << point.id << " at frame " << point.frame
            << (point.label.empty() ? "" : ": " + printable(point.label)) << '\n';
    if (metadata.id3)
        for (const wavfx::Id3Text& text : metadata.id3->texts())
            out << "ID3 " << printable(text.frame) << ": " << printable(text.text) << '\n';
}
