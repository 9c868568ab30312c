// The two fixed 256-colour palettes the decoders share for the life of the
// module (the shared palette, resource 170, and the gray palette, resource
// 183, both "PAL" resources), and the display's colour count.
#pragma once

#include <afxwin.h>

enum : UINT { kSharedPaletteResource = 170, kGreyPaletteResource = 183 };

CPalette* VmGetSharedPalette();
CPalette* VmGetGreyPalette();
const RGBQUAD* VmGetSharedPaletteTable();
int VmGetSharedPaletteCount();
const RGBQUAD* VmGetGreyPaletteTable();
int VmGetGreyPaletteCount();

// NUMCOLORS of the screen, asked once: -1 on displays of more than 256 colours.
int VmGetDisplayColorCount();

// Loads one palette from its resource, unless it already holds a GDI palette.
void VmLoadPaletteResource(UINT id, CPalette& palette, RGBQUAD* table, int& count);
