// The registry: keys and typed values in one per-user store file.
//
// Store format, one record a line, every name and path percent-escaped
// (bytes outside '!'..'~' and '%' itself as %XX):
//   palix-registry 1
//   key <path>                        e.g. HKEY_CURRENT_USER\Software\Velmire
//   value <name> <type> <hex bytes>   belongs to the key above it ('-' for no bytes)
//   end <checksum>                    FNV-1a 64 of every byte before this line, in hex
// A file that breaks any of these rules, or whose last line is not a
// matching end line, is damaged.
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kernel_object.h"
#include "kernel_path.h"
#include "registry_file.h"

namespace palix::registry {
namespace {

constexpr const char* kMagic = "palix-registry 1";
constexpr DWORD kMaxValueSize = 1u << 20;

std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = char(tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

struct Key {
  std::string path;                     // as first written
  std::map<std::string, Value> values;  // by lower-case name
};

// The whole store: keys by lower-case path.
using Keys = std::map<std::string, Key>;

uint64_t Checksum(const char* data, size_t size) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < size; ++i) {
    h ^= static_cast<unsigned char>(data[i]);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string Escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c > ' ' && c < 0x7F && c != '%') {
      out += char(c);
    } else {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out.empty() ? "%" : out;  // a lone '%' stands for the empty name
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(const std::string& s, std::string& out) {
  out.clear();
  if (s == "%") return true;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    int hi = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
    int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
    if (hi < 0 || lo < 0) return false;
    out += char(hi * 16 + lo);
    i += 2;
  }
  return true;
}

std::string Serialise(const Keys& keys) {
  std::string out = std::string(kMagic) + "\n";
  for (const auto& [lower, key] : keys) {
    out += "key " + Escape(key.path) + "\n";
    for (const auto& [lowerName, value] : key.values) {
      out += "value " + Escape(value.name) + " " + std::to_string(value.type) + " ";
      if (value.data.empty()) out += "-";
      for (unsigned char c : value.data) {
        char hex[3];
        snprintf(hex, sizeof hex, "%02x", c);
        out += hex;
      }
      out += "\n";
    }
  }
  char end[40];
  snprintf(end, sizeof end, "end %016llx\n", static_cast<unsigned long long>(Checksum(out.data(), out.size())));
  return out + end;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    size_t space = line.find(' ', i);
    if (space == std::string::npos) space = line.size();
    words.push_back(line.substr(i, space - i));
    i = space + 1;
  }
  return words;
}

// Parses a whole store; false (with a reason) for a damaged one.
bool Parse(const std::string& text, Keys& keys, std::string& why) {
  keys.clear();
  if (text.empty() || text.back() != '\n') {
    why = "it does not end in a complete line";
    return false;
  }
  size_t lastStart = text.rfind('\n', text.size() - 2);
  lastStart = lastStart == std::string::npos ? 0 : lastStart + 1;
  std::string last = text.substr(lastStart, text.size() - 1 - lastStart);
  char expected[40];
  snprintf(expected, sizeof expected, "end %016llx",
           static_cast<unsigned long long>(Checksum(text.data(), lastStart)));
  if (last != expected) {
    why = "its checksum does not match";
    return false;
  }
  Key* current = nullptr;
  size_t pos = 0;
  int lineNo = 0;
  while (pos < lastStart) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++lineNo;
    std::vector<std::string> w = Words(line);
    auto bad = [&](const char* what) {
      why = "line " + std::to_string(lineNo) + " " + what;
      return false;
    };
    if (lineNo == 1) {
      if (line != kMagic) return bad("is not the store header");
      continue;
    }
    if (w.size() == 2 && w[0] == "key") {
      std::string path;
      if (!Unescape(w[1], path) || path.empty()) return bad("has a bad key path");
      current = &keys[Lower(path)];
      current->path = path;
    } else if (w.size() == 4 && w[0] == "value" && current) {
      Value v;
      if (!Unescape(w[1], v.name)) return bad("has a bad value name");
      char* endp = nullptr;
      unsigned long type = strtoul(w[2].c_str(), &endp, 10);
      if (w[2].empty() || *endp || type > 0xFFFFFFFFul) return bad("has a bad value type");
      v.type = DWORD(type);
      if (w[3] != "-") {
        if (w[3].size() % 2) return bad("has bad value data");
        for (size_t i = 0; i < w[3].size(); i += 2) {
          int hi = HexDigit(w[3][i]), lo = HexDigit(w[3][i + 1]);
          if (hi < 0 || lo < 0) return bad("has bad value data");
          v.data += char(hi * 16 + lo);
        }
      }
      current->values[Lower(v.name)] = std::move(v);
    } else {
      return bad("is not a key or value record");
    }
  }
  return true;
}

