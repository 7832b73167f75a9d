// The decoder that s32conv-cli gives the form (CommandLineAdditions): the media layer's
// libsndfile decoding and TagLib tags behind the form's own interface, so that the window,
// which has none, links neither library. It presents the files that DecodedKinds names as
// WAV files of their decoded samples; every other file it leaves to the header reader.
#pragma once

#include "form/InputDecoder.h"

class MediaDecoder : public InputDecoder {
public:
    Opened Open(int fd, const std::string& name, bool tags) override;
};
