// What the command-line tool adds to the form, which it drives without a window: where the
// input and the output come from and go to, how a run may go about it, the stop request and
// how Yes to replacing an existing file is carried out. The window leaves every one at its
// default.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "form/InputDecoder.h"
#include "run/OutputShape.h"
#include "run/RunPlan.h"
#include "wav/ByteSource.h"

struct CommandLineAdditions {
    // When set, (1) and the conversions read the input from this source (standard input,
    // say) instead of opening OpenDialog1's file.
    std::shared_ptr<wav::ByteSource> inputStream;
    // When set, (1) and the conversions have it look at the input file they open: a file it
    // takes is read as the WAV file of its decoded samples that it presents (its 32-bit
    // samples are taken too), one it cannot open is refused with its words, and any other is
    // read as it is.
    std::shared_ptr<InputDecoder> decoder;
    // When >= 0, the conversions write the output to this descriptor (standard output,
    // say): the header once, with the sizes the run plans to write, and no rewrite.
    int outputStreamFd = -1;
    // When set, Yes to (2)'s question about an existing file agrees to its replacement
    // without deleting it, and enables (3): the conversion asks again and replaces the file
    // only as the new one, complete and on the device, takes the name, so that a run that
    // fails or is stopped before keeps it. The window deletes the file at (2).
    bool replaceWhenNamed = false;
    // Every output and its folder are flushed to the device before a run counts as
    // converted (the command line's --sync); a replacement always is.
    bool syncOutputs = false;
    // Whether a conversion may read the next block on a second thread while it writes, where
    // that pays (ReadAheadPays): off for every input of a batch.
    bool readAhead = true;
    // The same for an input that a decoder presents (DecodedReadAheadPays): decoding is most
    // of such a run's work, which the second thread takes off the writing one.
    bool readAheadDecoded = true;
    // What a conversion does with an output that would pass what the 32-bit sizes of RIFF
    // can describe: RF64 (the default), RIFF that says "to the end", or a refusal (for
    // players that read RIFF only).
    PastRiff longOutputs = PastRiff::Rf64;
    // When set, a conversion copies the input's tag chunks before the output's samples.
    bool keepTags = false;
    // When it points at a non-zero value, a conversion ends after the block in progress, and
    // a read or a write that waits on a stalled pipe gives up. Atomic: a signal handler on
    // another thread sets it. The form hands it to everything of a run that waits.
    const std::atomic<int>* stopRequest = nullptr;
    // Runs just before a new output takes its name: tests make the races a run can meet
    // (a link to the input, a second file, another run) happen there.
    std::function<void()> beforeOutputNamed;
    // The rate and the channels a conversion writes, where they are not the input's and
    // the conversion's own: the pre-flight and the run plan with them.
    OutputShape outputShape;
};