std::atomic<void (*)(const char*)> gReportHook{nullptr};

// The store's reports to the user, on stderr unless a hook takes them.
void Report(const std::string& message) {
  if (auto hook = gReportHook.load()) hook(message.c_str());
  else fprintf(stderr, "%s\n", message.c_str());
}

// A name beside path for a damaged store, path.damaged-<local time>, with a
// count added when a store was already kept in the same second.
std::string DamagedName(const std::string& path) {
  char stamp[32];
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = path + ".damaged-" + stamp;
  struct stat st;
  for (int n = 2; lstat(name.c_str(), &st) == 0; ++n) name = path + ".damaged-" + stamp + "-" + std::to_string(n);
  return name;
}

// The store file and what was last read from it; re-read whenever the file
// changed (another process may write it).
class Store {
 public:
  static Store& Instance() {
    static Store* store = new Store;
    return *store;
  }

  std::mutex mutex;

  std::string Path() { return kernel::ConfigRoot() + "/registry"; }

  // Brings keys up to date with the file. Called with mutex held.
  void Refresh() {
    std::string path = Path();
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    Stamp stamp = exists ? Stamp{path, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec}
                         : Stamp{path, 0, -1, 0, 0};
    if (loaded_ && stamp == stamp_) return;
    std::string text;
    bool present = false;
    keys_.clear();
    State before = state_;
    state_ = State::kSound;
    if (!ReadWholeFile(path, text, present)) {
      readError_ = errno;
      state_ = State::kUnreadable;
      // Said once, not at every look while the file stays unreadable.
      if (before != State::kUnreadable)
        Report("palix: cannot read the registry store " + path + " (" + strerror(readError_) +
               "); reading it as empty, and it is not written");
    } else if (present) {
      std::string why;
      if (!Parse(text, keys_, why)) {
        state_ = State::kDamaged;
        Report("palix: the registry store " + path + " is damaged (" + why + "); reading it as empty");
        keys_.clear();
      }
    }
    stamp_ = stamp;
    // A failed read is tried again at the next look: the error may pass.
    loaded_ = state_ != State::kUnreadable;
  }

  Keys& keys() { return keys_; }

