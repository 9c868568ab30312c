/*
 * Keeps the table that turns handles into shared objects, the process-wide lock and condition that
 * waits sleep on, and the per-thread last error. Inserting fills a slot and packs its index and
 * generation into the handle; lookup and removal unpack the handle and compare generations under
 * the table mutex. That mutex and the dispatch mutex are separate, and no function here holds
 * both.
 */
#include "kernel_object.h"

#include <cerrno>
#include <vector>

namespace palix::kernel {
namespace {

constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kGenerationMask = 0x7F;
// Serves both as the highest slot index and as the mask that cuts the slot out of a handle.
constexpr uint32_t kMaxSlots = (1u << kSlotBits) - 1;

struct Slot {
  std::shared_ptr<Object> object;
  uint32_t generation = 0;
};

struct HandleTable {
  std::mutex mutex;
  std::vector<Slot> slots{1};  // slot 0 is never used, so no handle is 0
  std::vector<uint32_t> free;
};

// Never destroyed: detached threads may still close handles while the
// process runs its exit handlers.
HandleTable& Table() {
  static HandleTable* table = new HandleTable;
  return *table;
}

bool Decode(HANDLE handle, uint32_t& slot, uint32_t& generation) {
  uintptr_t value = reinterpret_cast<uintptr_t>(handle);
  // Handles are multiples of four. For example, 0xC00014 shifts down to 0x300005, which is slot 5
  // of generation 3.
  if (value == 0 || (value & 3) != 0 || value >= (uintptr_t(1) << 31)) return false;
  value >>= 2;
  slot = value & kMaxSlots;
  generation = (value >> kSlotBits) & kGenerationMask;
  return slot != 0;
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<Object> object) {
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.mutex);
  uint32_t slot;
  if (!table.free.empty()) {
    slot = table.free.back();
    table.free.pop_back();
  } else {
    // The size is the next index, so growth stops once index 0xFFFFF is used; a larger one would
    // spill into the generation bits.
    if (table.slots.size() > kMaxSlots) {
      SetLastError(ERROR_TOO_MANY_OPEN_FILES);
      return nullptr;
    }
    slot = static_cast<uint32_t>(table.slots.size());
    table.slots.emplace_back();
  }
  Slot& entry = table.slots[slot];
  entry.object = std::move(object);
  uintptr_t value = ((uintptr_t(entry.generation) << kSlotBits) | slot) << 2;
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<Object> LookupHandle(HANDLE handle) {
  uint32_t slot, generation;
  if (!Decode(handle, slot, generation)) return nullptr;
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.mutex);
  if (slot >= table.slots.size()) return nullptr;
  const Slot& entry = table.slots[slot];
  if (entry.generation != generation) return nullptr;
  return entry.object;
}

bool RemoveHandle(HANDLE handle) {
  uint32_t slot, generation;
  if (!Decode(handle, slot, generation)) return false;
  // Declared before the guard, so it is destroyed after it: an object's destructor may then use
  // the table without deadlocking.
  std::shared_ptr<Object> dropped;  // released after the table lock
  HandleTable& table = Table();
  std::lock_guard<std::mutex> guard(table.mutex);
  if (slot >= table.slots.size()) return false;
  Slot& entry = table.slots[slot];
  // A free slot already carries its next generation, so the object is checked too; otherwise a
  // slot could enter the free list twice.
  if (entry.generation != generation || !entry.object) return false;
  dropped = std::move(entry.object);
  entry.generation = (entry.generation + 1) & kGenerationMask;
  table.free.push_back(slot);
  return true;
}

std::mutex& DispatchMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

std::condition_variable& DispatchCondition() {
  static std::condition_variable* cond = new std::condition_variable;
  return *cond;
}

// Call this without the dispatch mutex held, since it is not recursive.
void WakeWaiters() {
  // Taking the lock orders the wake after any waiter's last look at its state.
  { std::lock_guard<std::mutex> guard(DispatchMutex()); }
  // One condition serves waits on different objects, so waking a single thread could pick one that
  // still cannot proceed.
  DispatchCondition().notify_all();
}

DWORD ErrnoToError(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EPIPE: return ERROR_BROKEN_PIPE;
    default: return ERROR_INVALID_FUNCTION;
  }
}

BOOL FailWithErrno(int err) {
  SetLastError(ErrnoToError(err));
  return FALSE;
}

}  // namespace palix::kernel

namespace {
thread_local DWORD t_lastError = 0;
}

DWORD WINAPI GetLastError(void) { return t_lastError; }
void WINAPI SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }
