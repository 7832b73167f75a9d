#include "OutputClaims.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// The longest last part of a name that a Linux file system takes (FUSE's limit): a longer
// one can be created nowhere, so it needs no claim.
constexpr size_t kNameBytes = 1024;

enum class SlotState : int { Pending = 0, Claimed, Settled };  // the mapping starts at zero

struct Slot {
    SlotState state;
    uint32_t length;
    dev_t device;
    ino_t folder;
    char name[kNameBytes];
};

bool Holds(const Slot& slot, const NamePlace& place) {
    return slot.state == SlotState::Claimed && slot.device == place.device &&
           slot.folder == place.folder && slot.length == place.name.size() &&
           std::memcmp(slot.name, place.name.data(), slot.length) == 0;
}

}  // namespace

// The lock and the signal of a change, then one slot per input, in memory that child
// processes share. The lock is robust: a child that ended while holding it leaves it to
// the next one.
struct OutputClaims::Shared {
    pthread_mutex_t mutex;
    pthread_cond_t changed;
    pid_t creator;

    Slot* Slots() { return reinterpret_cast<Slot*>(this + 1); }
};

namespace {

class Locked {
public:
    explicit Locked(pthread_mutex_t& mutex) : mutex_(mutex) {
        if (::pthread_mutex_lock(&mutex_) == EOWNERDEAD) ::pthread_mutex_consistent(&mutex_);
    }
    ~Locked() { ::pthread_mutex_unlock(&mutex_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    void Wait(pthread_cond_t& changed) {
        if (::pthread_cond_wait(&changed, &mutex_) == EOWNERDEAD)
            ::pthread_mutex_consistent(&mutex_);
    }

private:
    pthread_mutex_t& mutex_;
};

}  // namespace

OutputClaims::OutputClaims(size_t inputs) : inputs_(inputs) {
    static_assert(sizeof(Shared) % alignof(Slot) == 0, "the slots follow the lock aligned");
    bytes_ = sizeof(Shared) + inputs * sizeof(Slot);
    void* memory =
        ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    shared_ = new (memory) Shared;
    shared_->creator = ::getpid();
    pthread_mutexattr_t mutexAttributes;
    ::pthread_mutexattr_init(&mutexAttributes);
    ::pthread_mutexattr_setpshared(&mutexAttributes, PTHREAD_PROCESS_SHARED);
    ::pthread_mutexattr_setrobust(&mutexAttributes, PTHREAD_MUTEX_ROBUST);
    ::pthread_mutex_init(&shared_->mutex, &mutexAttributes);
    ::pthread_mutexattr_destroy(&mutexAttributes);
    pthread_condattr_t condAttributes;
    ::pthread_condattr_init(&condAttributes);
    ::pthread_condattr_setpshared(&condAttributes, PTHREAD_PROCESS_SHARED);
    ::pthread_cond_init(&shared_->changed, &condAttributes);
    ::pthread_condattr_destroy(&condAttributes);
}

OutputClaims::~OutputClaims() {
    if (shared_ == nullptr) return;
    // A child process that inherited this object leaves the lock to the process that made
    // it.
    if (shared_->creator == ::getpid()) {
        ::pthread_cond_destroy(&shared_->changed);
        ::pthread_mutex_destroy(&shared_->mutex);
    }
    ::munmap(shared_, bytes_);
}

std::optional<size_t> OutputClaims::Claim(size_t index, const NamePlace& place) {
    if (shared_ == nullptr || index >= inputs_) return std::nullopt;
    if (place.name.size() > kNameBytes) {
        Settle(index);
        return std::nullopt;
    }
    Locked lock(shared_->mutex);
    Slot* slots = shared_->Slots();
    std::optional<size_t> holder;
    for (size_t i = 0; i < index && !holder; ++i) {
        while (slots[i].state == SlotState::Pending) lock.Wait(shared_->changed);
        if (Holds(slots[i], place)) holder = i;
    }
    Slot& own = slots[index];
    if (own.state == SlotState::Pending) {
        if (!holder) {
            own.device = place.device;
            own.folder = place.folder;
            own.length = static_cast<uint32_t>(place.name.size());
            std::memcpy(own.name, place.name.data(), place.name.size());
        }
        own.state = holder ? SlotState::Settled : SlotState::Claimed;
        ::pthread_cond_broadcast(&shared_->changed);
    }
    return holder;
}

void OutputClaims::Settle(size_t index) {
    if (shared_ == nullptr || index >= inputs_) return;
    Locked lock(shared_->mutex);
    Slot& own = shared_->Slots()[index];
    if (own.state != SlotState::Pending) return;
    own.state = SlotState::Settled;
    ::pthread_cond_broadcast(&shared_->changed);
}
