// The text of --help. The channel-3/4 words come from the mode table.
#include <cstdio>
#include <string>

#include "CliOptions.h"
#include "conv/Ch34Modes.h"
#include "run/Outcome.h"

namespace {

const char* const kHead =
    "Usage: s32conv-cli [OPTIONS] INPUT...\n"
    "Converts stereo WAV files of 16-bit or packed 24-bit samples to 32-bit samples, with\n"
    "the same steps as the s32conv window: (1) choose INPUT, (2) choose the output, then\n"
    "(3b) the same-channel conversion or, with -4, (3) the four-channel conversion. Each\n"
    "INPUT is converted as if the window had just been started; - is standard input\n"
    "(not a terminal). An input refused for what it holds gets a line that says what to\n"
    "do next: for a FLAC, Ogg, MP3 or AIFF file the pipe from its decoder.\n"
    "The window's log goes to standard output (to standard error with -o -), headed by\n"
    "'==> INPUT <==' when there are several; reasons, warnings and the progress bar go\n"
    "to standard error, and the start-up warning too when standard error is a terminal.\n"
    "\n"
    "Options:\n"
    "  -n, --inspect          only choose each INPUT: print its header; exit 0 when the\n"
    "                         same command without -n would convert it (-4, --ch34,\n"
    "                         --zero-ch12, -t and --long count), 1 and the reason\n"
    "                         when it would refuse it\n"
    "  -o, --output FILE      the output file of the one INPUT, named exactly FILE;\n"
    "                         -, /dev/stdout and /dev/fd/1 are standard output\n"
    "                         (default: INPUT without its last four bytes, followed\n"
    "                         by _32bit.wav, or by _32bit_4ch.wav with -4)\n"
    "  -d, --output-dir DIR   put each output under its default file name in DIR,\n"
    "                         made first (with its parents) when it is missing\n"
    "  -t, --seconds TEXT     convert only about the first TEXT seconds (whole blocks)\n"
    "  -y, --yes              replace an existing output file as the new one takes its\n"
    "                         name; without -y an existing output is never touched and\n"
    "                         its input is refused\n"
    "  -4, --four-channel     write four channels instead of the input's channels\n"
    "      --ch34 MODE        what channels 3 and 4 of -4 carry (default: ";

const char* const kTail =
    "      --zero-ch12        channels 1 and 2 of -4 are silent\n"
    "      --long FORM        what an output past 4 GiB becomes:\n"
    "                           rf64   RF64, which ffmpeg, sox, mpv and libsndfile\n"
    "                                  read (the default)\n"
    "                           open   RIFF whose sizes say \"to the end\" once they\n"
    "                                  no longer fit, which aplay plays too\n"
    "                           refuse refused, nothing written\n"
    "                         On a pipe (-o - that is no file) RIFF \"to the end\" is\n"
    "                         written in place of RF64; a stream INPUT (-) whose\n"
    "                         length is not known converts to its end, as RIFF that\n"
    "                         becomes RF64 when it passes 4 GiB\n"
    "      --no-rf64          the same as --long=refuse\n"
    "      --keep-tags        copy the INPUT's LIST, id3, bext, iXML and cue chunks\n"
    "                         after the output's samples (a chunk over 16 MiB is left\n"
    "                         out); of standard input, those before its samples\n"
    "      --sync             flush every output and its folder to the device before\n"
    "                         it counts as converted (removable media, boards whose\n"
    "                         power is pulled); a replacement with -y always is\n"
    "  -j, --jobs N           convert up to N inputs at once, on threads (default: 1);\n"
    "                         the logs still come whole and in the order of the inputs\n"
    "  -q, --quiet            print neither the start-up warning, the log nor the\n"
    "                         progress bar\n"
    "  -h, --help             show this help\n"
    "  -V, --version          show the version\n"
    "\n"
    "Values go after a blank, after '=' (--ch34=mono) or straight after a short option\n"
    "(-t30); short options bundle (-4y); a long option may be cut to any unambiguous\n"
    "start (--four); -- ends the options.\n"
    "\n"
    "Exit status: 0 every INPUT converted (with -n: would be converted); 1 an input or\n"
    "an output was refused or a conversion failed; 2 a usage error (nothing read,\n"
    "nothing written); 130, 143 or 129 stopped by SIGINT, SIGTERM or SIGHUP after the\n"
    "block in progress (the output is a valid WAV file of the blocks so far; one signal\n"
    "also ends a run stalled on a pipe, a second ends the program at once); 131 ended\n"
    "at once by SIGQUIT, the blocks written so far still a valid WAV file. Ctrl-Z\n"
    "(SIGTSTP) stops the whole run, every job of a batch, until it is continued.\n"
    "\n"
    "Examples:\n"
    "  one file, same channels:\n"
    "    s32conv-cli -o take1_s32.wav take1.wav\n"
    "  four channels, the mix and its negation on 3 and 4, the first 30 seconds:\n"
    "    s32conv-cli -4 --ch34 mono-inverted -t 30 -y take1.wav\n"
    "  a batch into the folder s32, four at once:\n"
    "    s32conv-cli -j 4 -d s32 takes/*.wav\n"
    "  a FLAC file, through its decoder:\n"
    "    flac -dc take1.flac | s32conv-cli -o take1_32bit.wav -\n"
    "  a pipe into aplay:\n"
    "    s32conv-cli -4 --ch34 mono-inverted -o - take1.wav | aplay -D hw:1\n";

}  // namespace

std::string UsageText() {
    std::string text = kHead;
    text += std::string(conv::kCh34Modes[conv::kDefaultCh34Row].cliWord) + "):\n";
    for (const conv::Ch34ModeRow& row : conv::kCh34Modes) {
        char line[120];
        std::snprintf(line, sizeof line, "                           %-16s %s\n", row.cliWord,
                      row.description);
        text += line;
    }
    // The window's start-up warning, which a run prints only to a terminal.
    return text + kTail + "\n" + kStartupWarningCaption + ": " + kStartupWarningText + "\n";
}
