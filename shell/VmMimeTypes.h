// The MIME types by which delivered files are dispatched and decoded, and
// the type that belongs to a file's extension (for textures the browser
// labels with the world type).
#pragma once

#include <afx.h>

// Codes of VmGetMimeTypeCode.
enum : int {
  kVmMimeUnknown = -1,
  kVmMimeTextPlain = 0,
  kVmMimeTextHtml = 1,
  kVmMimeGif = 2,
  kVmMimeMidi = 3,
  kVmMimeWav = 4,
  kVmMimeJpeg = 5,
  kVmMimeVrml = 6,
  kVmMimeBmp = 7,
};

// The code of a MIME type: white space at both ends is ignored and letter
// case does not matter; -1 for a type not in the table.
int VmGetMimeTypeCode(LPCSTR mimeType);

// The MIME type of a file by the extension after the last "." of its name
// (compared without regard to case); empty when none belongs to it.
void VmGetMimeTypeForFile(LPCSTR fileName, CString& mimeType);
