#include "shell/VmUnpack.h"

#include <windows.h>

#include "foundation/VmTempFile.h"
#include "media/VmUnzip.h"

namespace {

// Extraction options: a gzip file; every member of a zip archive, paths
// dropped, overwriting, into the one output file.
constexpr DWORD kGzipOptions = 0x80000;
constexpr DWORD kZipOptions = 0xE260;

}  // namespace

VmUnpackResult VmUnpackWorld(LPCSTR fileName, CString& worldFile, uint64_t limit, uint64_t* unpacked,
                             CString* why) {
  if (unpacked) *unpacked = 0;
  if (why) why->Empty();
  const int kind = VmUnzip::SniffArchiveType(fileName);
  if (kind != VmUnzip::kGzipFile && kind != VmUnzip::kZipArchive) return kVmPlainFile;
  char temp[MAX_PATH];
  if (!VmMakeTempFileName(temp, NULL, NULL, ".wrl")) {
    if (why) *why = "its unpacked copy cannot be created in the temporary folder";
    return kVmUnpackFailed;
  }
  // The file exists from here on: it goes at unload at the latest.
  VmDeleteFileAtExit(temp);
  VmUnzip unzip;
  unzip.SetTotalLimit(limit);
  if (limit < VmUnzip::kDefaultOutputLimit) unzip.SetOutputLimit(limit);
  const BOOL extracted = unzip.Extract(fileName, kind == VmUnzip::kGzipFile ? kGzipOptions : kZipOptions, NULL, temp);
  if (unpacked) *unpacked = unzip.TotalOutput();
  if (why) *why = (extracted ? unzip.NoteText() : unzip.FaultText()).c_str();
  if (!extracted) {
    VmDeleteFileNow(temp);
    return unzip.TotalLimitReached() ? kVmUnpackTooLarge : kVmUnpackFailed;
  }
  worldFile = temp;
  return kVmUnpacked;
}

uint64_t VmFileBytes(LPCSTR fileName) {
  HANDLE file = ::CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD high = 0;
  const DWORD low = ::GetFileSize(file, &high);
  ::CloseHandle(file);
  return low == INVALID_FILE_SIZE ? 0 : (uint64_t(high) << 32) | low;
}
