// LZ expansion: SZDD files expanded into memory, other files passed through.
//
// Format notes (SZDD, the Windows LZ compression tool's format):
// - a 14-byte header: the magic "SZDD" 88 F0 27 33, the method 'A', the
//   character the compressed file name lost, and the expanded size (32 bits,
//   little-endian);
// - then LZSS data over a 4096-byte ring window that starts filled with
//   spaces, written from position 4096 - 16. A flag byte announces the next
//   eight items, least significant bit first: 1 is a literal byte, 0 a
//   two-byte match whose window position is the first byte plus the high
//   nibble of the second times 256, and whose length is the low nibble of the
//   second plus 3. Every byte produced also enters the window.
#include <cstring>
#include <mutex>
#include <vector>

#include <windows.h>

namespace {

constexpr BYTE kMagic[8] = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr size_t kHeaderSize = 14;
constexpr BYTE kMethodA = 'A';
constexpr size_t kWindowSize = 4096;
constexpr size_t kWindowStart = kWindowSize - 16;
constexpr size_t kMinMatch = 3;
// What one file may expand to in memory.
constexpr size_t kMaxExpanded = size_t(256) << 20;

// The state of one expansion: buffered input from the file, the window and
// the output. Input comes only through Next(), output goes only through Put().
class Expander {
 public:
  explicit Expander(HANDLE file) : file_(file) {}

  // Reads the next input byte; false at the end of the input or on a read error.
  bool Next(BYTE& b) {
    if (pos_ == len_) {
      DWORD got = 0;
      if (!ReadFile(file_, buf_, sizeof buf_, &got, nullptr)) {
        failed_ = true;
        return false;
      }
      pos_ = 0;
      len_ = got;
      if (len_ == 0) return false;
    }
    b = buf_[pos_++];
    return true;
  }

  // Emits one byte; false once the expanded size is reached.
  bool Put(BYTE b) {
    if (out_.size() >= limit_) return false;
    out_.push_back(b);
    window_[wpos_] = b;
    wpos_ = (wpos_ + 1) % kWindowSize;
    return true;
  }

  // Expands after the header; a truncated input ends the output early.
  INT Run(size_t expandedSize) {
    limit_ = expandedSize < kMaxExpanded ? expandedSize : kMaxExpanded;
    if (expandedSize > kMaxExpanded) return LZERROR_GLOBALLOC;
    for (size_t i = 0; i < kWindowSize; ++i) window_[i] = ' ';
    wpos_ = kWindowStart;
    BYTE flags;
    while (out_.size() < limit_ && Next(flags)) {
      for (int bit = 0; bit < 8 && out_.size() < limit_; ++bit) {
        BYTE lo, hi;
        if (flags & (1 << bit)) {
          if (!Next(lo)) return Done();
          Put(lo);
        } else {
          if (!Next(lo) || !Next(hi)) return Done();
          size_t from = lo | (size_t(hi & 0xF0) << 4);
          size_t length = (hi & 0x0F) + kMinMatch;
          for (size_t k = 0; k < length; ++k)
            if (!Put(window_[(from + k) % kWindowSize])) break;
        }
      }
    }
    return Done();
  }

  std::vector<BYTE>& Output() { return out_; }

 private:
  INT Done() const { return failed_ ? LZERROR_READ : 0; }

  HANDLE file_;
  BYTE buf_[8192];
  DWORD pos_ = 0, len_ = 0;
  bool failed_ = false;
  BYTE window_[kWindowSize];
  size_t wpos_ = 0;
  std::vector<BYTE> out_;
  size_t limit_ = 0;
};

struct LzState {
  bool inUse = false;
  bool compressed = false;
  HANDLE file = nullptr;     // pass-through reads come from here
  std::vector<BYTE> data;    // the expanded content
  size_t position = 0;
};

struct LzTable {
  std::mutex mutex;
  std::vector<LzState> states;
};

LzTable& Table() {
  static LzTable* table = new LzTable;
  return *table;
}

// LZ handles are odd numbers ((index << 2) | 1), so they never equal a kernel
// handle (a multiple of 4).
INT HandleOf(size_t index) { return INT((index << 2) | 1); }

// The state of an LZ handle, or null. Called with the mutex held.
LzState* StateOf(INT handle) {
  if (handle <= 0 || (handle & 3) != 1) return nullptr;
  size_t index = size_t(handle) >> 2;
  LzTable& table = Table();
  if (index >= table.states.size() || !table.states[index].inUse) return nullptr;
  return &table.states[index];
}

HANDLE FileOf(INT hf);

// The expanded content behind an LZ handle, with lock held. For an
// unexpanded file, or a plain file handle given in place of an LZ handle,
// returns null with the lock released and file set to what to read directly.
LzState* Expanded(INT handle, std::unique_lock<std::mutex>& lock, HANDLE& file) {
  LzState* state = StateOf(handle);
  file = state ? state->file : FileOf(handle);
  if (state && state->compressed) return state;
  lock.unlock();
  return nullptr;
}

HANDLE FileOf(INT hf) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(static_cast<UINT>(hf))); }

}  // namespace

