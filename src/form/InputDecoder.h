// What the form asks of a decoder that the command line may give it (CommandLineAdditions):
// an input file of another format (FLAC, Ogg, MP3, AIFF, a WAV file of samples the header
// reader does not take) presented as the bytes of a WAV file of its decoded samples, which
// (1) and the conversions then read as they read a WAV file. The form keeps the file itself
// open as its input, so that its identity (the output is not the input) stays the file's.
// The window has none: the form depends on this interface only, never on a decoding library.
#pragma once

#include <memory>
#include <string>

#include "wav/ByteSource.h"

// A WAV file's bytes, made by a decoder: a header, the input's tags as WAV chunks, then the
// decoded samples.
class DecodedInput : public wav::ByteSource {
public:
    // Whether the header states the samples' length, which LengthUpTo then holds to; false
    // when the decoder learns it only at their end (read them as a stream's).
    virtual bool LengthKnown() const = 0;
    // The decoder's words for why the last read failed ("flac decoder lost sync (...)");
    // empty when no decoder failed (a failed read of the file says why in errno).
    virtual std::string DecoderError() const = 0;
};

class InputDecoder {
public:
    virtual ~InputDecoder() = default;

    struct Opened {
        std::unique_ptr<DecodedInput> input;  // the presentation, if the decoder takes the file
        // When the file is one the decoder would take but cannot open: what the file is and
        // why ("a FLAC file that the decoder cannot read: ..."). Neither: a WAV file that the
        // header reader takes as it is.
        std::string refusal;
    };
    // Looks at the open regular file `fd` (named `name`), which stays the caller's and must
    // outlive the presentation; with `tags`, the presentation holds the file's tags as WAV
    // chunks before the samples.
    virtual Opened Open(int fd, const std::string& name, bool tags) = 0;
};
