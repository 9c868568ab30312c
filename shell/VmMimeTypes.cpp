#include "shell/VmMimeTypes.h"

namespace {

const char* const kTypes[] = {"text/plain", "text/html", "image/gif",      "audio/x-midi",
                              "audio/x-wav", "image/jpeg", "x-world/x-vrml", "image/x-bmp"};

struct ExtensionType {
  const char* extension;
  const char* type;
};

// "tmp" is listed so that a browser's cache file says plainly that it has
// no type of its own.
const ExtensionType kExtensions[] = {
    {"tmp", ""},          {"wrl", "x-world/x-vrml"}, {"htm", "text/html"},
    {"jpg", "image/jpeg"}, {"gif", "image/gif"},      {"bmp", "image/x-bmp"},
    {"txt", "text/plain"}, {"wav", "audio/x-wav"},    {"MID", "audio/x-midi"},
};

}  // namespace

int VmGetMimeTypeCode(LPCSTR mimeType) {
  CString type = mimeType ? mimeType : "";
  type.TrimLeft();
  type.TrimRight();
  type.MakeLower();
  for (int i = 0; i < (int)(sizeof kTypes / sizeof kTypes[0]); ++i) {
    if (type == kTypes[i]) return i;
  }
  return kVmMimeUnknown;
}

void VmGetMimeTypeForFile(LPCSTR fileName, CString& mimeType) {
  mimeType.Empty();
  CString name = fileName ? fileName : "";
  // A name with a control character in it is no name a file is stored
  // under as it reads: its extension says nothing of its content.
  for (int i = 0; i < name.GetLength(); ++i) {
    unsigned char c = (unsigned char)name[i];
    if (c < 0x20 || c == 0x7F) return;
  }
  int dot = name.ReverseFind('.');
  if (dot < 0) return;
  CString extension = name.Mid(dot + 1);
  for (const ExtensionType& e : kExtensions) {
    if (extension.CompareNoCase(e.extension) == 0) {
      mimeType = e.type;
      return;
    }
  }
}
