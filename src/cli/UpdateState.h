// --update: what the folder of -d holds already. A state file there, ".s32conv-update",
// has a line for each output that a run converted completely: its name below the folder,
// the options that change the conversion (the option table's rows that count beside -n),
// and the size and modification time of its input and of itself as they were then. An
// output is up to date when its line is there and all of that is still so. The file is
// replaced whole (a temporary file, flushed, renamed, the folder flushed) after each
// output: a run that is killed keeps what it converted, and an output that is not complete
// never gets a line. Safe on threads.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "CliOptions.h"

// The options of `options` that change what a conversion writes, as the command line
// spells them ("-4 --ch34=mono"); "" for the default conversion.
std::string ConversionKey(const CliOptions& options);

class UpdateState {
public:
    // Reads the state file in `outputDir`; a missing or unreadable one holds nothing.
    explicit UpdateState(std::string outputDir);

    // Whether the output `name` (below the folder) of `input` is there and was made with
    // `key` from the input as it is now.
    bool UpToDate(const std::string& name, const std::string& input, const std::string& key);
    // Records the output `name` of `input`, just converted with `key`, and writes the state
    // file; "" or why it could not be written.
    std::string Converted(const std::string& name, const std::string& input,
                          const std::string& key);
private:
    // Forgets the output `name`, which is not what a line could say of it.
    std::string Forget(const std::string& name);
    struct Entry {
        std::string key;
        long long inputSize = 0, inputTime = 0, outputSize = 0, outputTime = 0;
        bool operator==(const Entry&) const = default;
    };
    std::string Path(const std::string& name) const;
    std::string Save();  // under mutex_

    const std::string dir_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};
