#include "PalixTempFolder.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_mutex;
std::string g_folder;  // empty while there is none

// Unlinks every entry of the folder (the module makes plain files only).
void EmptyFolder(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    unlink((folder + "/" + entry->d_name).c_str());
  }
  closedir(dir);
}

}  // namespace

bool MakePalixTempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/palix-XXXXXX";
  if (!mkdtemp(pattern.data())) return false;  // made with mode 0700
  std::lock_guard<std::mutex> guard(g_mutex);
  g_folder = pattern;
  setenv("TMPDIR", g_folder.c_str(), 1);
  return true;
}

void RemovePalixTempFolder() {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (g_folder.empty()) return;
  // A file the module makes while the folder is emptied keeps rmdir from
  // succeeding: the folder is emptied once more.
  for (int attempt = 0; attempt < 3; ++attempt) {
    EmptyFolder(g_folder);
    if (rmdir(g_folder.c_str()) == 0) break;
  }
  g_folder.clear();
}