  // Applies change to the freshest store under the cross-process lock and
  // writes it back atomically. Called with mutex held.
  template <class Change>
  LSTATUS Modify(Change change) {
    std::string path = Path();
    // While another process keeps the lock, settings are read as they stand
    // and not written; once the wait for it has run out, later writes only
    // try it, so that the viewer does not wait again at every setting.
    FileLock lock(path, lockedOut_ ? 0 : FileLock::kDefaultWaitMs);
    loaded_ = false;  // another process may have written since our last look
    Refresh();
    if (!lock.held()) {
      if (!lockedOut_)
        Report("palix: the registry store " + path + " is locked by another process; settings are read "
               "but not written while it holds the lock");
      lockedOut_ = true;
      return LSTATUS(ERROR_LOCK_VIOLATION);
    }
    lockedOut_ = false;
    Keys before = keys_;
    bool changed = false;
    // A store that could not be read holds settings we do not know: writing
    // would lose them all.
    if (state_ == State::kUnreadable) {
      DWORD err = kernel::ErrnoToError(readError_);
      return LSTATUS(err == ERROR_INVALID_FUNCTION ? ERROR_CANTREAD : err);
    }
    LSTATUS status = change(keys_, changed);
    if (status != ERROR_SUCCESS || !changed) return status;
    // A damaged store is kept beside the new one, for whoever wants to look
    // at what it still holds.
    if (state_ == State::kDamaged) {
      // Through a link, the file it leads to is the damaged one.
      std::string damaged = WriteTarget(path);
      std::string kept = DamagedName(damaged);
      if (rename(damaged.c_str(), kept.c_str()) != 0) {
        int err = errno;
        keys_ = std::move(before);
        Report("palix: cannot keep the damaged registry store " + damaged + " as " + kept + " (" + strerror(err) +
               "); it is not written");
        return LSTATUS(kernel::ErrnoToError(err));
      }
      Report("palix: the damaged registry store " + damaged + " is kept as " + kept);
      state_ = State::kSound;
    }
    DWORD err = WriteFileAtomically(path, Serialise(keys_));
    if (err != ERROR_SUCCESS) {
      keys_ = std::move(before);
      return LSTATUS(err);
    }
    loaded_ = false;
    return ERROR_SUCCESS;
  }

 private:
  struct Stamp {
    std::string path;
    ino_t inode;
    off_t size;
    time_t sec;
    long nsec;
    bool operator==(const Stamp&) const = default;
  };
  enum class State { kSound, kUnreadable, kDamaged };
  Keys keys_;
  State state_ = State::kSound;
  int readError_ = 0;
  Stamp stamp_{};
  bool loaded_ = false;
  bool lockedOut_ = false;  // the last wait for the lock ran out
};

class KeyObject : public kernel::Object {
 public:
  explicit KeyObject(std::string p) : path(std::move(p)) {}
  std::string path;
};

const char* RootName(HKEY key) {
  switch (reinterpret_cast<uintptr_t>(key)) {
    case 0x80000000u: return "HKEY_CLASSES_ROOT";
    case 0x80000001u: return "HKEY_CURRENT_USER";
    case 0x80000002u: return "HKEY_LOCAL_MACHINE";
    case 0x80000003u: return "HKEY_USERS";
    default: return nullptr;
  }
}

// The full path of an open key or a root; false for an unknown handle.
bool PathOf(HKEY key, std::string& path) {
  if (const char* root = RootName(key)) {
    path = root;
    return true;
  }
  auto object = kernel::LookupHandleAs<KeyObject>(reinterpret_cast<HANDLE>(key));
  if (!object) return false;
  path = object->path;
  return true;
}

// Appends a sub-key path, skipping empty components ("a\\\\b\\" is "a\\b").
std::string Join(const std::string& base, const char* sub) {
  std::string out = base;
  std::string part;
  for (const char* p = sub ? sub : "";; ++p) {
    if (*p == '\\' || *p == '/' || *p == 0) {
      if (!part.empty()) out += "\\" + part;
      part.clear();
      if (*p == 0) break;
    } else {
      part += *p;
    }
  }
  return out;
}

LSTATUS OpenResult(const std::string& path, PHKEY result) {
  HANDLE handle = kernel::InsertHandle(std::make_shared<KeyObject>(path));
  if (!handle) return ERROR_NOT_ENOUGH_MEMORY;
  *result = reinterpret_cast<HKEY>(handle);
  return ERROR_SUCCESS;
}

}  // namespace
}  // namespace palix::registry

using namespace palix::registry;

LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  std::string base;
  if (!PathOf(hKey, base)) return ERROR_INVALID_HANDLE;
  std::string path = Join(base, lpSubKey);
  Store& store = Store::Instance();
  std::lock_guard<std::mutex> guard(store.mutex);
  LSTATUS status = store.Modify([&](Keys& keys, bool& changed) {
    // Every key on the way below the root exists too, as in a tree.
    for (size_t sep = path.find('\\'); sep != std::string::npos;) {
      sep = path.find('\\', sep + 1);
      std::string partial = path.substr(0, sep);
      Key& key = keys[Lower(partial)];
      if (key.path.empty()) {
        key.path = partial;
        changed = true;
      }
    }
    return LSTATUS(ERROR_SUCCESS);
  });
  // With the store locked by another process the key is opened as it
  // stands, so that its values can still be read.
  if (status != ERROR_SUCCESS && status != ERROR_LOCK_VIOLATION) return status;
  return OpenResult(path, phkResult);
}

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD /*ulOptions*/, REGSAM /*samDesired*/,
                             PHKEY phkResult) {
  if (!phkResult) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  std::string base;
  if (!PathOf(hKey, base)) return ERROR_INVALID_HANDLE;
  std::string path = Join(base, lpSubKey);
  if (path != base || !RootName(hKey)) {
    Store& store = Store::Instance();
    std::lock_guard<std::mutex> guard(store.mutex);
    store.Refresh();
    if (!store.keys().count(Lower(path))) return ERROR_FILE_NOT_FOUND;
  }
  return OpenResult(path, phkResult);
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD /*lpReserved*/, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData) {
  std::string path;
  if (!PathOf(hKey, path)) return ERROR_INVALID_HANDLE;
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  Store& store = Store::Instance();
  std::lock_guard<std::mutex> guard(store.mutex);
  store.Refresh();
  auto key = store.keys().find(Lower(path));
  if (key == store.keys().end()) return ERROR_FILE_NOT_FOUND;
  auto value = key->second.values.find(Lower(lpValueName ? lpValueName : ""));
  if (value == key->second.values.end()) return ERROR_FILE_NOT_FOUND;
  const std::string& data = value->second.data;
  if (lpType) *lpType = value->second.type;
  if (!lpcbData) return ERROR_SUCCESS;
  DWORD room = *lpcbData;
  *lpcbData = DWORD(data.size());
  if (!lpData) return ERROR_SUCCESS;
  if (room < data.size()) return ERROR_MORE_DATA;
  memcpy(lpData, data.data(), data.size());
  return ERROR_SUCCESS;
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD /*Reserved*/, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
  std::string path;
  if (!PathOf(hKey, path)) return ERROR_INVALID_HANDLE;
  if ((!lpData && cbData) || cbData > kMaxValueSize) return ERROR_INVALID_PARAMETER;
  if (dwType == REG_DWORD && cbData != 4) return ERROR_INVALID_PARAMETER;
  Value value;
  value.name = lpValueName ? lpValueName : "";
  value.type = dwType;
  value.data.assign(reinterpret_cast<const char*>(lpData), cbData);
  Store& store = Store::Instance();
  std::lock_guard<std::mutex> guard(store.mutex);
  return store.Modify([&](Keys& keys, bool& changed) {
    // A key removed by another process since it was opened is made again.
    Key& key = keys[Lower(path)];
    if (key.path.empty()) key.path = path;
    key.values[Lower(value.name)] = value;
    changed = true;
    return LSTATUS(ERROR_SUCCESS);
  });
}

LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
  std::string path;
  if (!PathOf(hKey, path)) return ERROR_INVALID_HANDLE;
  Store& store = Store::Instance();
  std::lock_guard<std::mutex> guard(store.mutex);
  return store.Modify([&](Keys& keys, bool& changed) {
    auto key = keys.find(Lower(path));
    if (key == keys.end() || !key->second.values.erase(Lower(lpValueName ? lpValueName : "")))
      return LSTATUS(ERROR_FILE_NOT_FOUND);
    changed = true;
    return LSTATUS(ERROR_SUCCESS);
  });
}

void PalixSetRegistryReportHook(void (*hook)(const char* message)) { gReportHook = hook; }

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  if (RootName(hKey)) return ERROR_SUCCESS;
  return palix::kernel::RemoveHandle(reinterpret_cast<HANDLE>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
