// Drawing: device contexts, pens, brushes, bitmaps, DIBs, palettes, regions,
// fonts and text: the GDI part of the Windows interface.
//
// Every surface is 32 bits per pixel; palettes are recorded and used where
// colours are read back into palette formats. Text goes through FreeType.
#pragma once

#include "win/types.h"

// ---- Object types, stock objects -------------------------------------------
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

// ---- Pens and brushes -------------------------------------------------------------
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *LPLOGPEN;

typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *LPLOGBRUSH;

// ---- Drawing modes -------------------------------------------------------------------
#define TRANSPARENT 1
#define OPAQUE 2

#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// Ternary raster operations
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define SRCERASE 0x00440328
#define NOTSRCCOPY 0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGECOPY 0x00C000CA
#define MERGEPAINT 0x00BB0226
#define PATCOPY 0x00F00021
#define PATPAINT 0x00FB0A09
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062

#define CLR_INVALID 0xFFFFFFFF

// ---- Regions and clipping --------------------------------------------------------------
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// ---- Device capabilities -------------------------------------------------------------------
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108

#define DT_RASDISPLAY 1
#define RC_BITBLT 0x0001
#define RC_PALETTE 0x0100
#define RC_DI_BITMAP 0x0080
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

// ---- Bitmaps and DIBs ------------------------------------------------------------------------
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagRGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagRGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
} RGBTRIPLE;

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

typedef struct tagBITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
} BITMAPCOREHEADER, *PBITMAPCOREHEADER, *LPBITMAPCOREHEADER;

#pragma pack(push, 2)
typedef struct tagBITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)

// ---- Palettes ----------------------------------------------------------------------------------
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))

typedef struct tagPALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *LPLOGPALETTE;

// ---- Fonts and text --------------------------------------------------------------------------------
#define LF_FACESIZE 32

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define CLIP_STROKE_PRECIS 2
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04

typedef struct tagLOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA, LOGFONT, *LPLOGFONT;

typedef struct tagTEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, *LPTEXTMETRICA, TEXTMETRIC, *LPTEXTMETRIC;

// Text alignment
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

// ExtTextOut options
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// DrawText formats
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_END_ELLIPSIS 0x00008000

// ---- Device contexts ---------------------------------------------------------------------------------
WIN32_API HDC CreateCompatibleDC(HDC dc);
WIN32_API BOOL DeleteDC(HDC dc);
WIN32_API int SaveDC(HDC dc);
WIN32_API BOOL RestoreDC(HDC dc, int saved);
WIN32_API int GetDeviceCaps(HDC dc, int index);
WIN32_API BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old);
WIN32_API BOOL GetViewportOrgEx(HDC dc, LPPOINT origin);
WIN32_API BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT old);
WIN32_API BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT old);

// ---- Objects -------------------------------------------------------------------------------------------
WIN32_API HGDIOBJ GetStockObject(int index);
WIN32_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
WIN32_API BOOL DeleteObject(HGDIOBJ object);
WIN32_API int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
WIN32_API DWORD GetObjectType(HGDIOBJ object);
WIN32_API HGDIOBJ GetCurrentObject(HDC dc, UINT type);
#define GetObject GetObjectA

WIN32_API HPEN CreatePen(int style, int width, COLORREF color);
WIN32_API HPEN CreatePenIndirect(const LOGPEN* pen);
WIN32_API HBRUSH CreateSolidBrush(COLORREF color);
WIN32_API HBRUSH CreateHatchBrush(int hatch, COLORREF color);
WIN32_API HBRUSH CreatePatternBrush(HBITMAP bitmap);
WIN32_API HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// ---- Attributes -------------------------------------------------------------------------------------------
WIN32_API COLORREF SetTextColor(HDC dc, COLORREF color);
WIN32_API COLORREF GetTextColor(HDC dc);
WIN32_API COLORREF SetBkColor(HDC dc, COLORREF color);
WIN32_API COLORREF GetBkColor(HDC dc);
WIN32_API int SetBkMode(HDC dc, int mode);
WIN32_API int GetBkMode(HDC dc);
WIN32_API UINT SetTextAlign(HDC dc, UINT align);
WIN32_API UINT GetTextAlign(HDC dc);
WIN32_API int SetROP2(HDC dc, int mode);
WIN32_API int GetROP2(HDC dc);
WIN32_API int SetStretchBltMode(HDC dc, int mode);
WIN32_API int GetStretchBltMode(HDC dc);

// ---- Drawing -------------------------------------------------------------------------------------------------
WIN32_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
WIN32_API int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
WIN32_API BOOL InvertRect(HDC dc, const RECT* rect);
WIN32_API BOOL DrawFocusRect(HDC dc, const RECT* rect);
WIN32_API BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
WIN32_API BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old);
WIN32_API BOOL LineTo(HDC dc, int x, int y);
WIN32_API BOOL GetCurrentPositionEx(HDC dc, LPPOINT point);
WIN32_API BOOL Polyline(HDC dc, const POINT* points, int count);
WIN32_API BOOL Polygon(HDC dc, const POINT* points, int count);
WIN32_API BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
WIN32_API BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
WIN32_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
WIN32_API COLORREF GetPixel(HDC dc, int x, int y);

