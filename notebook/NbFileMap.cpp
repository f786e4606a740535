// Data-file mappings guarded by read leases: a lease break swaps the mapping
// for a private copy before the other program may write.
#include "notebook/NbFileMap.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// A slot's life: kFree -> kReserved (lease asked for) -> kActive (mapped)
// -> kClosing -> kFree; a lease break turns kReserved into kBroken (the caller
// gives up and reads the file) and kActive into kCopying, then kCopied, or
// kStuck when the copy could not be put in place (the lease is then kept, so
// the other program waits for the kernel's lease-break time-out).
enum : int { kFree, kReserved, kActive, kCopying, kCopied, kStuck, kBroken, kClosing };

// What the signal handler needs to find and copy a mapping. The plain fields
// are written before State becomes kActive and read only after.
struct TSlot {
  std::atomic<int> State{kFree};
  std::atomic<int> Fd{-1};
  pid_t Owner = 0;        // the process that holds the lease
  char *Data = nullptr;   // the file's pages
  char *Spare = nullptr;  // memory set aside for the copy, so the handler
                          // needs no allocation that could fail
  std::size_t Length = 0; // of both, whole pages
  std::size_t Size = 0;   // the file's bytes
};

constexpr int kSlotCount = 256;
TSlot g_slots[kSlotCount];

// Lease breaks arrive as this real-time signal, which carries the descriptor.
// When the kernel cannot queue it, SIGIO comes instead, without one.
int LeaseSignal() {
  return SIGRTMIN + 6;
}

void ReleaseLease(int fd) {
  ::fcntl(fd, F_SETLEASE, F_UNLCK);
}

// Copies an active slot's bytes into its spare memory and moves that over the
// mapping's address in one step: a reader on another thread sees the file's
// pages or the copy, never a mix. The program that broke the lease waits in
// its open or truncate until the lease goes, so the bytes are still the file's.
void CopyOut(TSlot &slot, int fd) {
  int state = kActive;
  if (!slot.State.compare_exchange_strong(state, kCopying)) return;
  if (slot.Fd.load(std::memory_order_acquire) != fd) { // the slot changed hands
    slot.State.store(kActive, std::memory_order_release);
    return;
  }
  std::memcpy(slot.Spare, slot.Data, slot.Size);
  ::mprotect(slot.Spare, slot.Length, PROT_READ);
  if (::mremap(slot.Spare, slot.Length, slot.Length, MREMAP_MAYMOVE | MREMAP_FIXED, slot.Data) ==
      MAP_FAILED) {
    slot.State.store(kStuck, std::memory_order_release);
    return;
  }
  slot.Spare = nullptr; // moved
  ReleaseLease(fd);
  slot.State.store(kCopied, std::memory_order_release);
}

// A signal handler: atomics, memcpy and system calls only.
void OnLeaseBreak(int signal, siginfo_t *info, void *) {
  const int savedErrno = errno;
  const pid_t self = ::getpid();
  if (signal == SIGIO || info->si_code != POLL_MSG) {
    // No descriptor to go by: every lease of ours that is being broken.
    for (TSlot &slot : g_slots) {
      const int fd = slot.Fd.load(std::memory_order_acquire);
      if (fd < 0 || slot.Owner != self) continue;
      if (slot.State.load(std::memory_order_acquire) == kActive &&
          ::fcntl(fd, F_GETLEASE) != F_RDLCK)
        CopyOut(slot, fd);
    }
    errno = savedErrno;
    return;
  }
  const int fd = info->si_fd;
  for (TSlot &slot : g_slots) {
    if (slot.Fd.load(std::memory_order_acquire) != fd) continue;
    int state = kReserved;
    if (slot.State.compare_exchange_strong(state, kBroken)) {
      ReleaseLease(fd);
      break;
    }
    if (state == kActive) {
      CopyOut(slot, fd);
      break;
    }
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
    // SIGIO would otherwise end the program; keep a handler someone else set.
    struct sigaction previous {};
    if (::sigaction(SIGIO, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL)
      ::sigaction(SIGIO, &action, nullptr);
  });
}

