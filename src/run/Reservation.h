// The blocks of an output file reserved ahead of its writes, a step at a time, on a file
// system that allocates them lazily as the file grows (ext4, XFS: the file grows faster into
// blocks it already has); the file's size still grows write by write. Not on tmpfs, where
// reserving costs memory and time for nothing; where the file system cannot (EOPNOTSUPP) or
// will not, the file grows as it would. While it holds blocks it is registered where a
// program ending at once gives them back (temporary_files), between two writes.
#pragma once

#include <cstddef>
#include <cstdint>

class Reservation {
public:
    // The reservation grows in steps this far ahead of the writes: large enough that the file
    // system places the blocks together and the call comes once every few hundred blocks,
    // small enough that a kill leaves little allocated past the end.
    static constexpr uint64_t kStep = uint64_t{64} << 20;

    // Follows the writes to the file `fd`, which end at `writtenEnd` now.
    void Follow(int fd, uint64_t writtenEnd);
    // Reserves ahead of the writes up to `plannedEnd`, the length the file is to have.
    void Reserve(uint64_t plannedEnd);
    // Begins a write, which EndWrite ends once the header's sizes describe it: false when
    // the program is ending at once (then nothing more is written), whether or not anything
    // is reserved.
    bool BeginWrite();
    // `count` bytes were appended: the next step is reserved once the writes come near the
    // end of what is.
    void Appended(uint64_t count);
    // The write is over and the header's sizes end at `end`: where an ending at once cuts
    // the file.
    void EndWrite(uint64_t end);
    // Gives back what was reserved past `end`, where the header's sizes end.
    void GiveBack(uint64_t end);
    // The file was cut back, and what was reserved past its end with it: nothing more is.
    void Dropped();
    // Before the file is closed: an ending at once no longer touches it.
    void Forget();

private:
    void Ahead();

    int fd_ = -1;
    uint64_t writtenEnd_ = 0;
    uint64_t plannedEnd_ = 0;   // reserved up to this, a step at a time,
    uint64_t reservedEnd_ = 0;  // done up to this
    bool reserving_ = false;
    int slot_ = -1;  // where a program ending at once finds it
};
