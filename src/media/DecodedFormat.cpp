#include "media/DecodedFormat.h"

#include <sndfile.h>

namespace media {
namespace {

SampleReading ReadingOf(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ALAC_16:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_DPCM_16:
        return SampleReading::Int16;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_ALAC_24:
    case SF_FORMAT_DWVW_24:
        return SampleReading::Int24;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
        return SampleReading::Float;
    default:
        // Every other codec libsndfile has decodes to integers (companded and ADPCM ones
        // to 16 bits), which its int reads give exactly, in the upper bits.
        return SampleReading::Int32;
    }
}

int BytesOf(SampleReading reading) {
    switch (reading) {
    case SampleReading::Int16:
        return 2;
    case SampleReading::Int24:
        return 3;
    default:
        return 4;
    }
}

// libsndfile's own name of a major format or a subtype ("AU (Sun/NeXT)", "U-Law").
std::string LibraryName(int format) {
    SF_FORMAT_INFO info{};
    info.format = format;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name) {
        return "format " + std::to_string(format);
    }
    return info.name;
}

const char* ShortMajorName(int major) {
    switch (major) {
    case SF_FORMAT_WAV:
        return "WAV";
    case SF_FORMAT_WAVEX:
        return "WAV";
    case SF_FORMAT_RF64:
        return "RF64";
    case SF_FORMAT_W64:
        return "W64";
    case SF_FORMAT_AIFF:
        return "AIFF";
    case SF_FORMAT_CAF:
        return "CAF";
    case SF_FORMAT_FLAC:
        return "FLAC";
    case SF_FORMAT_OGG:
        return "Ogg";
    default:
        return nullptr;
    }
}

const char* ShortSubtypeName(int subtype) {
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return "8-bit";
    case SF_FORMAT_PCM_16:
        return "16-bit";
    case SF_FORMAT_PCM_24:
        return "24-bit";
    case SF_FORMAT_PCM_32:
        return "32-bit";
    case SF_FORMAT_FLOAT:
        return "32-bit float";
    case SF_FORMAT_DOUBLE:
        return "64-bit float";
    case SF_FORMAT_VORBIS:
        return "Vorbis";
    case SF_FORMAT_OPUS:
        return "Opus";
    case SF_FORMAT_ALAC_16:
        return "ALAC 16-bit";
    case SF_FORMAT_ALAC_24:
        return "ALAC 24-bit";
    default:
        return nullptr;
    }
}

std::string CodecName(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    const int subtype = format & SF_FORMAT_SUBMASK;
    // An MPEG file is named by its layer alone, as people name it.
    if (major == SF_FORMAT_MPEG) {
        if (subtype == SF_FORMAT_MPEG_LAYER_III) return "MP3";
        if (subtype == SF_FORMAT_MPEG_LAYER_II) return "MP2";
        if (subtype == SF_FORMAT_MPEG_LAYER_I) return "MP1";
    }
    const char* majorName = ShortMajorName(major);
    const char* subtypeName = ShortSubtypeName(subtype);
    return (majorName ? std::string(majorName) : LibraryName(major)) + " " +
           (subtypeName ? std::string(subtypeName) : LibraryName(subtype));
}

}  // namespace

DecodedFormat DescribeDecoded(int sndfileFormat, int rate, int channels, int64_t frames) {
    DecodedFormat format;
    format.rate = rate;
    format.channels = static_cast<int16_t>(channels);
    // libsndfile says SF_COUNT_MAX for "not known" (a FLAC stream whose writer could not
    // seek back to its header, which then says 0 samples).
    format.frames = frames < 0 || frames == SF_COUNT_MAX ? -1 : frames;
    format.reading = ReadingOf(sndfileFormat & SF_FORMAT_SUBMASK);
    format.sampleBytes = BytesOf(format.reading);
    format.codec = CodecName(sndfileFormat);
    return format;
}

}  // namespace media