// ---- Clipping and regions -----------------------------------------------------------------------------------
WIN32_API int GetClipBox(HDC dc, LPRECT rect);
WIN32_API int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
WIN32_API int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
WIN32_API int SelectClipRgn(HDC dc, HRGN region);
WIN32_API BOOL RectVisible(HDC dc, const RECT* rect);
WIN32_API BOOL PtVisible(HDC dc, int x, int y);
WIN32_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
WIN32_API HRGN CreateRectRgnIndirect(const RECT* rect);
WIN32_API int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
WIN32_API BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
WIN32_API int GetRgnBox(HRGN region, LPRECT rect);
WIN32_API BOOL PtInRegion(HRGN region, int x, int y);
WIN32_API int OffsetRgn(HRGN region, int dx, int dy);
WIN32_API BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
WIN32_API BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);

// ---- Bitmaps and blits -------------------------------------------------------------------------------------------
WIN32_API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
WIN32_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
WIN32_API HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                 const BITMAPINFO* info, UINT usage);
#define CBM_INIT 0x04L
WIN32_API BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
WIN32_API BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                          int srcHeight, DWORD rop);
// DIB transfers. For a bottom-up DIB (positive biHeight) the source
// rectangle's srcY counts rows from the DIB's bottom edge, and scan line 0 is
// the bottom row; for a top-down DIB both count from the top. SetDIBitsToDevice
// reads only scan lines [startScan, startScan + lines) from `bits`.
WIN32_API int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT startScan,
                                UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
WIN32_API int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                            int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
WIN32_API int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT lines, LPVOID bits, LPBITMAPINFO info,
                        UINT usage);
WIN32_API int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                        UINT usage);

// ---- Palettes ------------------------------------------------------------------------------------------------------
WIN32_API HPALETTE CreatePalette(const LOGPALETTE* palette);
WIN32_API HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
WIN32_API UINT RealizePalette(HDC dc);
WIN32_API UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries);
WIN32_API UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
WIN32_API UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
WIN32_API COLORREF GetNearestColor(HDC dc, COLORREF color);
WIN32_API UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries);

// ---- Fonts and text --------------------------------------------------------------------------------------------------
WIN32_API HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                            DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                            DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
WIN32_API HFONT CreateFontIndirectA(const LOGFONTA* font);
WIN32_API BOOL GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics);
WIN32_API BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);
WIN32_API BOOL GetCharWidthA(HDC dc, UINT first, UINT last, LPINT widths);
WIN32_API int GetTextFaceA(HDC dc, int size, LPSTR face);
WIN32_API BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
WIN32_API BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                           const INT* dx);
WIN32_API int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
#define CreateFont CreateFontA
#define CreateFontIndirect CreateFontIndirectA
#define GetTextMetrics GetTextMetricsA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetCharWidth GetCharWidthA
#define GetTextFace GetTextFaceA
#define TextOut TextOutA
#define ExtTextOut ExtTextOutA
#define DrawText DrawTextA

// ---- Test and host hooks (not part of Windows) ----------------------------------------------------------------------
// Copies a rectangle of a window's client area, as shown, into `out`
// (width x height words 0x00RRGGBB, top row first). Pixels outside the
// window's surface read as 0. Returns FALSE for a bad window or size.
WIN32_API BOOL PalixReadWindowPixels(HWND hwnd, int x, int y, int width, int height, DWORD* out);
// The display depth GetDeviceCaps reports (BITSPIXEL): 32 by default; 8, 16
// and 24 for tests of the program's paths for other displays.
WIN32_API void PalixSetDisplayBits(int bitsPerPixel);
// The NUMCOLORS capability: -1 by default (more than 256 colours); tests set 256.
WIN32_API void PalixSetDisplayColors(int numColors);
// How many times the pixels of a top-level window were reported changed to
// the display (each drawing call that changes them is one report; the X
// display shows whatever was reported between two of its rounds in one
// image, so what is drawn in one call never reaches the screen in pieces).
WIN32_API UINT PalixSurfaceDamageCount(HWND hwnd);
// On an X display: returns once every change reported so far has reached the
// X server (headless: at once).
WIN32_API void PalixDisplaySync(void);
// On an X display: how many images have been put into a top-level window's
// X window so far (headless: 0).
WIN32_API UINT PalixDisplayPutCount(HWND hwnd);
// Opens the display that windows are shown on, when it is not open yet: the
// X server that DISPLAY names, unless PALIX_DISPLAY is "headless". FALSE
// when that X server could not be reached; TRUE on an open X display and
// when the window system is headless by choice.
WIN32_API BOOL PalixOpenDisplay(void);
// Starts reading the font configuration (the faces installed and the rules
// that pick among them) on a thread of its own, so that the first text
// drawn need not wait for it all. Text drawn meanwhile waits for what is
// left. Returns at once; a second call does nothing.
WIN32_API void PalixPrepareFonts(void);