// File systems whose every change goes through this kernel, so that a lease
// sees it. On network and user-space file systems another machine or process
// can change the file behind the lease's back; those files are read instead.
bool IsLocalFileSystem(int fd) {
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
  case EXT4_SUPER_MAGIC: // also ext2 and ext3
  case XFS_SUPER_MAGIC:
  case BTRFS_SUPER_MAGIC:
  case TMPFS_MAGIC:
  case RAMFS_MAGIC:
  case OVERLAYFS_SUPER_MAGIC: // a container's root: its layers are local too
  case F2FS_SUPER_MAGIC:
  case 0x2fc12fc1UL: // zfs
  case 0x5346544eUL: // ntfs3
  case MSDOS_SUPER_MAGIC:
  case 0x2011bab0UL: // exfat
    return true;
  default:
    return false;
  }
}

int ReserveSlot(int fd) {
  for (int i = 0; i < kSlotCount; ++i) {
    int state = kFree;
    if (g_slots[i].State.compare_exchange_strong(state, kReserved)) {
      g_slots[i].Owner = ::getpid();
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
  // A lease belongs to the open file, which fd shares with its duplicates:
  // one that already has a lease (a second map of the same open) is read.
  if (::fcntl(fd, F_GETLEASE) != F_UNLCK || !IsLocalFileSystem(fd)) return nullptr;
  const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return nullptr;
  const int index = ReserveSlot(own);
  if (index < 0) {
    ::close(own);
    return nullptr;
  }
  TSlot &slot = g_slots[index];
  void *data = MAP_FAILED;
  void *spare = MAP_FAILED;
  std::size_t length = 0;
  const auto giveUp = [&]() -> std::shared_ptr<TNbFileMap> {
    if (data != MAP_FAILED) ::munmap(data, length);
    if (spare != MAP_FAILED) ::munmap(spare, length);
    ReleaseLease(own);
    FreeSlot(index);
    return nullptr;
  };
  // The lease comes first: from then on nobody changes the file unnoticed, so
  // the size and the bytes mapped below are those the reader will see.
  if (::fcntl(own, F_SETSIG, LeaseSignal()) != 0 || ::fcntl(own, F_SETOWN, ::getpid()) != 0 ||
      ::fcntl(own, F_SETLEASE, F_RDLCK) != 0)
    return giveUp();
  struct stat st {};
  if (::fstat(own, &st) != 0 || st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) > maxSize)
    return giveUp();
  const auto size = static_cast<std::size_t>(st.st_size);
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  length = (size + page - 1) / page * page;
  // Address space only: its pages are not touched unless a copy is made.
  spare = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (spare == MAP_FAILED) return giveUp();
  data = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, own, 0);
  if (data == MAP_FAILED) return giveUp();
  slot.Data = static_cast<char *>(data);
  slot.Spare = static_cast<char *>(spare);
  slot.Length = length;
  slot.Size = size;
  int state = kReserved;
  if (!slot.State.compare_exchange_strong(state, kActive)) return giveUp(); // broken meanwhile
  return std::shared_ptr<TNbFileMap>(new TNbFileMap(index, static_cast<char *>(data), size));
}

TNbFileMap::~TNbFileMap() {
  TSlot &slot = g_slots[slot_];
  // In a child forked from the lease's holder the lease is the parent's: it
  // is neither released nor waited for here.
  const bool owner = slot.Owner == ::getpid();
  int state = kActive;
  if (!slot.State.compare_exchange_strong(state, kClosing) && owner) {
    // A handler on another thread may be copying right now.
    while (slot.State.load(std::memory_order_acquire) == kCopying)
      sched_yield();
  }
  if (owner) ReleaseLease(slot.Fd.load());
  ::munmap(slot.Data, slot.Length);
  if (slot.Spare) ::munmap(slot.Spare, slot.Length);
  slot.Spare = nullptr;
  FreeSlot(slot_);
}

bool TNbFileMap::Copied() const {
  return g_slots[slot_].State.load(std::memory_order_acquire) == kCopied;
}
