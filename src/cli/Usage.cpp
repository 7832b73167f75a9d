// The text of --help: the prose around the options, and each option's lines from its row
// of the option table, with the words of its value under it.
#include <algorithm>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "OptionTable.h"
#include "run/Outcome.h"

namespace {

// Where an option's text starts, and where the words of its value start.
constexpr size_t kTextColumn = 25;
constexpr size_t kWordColumn = 27;

const char* const kHead =
    "Usage: s32conv-cli [OPTIONS] INPUT...\n"
    "Converts stereo WAV files of 16-bit or packed 24-bit samples to 32-bit samples, with\n"
    "the same steps as the s32conv window: (1) choose INPUT, (2) choose the output, then\n"
    "(3b) the same-channel conversion or, with -4, (3) the four-channel conversion. Each\n"
    "INPUT is converted as if the window had just been started; - is standard input\n"
    "(not a terminal); a folder, with -d, is its audio files, each converted into the\n"
    "same place under DIR. A FLAC, Ogg, MP3 or AIFF file, or a WAV file of float, 32-bit or\n"
    "8-bit samples, is converted as the WAV file of its decoded samples.\n"
    "Standard output gets nothing but the WAV of -o -, unless --log asks for the window's\n"
    "log: it goes there (to standard error with -o -), headed by '==> INPUT <==' when\n"
    "there are several; -n prints it without --log, unless -q. Reasons, warnings and, for\n"
    "several inputs, a summary go to standard error; on a terminal also the start-up\n"
    "warning and a progress line, the whole batch's for several inputs.\n"
    "\n"
    "Options:\n";

const char* const kTail =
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
    "  a FLAC file, with its tags:\n"
    "    s32conv-cli --keep-tags take1.flac\n"
    "  a library mirrored, four at once; run again, what is new or changed only:\n"
    "    s32conv-cli -j 4 --keep-tags --update -d Music32 Music/\n"
    "  a pipe into aplay:\n"
    "    s32conv-cli -4 --ch34 mono-inverted -o - take1.wav | aplay -D hw:1\n";

// The lines of `text`, which has '\n' between them.
std::vector<std::string> LinesOf(const char* text) {
    std::vector<std::string> lines(1);
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n')
            lines.emplace_back();
        else
            lines.back() += *c;
    }
    return lines;
}

// "  -o, --output FILE" or "      --ch34 MODE", and the blanks up to the option's text.
std::string NameColumn(const OptionRow& row) {
    std::string names = row.letter != 0 ? std::string("  -") + row.letter + ", --" : "      --";
    names += row.name;
    if (row.value) names = names + " " + row.value;
    names.resize(std::max(names.size() + 2, kTextColumn), ' ');
    return names;
}

// The words of a value, each with its lines beside it.
std::string WordLines(const OptionWords& words) {
    const std::vector<OptionWord> list = words.list();
    const size_t width = static_cast<size_t>(words.width);
    std::string text;
    for (size_t i = 0; i < list.size(); ++i) {
        std::vector<std::string> lines = LinesOf(list[i].help);
        if (words.shown == DefaultShown::AfterWord && i == words.defaultWord)
            lines.back() += " (the default)";
        std::string word = list[i].word;
        word.resize(std::max(word.size(), width), ' ');
        text += std::string(kWordColumn, ' ') + word + " " + lines[0] + "\n";
        for (size_t l = 1; l < lines.size(); ++l)
            text += std::string(kWordColumn + width + 1, ' ') + lines[l] + "\n";
    }
    return text;
}

// An option's lines: its names and its first line, the words of its value, its other lines.
std::string OptionLines(const OptionRow& row) {
    const std::vector<std::string> lines = LinesOf(row.help);
    std::string text = NameColumn(row) + lines[0];
    if (row.words) {
        if (row.words->shown == DefaultShown::AfterOption)
            text = text + " (default: " + row.words->list()[row.words->defaultWord].word + ")";
        text += ":\n" + WordLines(*row.words);
    } else {
        text += "\n";
    }
    for (size_t l = 1; l < lines.size(); ++l)
        text += std::string(kTextColumn, ' ') + lines[l] + "\n";
    return text;
}

}  // namespace

std::string UsageText() {
    std::string text = kHead;
    for (const OptionRow& row : OptionTable()) text += OptionLines(row);
    // The window's start-up warning, which a run prints only to a terminal.
    return text + kTail + "\n" + kStartupWarningCaption + ": " + kStartupWarningText + "\n";
}
