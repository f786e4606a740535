// Data-file mappings guarded by read leases: a lease break swaps the mapping
// for a private copy before the other program may write.
#include "NbFileMap.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A slot's life: kFree -> kReserved (lease asked for) -> kActive (mapped)
// -> kClosing -> kFree; a lease break turns kReserved into kBroken (the caller
// gives up and reads the file) and kActive into kCopying, then kCopied.
enum : int { kFree, kReserved, kActive, kCopying, kCopied, kBroken, kClosing };

// What the signal handler needs to find and copy a mapping. Data, Length and
// Size are written before State becomes kActive and read only after.
struct TSlot {
  std::atomic<int> State{kFree};
  std::atomic<int> Fd{-1};
  char *Data = nullptr;
  std::size_t Length = 0; // whole pages
  std::size_t Size = 0;   // the file's bytes
};

constexpr int kSlotCount = 256;
TSlot g_slots[kSlotCount];

// Lease breaks arrive as this real-time signal, which carries the descriptor.
int LeaseSignal() {
  return SIGRTMIN + 6;
}

void ReleaseLease(int fd) {
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
}

// A signal handler: atomics, memcpy and system calls only. The program that
// broke the lease waits in its open or truncate until the lease is released,
// so the bytes are still those of the file when they are copied.
void OnLeaseBreak(int, siginfo_t *info, void *) {
  const int savedErrno = errno;
  for (TSlot &slot : g_slots) {
    if (slot.Fd.load(std::memory_order_acquire) != info->si_fd) continue;
    int state = kReserved;
    if (slot.State.compare_exchange_strong(state, kBroken)) {
      ReleaseLease(info->si_fd);
      break;
    }
    if (state != kActive || !slot.State.compare_exchange_strong(state, kCopying)) continue;
    void *copy =
        ::mmap(nullptr, slot.Length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy != MAP_FAILED) {
      std::memcpy(copy, slot.Data, slot.Size);
      ::mprotect(copy, slot.Length, PROT_READ);
      // Moving the copy onto the mapping's address replaces it in one step:
      // a reader on another thread sees the file's pages or the copy's.
      if (::mremap(copy, slot.Length, slot.Length, MREMAP_MAYMOVE | MREMAP_FIXED, slot.Data) ==
          MAP_FAILED)
        ::munmap(copy, slot.Length);
    }
    // Without memory for a copy the lease still has to go: the other program
    // would otherwise wait for the kernel's lease-break time-out.
    ReleaseLease(info->si_fd);
    slot.State.store(kCopied, std::memory_order_release);
    break;
  }
  errno = savedErrno;
}

void InstallHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnLeaseBreak;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(LeaseSignal(), &action, nullptr);
  });
}

int ReserveSlot(int fd) {
  for (int i = 0; i < kSlotCount; ++i) {
    int state = kFree;
    if (g_slots[i].State.compare_exchange_strong(state, kReserved)) {
      g_slots[i].Fd.store(fd, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

void FreeSlot(int index) {
  TSlot &slot = g_slots[index];
  const int fd = slot.Fd.load();
  slot.Fd.store(-1, std::memory_order_release);
  ::close(fd);
  slot.State.store(kFree, std::memory_order_release);
}

} // namespace

std::shared_ptr<TNbFileMap> TNbFileMap::Map(int fd, std::size_t maxSize) {
  InstallHandler();
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return nullptr;
  const int index = ReserveSlot(own);
  if (index < 0) {
    ::close(own);
    return nullptr;
  }
  TSlot &slot = g_slots[index];
  const auto giveUp = [&](void *mapped, std::size_t length) -> std::shared_ptr<TNbFileMap> {
    if (mapped) ::munmap(mapped, length);
    ReleaseLease(own);
    FreeSlot(index);
    return nullptr;
  };
  // The lease comes first: from then on nobody changes the file unnoticed, so
  // the size and the bytes mapped below are those the reader will see.
  if (::fcntl(own, F_SETSIG, LeaseSignal()) != 0 || ::fcntl(own, F_SETOWN, ::getpid()) != 0 ||
      ::fcntl(own, F_SETLEASE, F_RDLCK) != 0)
    return giveUp(nullptr, 0);
  struct stat st {};
  if (::fstat(own, &st) != 0 || st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) > maxSize)
    return giveUp(nullptr, 0);
  const auto size = static_cast<std::size_t>(st.st_size);
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t length = (size + page - 1) / page * page;
  void *data = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, own, 0);
  if (data == MAP_FAILED) return giveUp(nullptr, 0);
  slot.Data = static_cast<char *>(data);
  slot.Length = length;
  slot.Size = size;
  int state = kReserved;
  if (!slot.State.compare_exchange_strong(state, kActive)) return giveUp(data, length); // broken
  return std::shared_ptr<TNbFileMap>(new TNbFileMap(index, static_cast<char *>(data), size));
}

TNbFileMap::~TNbFileMap() {
  TSlot &slot = g_slots[slot_];
  int state = kActive;
  if (!slot.State.compare_exchange_strong(state, kClosing)) {
    // A handler on another thread may be copying right now.
    while (slot.State.load(std::memory_order_acquire) == kCopying)
      sched_yield();
  }
  ReleaseLease(slot.Fd.load());
  ::munmap(slot.Data, slot.Length);
  FreeSlot(slot_);
}

bool TNbFileMap::Copied() const {
  return g_slots[slot_].State.load(std::memory_order_acquire) == kCopied;
}
