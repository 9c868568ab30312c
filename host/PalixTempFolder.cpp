#include "PalixTempFolder.h"

#include <windows.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

constexpr char kPrefix[] = "palix-";
constexpr size_t kUniqueLength = 6;  // mkdtemp's XXXXXX
// The module makes plain files only; folders inside are removed to this
// depth, whatever put them there.
constexpr int kMaxDepth = 16;
// The marker's text begins with this word; it is one short line.
constexpr char kMarkerWord[] = "palix";
constexpr size_t kMaxMarker = 512;

std::mutex g_mutex;
std::string g_base;    // the folder palix's own lies in
std::string g_name;    // palix's own, inside g_base; empty while there is none
bool g_ended = false;  // removed for good: the module gets no new one

// Reads a small file (a line of /proc) whole, trailing blanks dropped: 0,
// or why it could not be read (an errno value).
int ReadSmallFile(const std::string& path, std::string& text) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[1024];
  ssize_t n = read(fd, buffer, sizeof buffer);
  int why = n < 0 ? errno : 0;
  close(fd);
  if (n <= 0) return why ? why : ENODATA;
  text.assign(buffer, size_t(n));
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? ENODATA : 0;
}

std::string ThisBoot() {
  std::string boot;
  return ReadSmallFile("/proc/sys/kernel/random/boot_id", boot) == 0 ? boot : std::string();
}

std::string ThisPidNamespace() {
  char link[128];
  ssize_t n = readlink("/proc/self/ns/pid", link, sizeof link - 1);
  return n > 0 ? std::string(link, size_t(n)) : std::string();
}

// What /proc says of a process: its state letter and start time.
enum class ProcessState { kRuns, kGone, kUnknown };
ProcessState ReadProcess(long pid, char& state, unsigned long long& started) {
  std::string stat;
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  if (int why = ReadSmallFile(path, stat))
    return why == ENOENT || why == ESRCH ? ProcessState::kGone : ProcessState::kUnknown;
  // "pid (name) state ppid ...": the name may hold spaces and parentheses,
  // so the fields are counted after its last ')'. The state is field 3,
  // the start time field 22.
  size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return ProcessState::kUnknown;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string field;
  for (int i = 3; i <= 22; ++i) {
    if (!(fields >> field)) return ProcessState::kUnknown;
    if (i == 3) state = field.empty() ? '?' : field[0];
  }
  char* end = nullptr;
  errno = 0;
  started = std::strtoull(field.c_str(), &end, 10);
  if (errno != 0 || !end || *end) return ProcessState::kUnknown;
  return ProcessState::kRuns;
}

// Whether the owner a marker names still runs.
ProcessState OwnerState(const PalixFolderOwner& owner) {
  const std::string boot = ThisBoot();
  if (boot.empty()) return ProcessState::kUnknown;
  // Nothing of an earlier boot runs now.
  if (owner.boot != boot) return ProcessState::kGone;
  // A pid of another pid namespace means nothing here.
  const std::string pidNamespace = ThisPidNamespace();
  if (pidNamespace.empty() || owner.pidNamespace != pidNamespace) return ProcessState::kUnknown;
  char state = '?';
  unsigned long long started = 0;
  ProcessState s = ReadProcess(owner.pid, state, started);
  if (s != ProcessState::kRuns) return s;
  // Another process under the owner's pid, or the owner ended and not yet
  // reaped by its parent.
  if (started != owner.started || state == 'Z' || state == 'X') return ProcessState::kGone;
  return ProcessState::kRuns;
}

bool ParseOwner(const std::string& text, PalixFolderOwner& owner) {
  std::istringstream words(text);
  std::string word;
  if (!(words >> word) || word != kMarkerWord) return false;
  bool boot = false, pidNamespace = false, pid = false, started = false;
  while (words >> word) {
    size_t equals = word.find('=');
    if (equals == std::string::npos) return false;
    std::string key = word.substr(0, equals), value = word.substr(equals + 1);
    char* end = nullptr;
    errno = 0;
    if (key == "boot") {
      owner.boot = value;
      boot = !value.empty();
    } else if (key == "pidns") {
      owner.pidNamespace = value;
      pidNamespace = !value.empty();
    } else if (key == "pid") {
      owner.pid = std::strtol(value.c_str(), &end, 10);
      pid = errno == 0 && end && !*end && owner.pid > 0;
    } else if (key == "started") {
      owner.started = std::strtoull(value.c_str(), &end, 10);
      started = errno == 0 && end && !*end && !value.empty();
    }
  }
  return boot && pidNamespace && pid && started;
}

bool IsPalixFolderName(const char* name) {
  const size_t prefix = sizeof kPrefix - 1;
  if (std::strncmp(name, kPrefix, prefix) != 0 || std::strlen(name) != prefix + kUniqueLength) return false;
  for (const char* c = name + prefix; *c; ++c)
    if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))) return false;
  return true;
}

// Deletes what the folder open as `fd` holds (but its marker, at the top):
// links as links, folders within emptied and removed.
void EmptyFolderAt(int fd, int depth) {
  int listFd = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return;
  DIR* dir = fdopendir(listFd);
  if (!dir) {
    close(listFd);
    return;
  }
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (depth == 0 && std::strcmp(name, kPalixFolderOwnerFile) == 0) continue;
    names.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    if (unlinkat(fd, name.c_str(), 0) == 0 || errno != EISDIR || depth >= kMaxDepth) continue;
    int inner = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0) continue;
    EmptyFolderAt(inner, depth + 1);
    close(inner);
    unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
}

