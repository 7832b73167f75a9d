// Whether an MPEG audio file (MP3) states its length. Its decoder's length is exact only
// from a Xing or Info frame at its start (the one every LAME-made file has, which also says
// what to leave out at the ends); without one it is an estimate from the file's size and
// the first frame's bit rate, which the decoded frames need not come to.
#pragma once

#include "wav/ByteSource.h"

namespace media {

// Whether the first MPEG audio frame of `file` (after an ID3v2 tag) is a Xing or Info frame.
bool MpegStatesLength(wav::ByteSource& file);

}  // namespace media
