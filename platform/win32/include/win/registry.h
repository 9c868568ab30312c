// Registry and INI-file part of the Windows interface.
//
// The registry is a per-user store in <config root>/registry, where the
// config root is $XDG_CONFIG_HOME/palix (falling back to ~/.config/palix);
// HKEY_LOCAL_MACHINE lives in the same store. Key paths and value names are
// compared without regard to case. Every change rewrites the store
// atomically (temporary file, fsync, rename, under a lock file shared by all
// processes), so a crash or a full disk leaves the previous settings intact;
// a damaged store is reported on stderr and read as empty, and the next
// change keeps it beside the new store as registry.damaged-<time>. A store
// that exists but cannot be read is never written: the change fails.
//
// INI files are written the same way. Sections, keys and values holding a
// line break (or a key holding '=', a section holding ']') are refused,
// since they would change the file's structure.
#pragma once

#include "win/types.h"

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

typedef LONG LSTATUS;
typedef DWORD REGSAM;

WIN32_API LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
WIN32_API LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                       PHKEY phkResult);
WIN32_API LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                          LPBYTE lpData, LPDWORD lpcbData);
WIN32_API LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                                        const BYTE* lpData, DWORD cbData);
WIN32_API LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
WIN32_API LSTATUS WINAPI RegCloseKey(HKEY hKey);

WIN32_API UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
WIN32_API DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                                LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
// A null value deletes the key; a null key deletes the whole section.
WIN32_API BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                                 LPCSTR lpFileName);

// Test and fuzzing hooks of the settings stores. The registry's reports (a
// damaged or unreadable store) go to hook instead of stderr; null restores
// stderr.
WIN32_API void PalixSetRegistryReportHook(void (*hook)(const char* message));
// Every read of an existing settings file fails with the errno value error,
// as an I/O error would; 0 ends it.
WIN32_API void PalixSetSettingsReadFailure(int error);