INT WINAPI LZInit(INT hfSource) {
  HANDLE file = FileOf(hfSource);
  DWORD start = SetFilePointer(file, 0, nullptr, FILE_CURRENT);
  if (start == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return LZERROR_BADINHANDLE;
  BYTE header[kHeaderSize];
  DWORD got = 0;
  if (!ReadFile(file, header, kHeaderSize, &got, nullptr)) return LZERROR_READ;
  LzState state;
  state.inUse = true;
  state.file = file;
  if (got == kHeaderSize && memcmp(header, kMagic, sizeof kMagic) == 0) {
    if (header[8] != kMethodA) return LZERROR_UNKNOWNALG;
    size_t size = size_t(header[10]) | size_t(header[11]) << 8 | size_t(header[12]) << 16 | size_t(header[13]) << 24;
    Expander expander(file);
    INT result = expander.Run(size);
    if (result < 0) return result;
    state.compressed = true;
    state.data = std::move(expander.Output());
  } else {
    // Not compressed: read it as it stands, from where it stood.
    SetFilePointer(file, LONG(start), nullptr, FILE_BEGIN);
  }
  LzTable& table = Table();
  std::lock_guard<std::mutex> guard(table.mutex);
  for (size_t i = 1; i < table.states.size(); ++i) {
    if (!table.states[i].inUse) {
      table.states[i] = std::move(state);
      return HandleOf(i);
    }
  }
  if (table.states.empty()) table.states.emplace_back();  // index 0 is never a handle
  table.states.push_back(std::move(state));
  return HandleOf(table.states.size() - 1);
}

INT WINAPI LZRead(INT hFile, LPSTR lpBuffer, INT cbRead) {
  if (cbRead < 0 || (!lpBuffer && cbRead > 0)) return LZERROR_BADVALUE;
  std::unique_lock<std::mutex> lock(Table().mutex);
  HANDLE file;
  LzState* state = Expanded(hFile, lock, file);
  if (!state) {
    DWORD got = 0;
    if (!ReadFile(file, lpBuffer, DWORD(cbRead), &got, nullptr))
      return GetLastError() == ERROR_INVALID_HANDLE ? LZERROR_BADINHANDLE : LZERROR_READ;
    return INT(got);
  }
  size_t left = state->data.size() - state->position;
  size_t n = size_t(cbRead) < left ? size_t(cbRead) : left;
  if (n) memcpy(lpBuffer, state->data.data() + state->position, n);
  state->position += n;
  return INT(n);
}

LONG WINAPI LZSeek(INT hFile, LONG lOffset, INT iOrigin) {
  if (iOrigin < 0 || iOrigin > 2) return LZERROR_BADVALUE;
  std::unique_lock<std::mutex> lock(Table().mutex);
  HANDLE file;
  LzState* state = Expanded(hFile, lock, file);
  if (!state) {
    SetLastError(ERROR_SUCCESS);
    DWORD pos = SetFilePointer(file, lOffset, nullptr, DWORD(iOrigin));
    if (pos == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
      return GetLastError() == ERROR_INVALID_HANDLE ? LZERROR_BADINHANDLE : LZERROR_BADVALUE;
    return LONG(pos);
  }
  int64_t base = iOrigin == 0 ? 0 : iOrigin == 1 ? int64_t(state->position) : int64_t(state->data.size());
  int64_t target = base + lOffset;
  if (target < 0 || target > int64_t(state->data.size())) return LZERROR_BADVALUE;
  state->position = size_t(target);
  return LONG(target);
}

void WINAPI LZClose(INT hFile) {
  LzTable& table = Table();
  std::lock_guard<std::mutex> guard(table.mutex);
  if (LzState* state = StateOf(hFile)) *state = LzState();
}
