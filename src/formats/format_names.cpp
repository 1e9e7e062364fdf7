#include "formats/format_names.h"

#include "formats/containers.h"

#include <sndfile.h>

#include <utility>

const char* constantName(int code) {
    if (code & SF_FORMAT_TYPEMASK)
        return wavfx::containerOf(code).constant;
    static const std::pair<int, const char*> names[] = {
        {SF_FORMAT_PCM_S8, "PCM_S8"},
        {SF_FORMAT_PCM_16, "PCM_16"},
        {SF_FORMAT_PCM_24, "PCM_24"},
        {SF_FORMAT_PCM_32, "PCM_32"},
        {SF_FORMAT_PCM_U8, "PCM_U8"},
        {SF_FORMAT_FLOAT, "FLOAT"},
        {SF_FORMAT_DOUBLE, "DOUBLE"},
        {SF_FORMAT_ULAW, "ULAW"},
        {SF_FORMAT_ALAW, "ALAW"},
        {SF_FORMAT_IMA_ADPCM, "IMA_ADPCM"},
        {SF_FORMAT_MS_ADPCM, "MS_ADPCM"},
        {SF_FORMAT_GSM610, "GSM610"},
        {SF_FORMAT_VOX_ADPCM, "VOX_ADPCM"},
        {SF_FORMAT_NMS_ADPCM_16, "NMS_ADPCM_16"},
        {SF_FORMAT_NMS_ADPCM_24, "NMS_ADPCM_24"},
        {SF_FORMAT_NMS_ADPCM_32, "NMS_ADPCM_32"},
        {SF_FORMAT_G721_32, "G721_32"},
        {SF_FORMAT_G723_24, "G723_24"},
        {SF_FORMAT_G723_40, "G723_40"},
        {SF_FORMAT_DWVW_12, "DWVW_12"},
        {SF_FORMAT_DWVW_16, "DWVW_16"},
        {SF_FORMAT_DWVW_24, "DWVW_24"},
        {SF_FORMAT_DWVW_N, "DWVW_N"},
        {SF_FORMAT_DPCM_8, "DPCM_8"},
        {SF_FORMAT_DPCM_16, "DPCM_16"},
        {SF_FORMAT_VORBIS, "VORBIS"},
        {SF_FORMAT_OPUS, "OPUS"},
        {SF_FORMAT_ALAC_16, "ALAC_16"},
        {SF_FORMAT_ALAC_20, "ALAC_20"},
        {SF_FORMAT_ALAC_24, "ALAC_24"},
        {SF_FORMAT_ALAC_32, "ALAC_32"},
        {SF_FORMAT_MPEG_LAYER_I, "MPEG_LAYER_I"},
        {SF_FORMAT_MPEG_LAYER_II, "MPEG_LAYER_II"},
        {SF_FORMAT_MPEG_LAYER_III, "MPEG_LAYER_III"},
    };
    for (const auto& [value, name] : names)
        if (value == code)
            return name;
    return nullptr;
}

std::string libraryName(int countCommand, int command, int code) {
    int count = 0;
    sf_command(nullptr, countCommand, &count, sizeof count);
    for (int index = 0; index < count; ++index) {
        SF_FORMAT_INFO info{};
        info.format = index;
        if (sf_command(nullptr, command, &info, sizeof info) == 0 && info.format == code &&
            info.name)
            return info.name;
    }
    return {};
}

namespace wavfx {

std::string containerName(int format) {
    const std::string name =
        libraryName(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR, format & SF_FORMAT_TYPEMASK);
    return name.empty() ? "this container" : name;
}

} // namespace wavfx