// Removes the folder `name` in the folder open as `parent`, open itself as
// `fd`: what it holds, its marker last (a folder left half removed still
// names its owner), then the folder. A file made meanwhile keeps it from
// going: it is emptied once more.
bool RemoveFolderAt(int parent, const char* name, int fd) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    EmptyFolderAt(fd, 0);
    unlinkat(fd, kPalixFolderOwnerFile, 0);
    if (unlinkat(parent, name, AT_REMOVEDIR) == 0) return true;
    if (errno != ENOTEMPTY && errno != EEXIST) return false;
  }
  return false;
}

// The folder `name` in `base` when it is a palix's own whose owner no
// longer runs: its descriptor, else -1.
int OpenLeftFolder(int base, const char* name) {
  struct stat link;
  if (fstatat(base, name, &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(link.st_mode)) return -1;
  if (link.st_uid != geteuid() || (link.st_mode & 077) != 0) return -1;
  int fd = openat(base, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened;
  if (fstat(fd, &opened) != 0 || opened.st_dev != link.st_dev || opened.st_ino != link.st_ino) {
    close(fd);
    return -1;
  }
  // The marker: a link of this user's, read and never followed.
  std::string text;
  struct stat marker;
  if (fstatat(fd, kPalixFolderOwnerFile, &marker, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(marker.st_mode) &&
      marker.st_uid == geteuid()) {
    char target[kMaxMarker];
    ssize_t n = readlinkat(fd, kPalixFolderOwnerFile, target, sizeof target);
    if (n > 0 && size_t(n) < sizeof target) text.assign(target, size_t(n));
  }
  PalixFolderOwner owner;
  if (text.empty() || !ParseOwner(text, owner) || OwnerState(owner) != ProcessState::kGone) {
    close(fd);
    return -1;
  }
  return fd;
}

// Makes palix's own folder in `base` and writes its marker in it, both
// before the folder is published. Called with the mutex held, so the
// thread that takes the ending signals finds either no folder or one that
// is published.
void MakeFolder(const std::string& base) {
  std::string path = base + "/" + kPrefix + std::string(kUniqueLength, 'X');
  if (!mkdtemp(path.data())) return;  // made with mode 0700
  // The marker is made in one step: a folder has a whole one or none.
  PalixFolderOwner owner;
  const bool marked = PalixProcessAsOwner(getpid(), owner) &&
                      symlink(PalixFolderOwnerText(owner).c_str(), (path + "/" + kPalixFolderOwnerFile).c_str()) == 0;
  (void)marked;  // without one the folder is still palix's, only never taken for a left one
  g_base = base;
  g_name = path.substr(base.size() + 1);
}

// The module's temporary folder, asked for through GetTempPathA: palix's
// own, made on the first request. Where it cannot be made, the system's
// folder serves, as it would without palix's.
BOOL ProvideFolder(LPCSTR systemFolder, LPSTR folder) {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (g_ended) return FALSE;
  if (g_name.empty()) MakeFolder(systemFolder);
  std::string path = g_name.empty() ? std::string(systemFolder) : g_base + "/" + g_name;
  if (path.size() >= MAX_PATH) return FALSE;
  std::memcpy(folder, path.c_str(), path.size() + 1);
  return TRUE;
}

}  // namespace

bool PalixProcessAsOwner(pid_t pid, PalixFolderOwner& owner) {
  owner.boot = ThisBoot();
  owner.pidNamespace = ThisPidNamespace();
  owner.pid = pid;
  char state = '?';
  // The pid is this namespace's only when /proc/self is this process.
  std::string self;
  if (owner.boot.empty() || owner.pidNamespace.empty() || ReadSmallFile("/proc/self/stat", self) != 0 ||
      std::strtol(self.c_str(), nullptr, 10) != long(getpid()))
    return false;
  return ReadProcess(pid, state, owner.started) == ProcessState::kRuns;
}

std::string PalixFolderOwnerText(const PalixFolderOwner& owner) {
  return std::string(kMarkerWord) + " boot=" + owner.boot + " pidns=" + owner.pidNamespace +
         " pid=" + std::to_string(owner.pid) + " started=" + std::to_string(owner.started);
}

size_t RemoveLeftPalixFolders(const std::string& base) {
  int baseFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (baseFd < 0) return 0;
  std::vector<std::string> names;
  int listFd = openat(baseFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr) {
    while (dirent* entry = readdir(dir))
      if (IsPalixFolderName(entry->d_name)) names.push_back(entry->d_name);
    closedir(dir);
  } else if (listFd >= 0) {
    close(listFd);
  }
  size_t removed = 0;
  for (const std::string& name : names) {
    int fd = OpenLeftFolder(baseFd, name.c_str());
    if (fd < 0) continue;
    removed += RemoveFolderAt(baseFd, name.c_str(), fd);
    close(fd);
  }
  close(baseFd);
  return removed;
}

void UsePalixTempFolder() {
  char folder[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, folder);
  if (n > 0 && n < MAX_PATH) {
    std::string base(folder, n);
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    RemoveLeftPalixFolders(base);
  }
  PalixSetTempFolderProvider(ProvideFolder);
}

void RemovePalixTempFolder() {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_ended = true;
  if (g_name.empty()) return;
  int baseFd = open(g_base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (baseFd >= 0) {
    int fd = openat(baseFd, g_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      RemoveFolderAt(baseFd, g_name.c_str(), fd);
      close(fd);
    }
    close(baseFd);
  }
  g_name.clear();
}
