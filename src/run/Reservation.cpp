#include "run/Reservation.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "run/TemporaryFiles.h"

void Reservation::Follow(int fd, uint64_t writtenEnd) {
    fd_ = fd;
    writtenEnd_ = writtenEnd;
}

void Reservation::Reserve(uint64_t plannedEnd) {
    struct statfs where {};
    if (::fstatfs(fd_, &where) != 0 || where.f_type == TMPFS_MAGIC) return;
    plannedEnd_ = plannedEnd;
    reserving_ = true;
    Ahead();
    slot_ = temporary_files::RegisterReservation(fd_, static_cast<int64_t>(writtenEnd_));
}

bool Reservation::BeginWrite() { return temporary_files::BeginReservedWrite(slot_); }

void Reservation::Appended(uint64_t count) {
    writtenEnd_ += count;
    if (reserving_ && writtenEnd_ + kStep / 2 > reservedEnd_) Ahead();
}

void Reservation::EndWrite(uint64_t end) {
    temporary_files::EndReservedWrite(slot_, static_cast<int64_t>(end));
}

void Reservation::Ahead() {
    const uint64_t end = std::min(plannedEnd_, writtenEnd_ + kStep);
    if (end <= reservedEnd_) {
        reserving_ = false;  // all of the planned size is reserved
        return;
    }
    // Where the file system cannot (EOPNOTSUPP) or will not, the file grows as it would.
    // Within a write, or before the file is registered: never while an ending at once cuts
    // the file.
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(reservedEnd_),
                    static_cast<off_t>(end - reservedEnd_)) != 0) {
        reserving_ = false;
        return;
    }
    reservedEnd_ = end;
}

// Truncating to the size the file has frees the blocks reserved past its end.
void Reservation::GiveBack(uint64_t end) {
    if (reservedEnd_ == 0) return;
    (void)!::ftruncate(fd_, static_cast<off_t>(end));
    Dropped();
}

void Reservation::Dropped() {
    reservedEnd_ = 0;
    reserving_ = false;
}

void Reservation::Forget() { temporary_files::ForgetReservation(std::exchange(slot_, -1)); }
