#include "foundation/VmTempFile.h"

#include <cstring>

#include "foundation/VmPtrList.h"

namespace {

// The names registered for deletion, owned as heap copies. Destroyed with the
// module's static objects, deleting every file.
class VmFilesToDelete : public VmPtrList {
 public:
  ~VmFilesToDelete() override {
    while (!IsEmpty()) {
      char* name = static_cast<char*>(RemoveHead());
      DeleteFileA(name);
      delete[] name;
    }
  }
};

VmFilesToDelete g_filesToDelete;

}  // namespace

BOOL VmMakeTempFileName(LPSTR name, LPCSTR folder, LPCSTR prefix, LPCSTR extension) {
  name[0] = 0;
  char tempFolder[MAX_PATH];
  if (!folder) {
    DWORD n = GetTempPathA(MAX_PATH, tempFolder);
    if (n == 0 || n >= MAX_PATH) return FALSE;
    folder = tempFolder;
  }
  char tmpName[MAX_PATH];
  if (GetTempFileNameA(folder, prefix ? prefix : "Vm", 0, tmpName) == 0) return FALSE;
  if (!extension) {
    strcpy(name, tmpName);
    return TRUE;
  }
  // The name with the extension is made as the ".tmp" name cut at its last
  // dot. It is created exclusively before the ".tmp" file goes, so the name
  // handed out is always a file of our own, never one another process made
  // in the shared folder in the meantime.
  char extName[MAX_PATH];
  strcpy(extName, tmpName);
  char* dot = strrchr(extName, '.');
  if (dot) *dot = 0;
  size_t need = strlen(extName) + (extension[0] == '.' ? 0 : 1) + strlen(extension);
  if (need < MAX_PATH) {
    if (extension[0] != '.') strcat(extName, ".");
    strcat(extName, extension);
    HANDLE file = CreateFileA(extName, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      DeleteFileA(tmpName);
      strcpy(name, extName);
      return TRUE;
    }
  }
  strcpy(name, tmpName);
  return TRUE;
}

void VmDeleteFileAtExit(LPCSTR name) {
  size_t n = strlen(name) + 1;
  char* copy = new char[n];
  memcpy(copy, name, n);
  g_filesToDelete.AddTail(copy);
}

void VmDeleteFileNow(LPCSTR name) {
  DeleteFileA(name);
  POSITION pos = g_filesToDelete.GetHeadPosition();
  while (pos) {
    POSITION at = pos;
    char* listed = static_cast<char*>(g_filesToDelete.GetNext(pos));
    if (strcmp(listed, name) == 0) {
      g_filesToDelete.RemoveAt(at);
      delete[] listed;
      return;
    }
  }
}

BOOL VmFileExists(LPCSTR path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }
