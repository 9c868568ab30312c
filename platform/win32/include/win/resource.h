// Resource part of the Windows interface.
//
// Resources are data under resources/ that the build embeds into whatever
// links the `resources` target (the module, tests): see resources/resources.list
// for the manifest. Each is found by (type, id), where a type or an id is a
// number (MAKEINTRESOURCE, the RT_* types) or a name (such as "PAL"),
// compared without regard to case; "#123" stands for the number 123. The same
// id may be used by several types. Module handles are not told apart: every
// registered table is searched.
#pragma once

#include "win/types.h"

#ifndef MAKEINTRESOURCEA
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#endif
#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#endif
#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#endif

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)

WIN32_API HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
WIN32_API HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
// The data stay valid while the table that holds them is registered (for
// the module's own resources: until the module unloads). The data are
// followed by a 0 byte that SizeofResource does not count.
WIN32_API LPVOID WINAPI LockResource(HGLOBAL hResData);
WIN32_API DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
// Embedded resources need no freeing; kept for code written for Windows 3.1.
WIN32_API BOOL WINAPI FreeResource(HGLOBAL hResData);
// Copies string uID of the string table (at most cchBufferMax - 1
// characters, always terminated); returns the number copied, 0 when missing.
WIN32_API int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

// ---- Registration (used by the generated resource table) ------------------------
typedef struct PalixResource {
  LPCSTR typeName;  // null when the type is the number typeId
  WORD typeId;
  LPCSTR name;      // null when the id is the number id
  WORD id;
  const BYTE* data;
  DWORD size;
} PalixResource;

typedef struct PalixString {
  UINT id;
  LPCSTR text;
} PalixString;

// Adds a table of resources and strings; tables registered later are searched first.
WIN32_API void PalixRegisterResources(const PalixResource* resources, SIZE_T resourceCount,
                                      const PalixString* strings, SIZE_T stringCount);
WIN32_API void PalixUnregisterResources(const PalixResource* resources);
