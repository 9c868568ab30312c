/*
 * Loads two palettes from the module's resources on first use and keeps each as a GDI palette with
 * a matching colour table and count. The table and count getters go through the palette getter
 * while the count is 0, so a failed load leaves an empty palette and is tried again at the next
 * call. The screen's colour count is cached separately.
 */
#include "media/VmPalettes.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kEntries = 256;
constexpr size_t kLogPaletteOffset = 20;  // after "RIFF", size, "PAL ", "data", chunk size
constexpr WORD kPaletteVersion = 0x300;

struct SharedPalette {
  CPalette palette;
  RGBQUAD table[kEntries] = {};
  int count = 0;
};

SharedPalette& Shared() {
  static SharedPalette p;
  return p;
}
SharedPalette& Grey() {
  static SharedPalette p;
  return p;
}

int g_displayColors = 0;

}  // namespace

// Every failure returns with table and count untouched. The table must have room for 256 entries.
void VmLoadPaletteResource(UINT id, CPalette& palette, RGBQUAD* table, int& count) {
  if (palette.GetSafeHandle()) return;
  HINSTANCE module = AfxGetResourceHandle();
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "PAL");
  if (!found) return;
  HGLOBAL loaded = LoadResource(module, found);
  const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  DWORD size = SizeofResource(module, found);
  if (!data || size < kLogPaletteOffset + 4) {
    if (loaded) FreeResource(loaded);
    return;
  }
  WORD version = static_cast<WORD>(data[20] | (data[21] << 8));
  WORD entries = static_cast<WORD>(data[22] | (data[23] << 8));
  // Only the entries the resource really holds count.
  size_t stored = (size - kLogPaletteOffset - 4) / sizeof(PALETTEENTRY);
  // A resource of 1044 bytes stores (1044 - 24) / 4 = 255 entries, so an announced 256 is cut to
  // 255.
  int n = static_cast<int>(std::min<size_t>(entries, stored));
  if (version != kPaletteVersion || n == 0) {
    FreeResource(loaded);
    return;
  }
  // A copy with the counted entries, so CreatePalette never reads past the data.
  BYTE block[sizeof(LOGPALETTE) + kEntries * sizeof(PALETTEENTRY)] = {};
  LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(block);
  int kept = std::min(n, kEntries);
  lp->palVersion = kPaletteVersion;
  lp->palNumEntries = static_cast<WORD>(kept);
  std::memcpy(lp->palPalEntry, data + kLogPaletteOffset + 4, kept * sizeof(PALETTEENTRY));
  if (palette.CreatePalette(lp)) {
    for (int i = 0; i < kept; i++) {
      const PALETTEENTRY& e = lp->palPalEntry[i];
      // PALETTEENTRY starts with red and RGBQUAD with blue, so the fields are matched by name
      // instead of copied as a block.
      table[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    }
    // Set only once the GDI palette exists and the table is filled, so a nonzero count vouches for
    // both.
    count = kept;
  }
  FreeResource(loaded);
}

CPalette* VmGetSharedPalette() {
  SharedPalette& p = Shared();
  VmLoadPaletteResource(kSharedPaletteResource, p.palette, p.table, p.count);
  return &p.palette;
}

CPalette* VmGetGreyPalette() {
  SharedPalette& p = Grey();
  VmLoadPaletteResource(kGreyPaletteResource, p.palette, p.table, p.count);
  return &p.palette;
}

const RGBQUAD* VmGetSharedPaletteTable() {
  if (Shared().count == 0) VmGetSharedPalette();
  return Shared().table;
}
int VmGetSharedPaletteCount() {
  if (Shared().count == 0) VmGetSharedPalette();
  return Shared().count;
}
const RGBQUAD* VmGetGreyPaletteTable() {
  if (Grey().count == 0) VmGetGreyPalette();
  return Grey().table;
}
int VmGetGreyPaletteCount() {
  if (Grey().count == 0) VmGetGreyPalette();
  return Grey().count;
}

int VmGetDisplayColorCount() {
  // 0 means not asked yet; -1 is kept like any other answer.
  if (g_displayColors == 0) {
    HWND desktop = GetDesktopWindow();
    HDC screen = GetDC(desktop);
    g_displayColors = GetDeviceCaps(screen, NUMCOLORS);
    ReleaseDC(desktop, screen);
  }
  return g_displayColors;
}
