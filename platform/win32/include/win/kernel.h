// Kernel part of the Windows interface: errors, files, file mapping, the
// clock, threads, events, critical sections and waits, version and folders.
//
// Paths may use '\' or '/' as the separator. Kernel handles are small
// positive numbers (they fit in 31 bits, so code that passes a file handle
// where an INT file handle is expected keeps working on this 64-bit platform);
// a closed handle is recognised and refused with ERROR_INVALID_HANDLE.
#pragma once

#include "win/types.h"

// C++ entry points of libwin32.so (used by tests and the host, not by Windows code).
#define PALIX_CXX_API __attribute__((visibility("default")))

// ---- Errors -----------------------------------------------------------------
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_NOT_OWNER 288L
#define ERROR_FILE_INVALID 1006L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

WIN32_API DWORD WINAPI GetLastError(void);
WIN32_API void WINAPI SetLastError(DWORD dwErrCode);

// ---- Handles and files ------------------------------------------------------
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// Asynchronous I/O is not offered: every OVERLAPPED argument must be null.
typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

WIN32_API HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                                    LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                    DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                                    HANDLE hTemplateFile);
WIN32_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                               LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
WIN32_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                                LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
WIN32_API DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh,
                                      DWORD dwMoveMethod);
WIN32_API DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
WIN32_API BOOL WINAPI SetEndOfFile(HANDLE hFile);

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

// What identifies an open file whatever its name: dwVolumeSerialNumber and
// nFileIndexHigh/Low are the file system's device and inode (the device
// folded into 32 bits); times are 100 ns steps since 1601.
typedef struct _BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;

WIN32_API BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
WIN32_API BOOL WINAPI FlushFileBuffers(HANDLE hFile);
WIN32_API BOOL WINAPI CloseHandle(HANDLE hObject);
WIN32_API BOOL WINAPI DeleteFileA(LPCSTR lpFileName);
WIN32_API DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);
WIN32_API BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
WIN32_API BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName);

// ---- File mapping (over mmap) -------------------------------------------------
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

// A mapping of an empty file is refused with ERROR_FILE_INVALID, as on
// Windows. A view stays valid after its mapping and its file are closed,
// until UnmapViewOfFile.
WIN32_API HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpAttributes,
                                           DWORD flProtect, DWORD dwMaximumSizeHigh,
                                           DWORD dwMaximumSizeLow, LPCSTR lpName);
WIN32_API LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess,
                                      DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                                      SIZE_T dwNumberOfBytesToMap);
WIN32_API BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress);

// ---- Clock --------------------------------------------------------------------
// One clock serves the whole process: GetTickCount, Sleep, the timeouts of
// the waits below, and the window system's timers. It is the real monotonic
// clock until PalixUseManualClock switches it to a manual clock (tests),
// which stands still except when PalixAdvanceClock moves it. Under the manual
// clock, Sleep and wait timeouts end only once the clock has been advanced
// past their deadline. Everything here is thread-safe.
#define INFINITE 0xFFFFFFFFu

WIN32_API DWORD WINAPI GetTickCount(void);
WIN32_API void WINAPI Sleep(DWORD dwMilliseconds);

// Switches to the manual clock, which starts at the value the clock has now.
WIN32_API void PalixUseManualClock(void);
// Switches back to the real clock (GetTickCount then follows real time again).
WIN32_API void PalixUseRealClock(void);
WIN32_API BOOL PalixIsManualClock(void);
// Moves the manual clock forward by ms, wakes every Sleep and wait whose
// deadline has come, then calls every clock listener on the calling thread.
// FALSE (and nothing happens) while the real clock is in use.
WIN32_API BOOL PalixAdvanceClock(DWORD ms);

// Clock listeners let a loop that waits by other means (the window system's
// message loop, which fires timers from this clock) wake up when the manual
// clock is advanced. A listener is called after each PalixAdvanceClock, with
// no kernel lock held; it should only wake its loop. PalixRemoveClockListener
// returns once no call of that listener is running any more (do not call it
// while holding a lock the listener takes).
typedef void (*PALIX_CLOCK_LISTENER)(void* context);
WIN32_API DWORD PalixAddClockListener(PALIX_CLOCK_LISTENER listener, void* context);
WIN32_API void PalixRemoveClockListener(DWORD cookie);

// ---- Threads --------------------------------------------------------------------
// Threads run over std::thread; a thread handle is signalled once the thread
// has ended. Closing a thread handle does not stop the thread. Priorities are
// recorded and, where the host allows, applied as the thread's nice value.
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF
#define CREATE_SUSPENDED 0x00000004
#define STILL_ACTIVE 259

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

WIN32_API HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                                     LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                                     DWORD dwCreationFlags, LPDWORD lpThreadId);
// Starts a thread made with CREATE_SUSPENDED; returns the previous suspend count.
WIN32_API DWORD WINAPI ResumeThread(HANDLE hThread);
WIN32_API BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
WIN32_API int WINAPI GetThreadPriority(HANDLE hThread);
WIN32_API BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// A pseudo handle for the calling thread (need not be closed).
WIN32_API HANDLE WINAPI GetCurrentThread(void);
WIN32_API DWORD WINAPI GetCurrentThreadId(void);
// A thread made ahead of need waits to be handed the next CreateThread's
// routine, and one is made again in the background each time one is handed
// out (see kernel_thread.cpp). Waits up to timeoutMs of real time until one is
// waiting; FALSE if none came (tests, which must know that the next thread
// starts without being made).
WIN32_API BOOL PalixWaitForSpareThread(DWORD timeoutMs);

// ---- Events and waits -------------------------------------------------------------
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

// Events are process-local; a name is accepted and ignored.
WIN32_API HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset,
                                     BOOL bInitialState, LPCSTR lpName);
WIN32_API BOOL WINAPI SetEvent(HANDLE hEvent);
WIN32_API BOOL WINAPI ResetEvent(HANDLE hEvent);

// Timeouts run on the process clock (see Clock above). With several objects
// and bWaitAll FALSE, the lowest index among the signalled objects wins and
// only that object is consumed (an auto-reset event among them is reset, the
// others are left signalled).
WIN32_API DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
WIN32_API DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                                              DWORD dwMilliseconds);

// ---- Critical sections (recursive, as on Windows) ------------------------------------
typedef struct _CRITICAL_SECTION {
  void* impl;        // the lock, made by InitializeCriticalSection
  DWORD owner;       // thread id of the owner, 0 when free
  LONG recursion;    // how often the owner has entered
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

WIN32_API void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WIN32_API void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WIN32_API void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WIN32_API BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
WIN32_API void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// ---- Interlocked arithmetic ----------------------------------------------------------
inline LONG InterlockedIncrement(LONG volatile* addend) { return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* addend) { return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

// ---- The process heap ----------------------------------------------------------------
// The heap every allocation of the process is made from: the C library's.
WIN32_API HANDLE WINAPI GetProcessHeap(void);
// Gives the heap's free memory back to the system wherever it can (in every
// arena of the C library's allocator, which keeps what threads freed).
// Returns the bytes the heap still holds free, at least 1; 0 for a handle
// that is not the process heap.
WIN32_API SIZE_T WINAPI HeapCompact(HANDLE hHeap, DWORD dwFlags);

// ---- Ending at once ---------------------------------------------------------------
// A host that ends its process at once (_exit: no exit handlers, no static
// destructors, no library unloaded) first runs the work its libraries asked
// for here: what exit's handlers would have done that matters to the end
// itself. PalixRunEndAtOnceWork runs each piece once, the last asked for
// first, and forgets them; what it ran may leave its library unusable, so the
// process must end after it. A library takes its work back
// (PalixCancelEndAtOnce) before it is unloaded.
typedef void (*PALIX_END_AT_ONCE_WORK)(void);
WIN32_API void PalixOnEndAtOnce(PALIX_END_AT_ONCE_WORK work);
WIN32_API void PalixCancelEndAtOnce(PALIX_END_AT_ONCE_WORK work);
WIN32_API void PalixRunEndAtOnceWork(void);

// ---- Version and folders -----------------------------------------------------------
// GetVersion reports Windows NT 4.0 unless the environment variable
// PALIX_WINDOWS is "win95" (Windows 95) or "win32s" (Win32s on Windows 3.1):
// tests use it to run the INI-file and no-thread paths.
WIN32_API DWORD WINAPI GetVersion(void);

// The temporary folder: $TMPDIR when it names a folder, else /tmp, unless
// the host gives a folder of its own (PalixSetTempFolderProvider); with a
// trailing '/'. Returns the length, or the size needed when nBufferLength is
// too small; 0 when the host has no folder to give.
WIN32_API DWORD WINAPI GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// A host that keeps what the programs it runs put in the temporary folder in
// a folder of its own, without changing the environment its children get:
// GetTempPathA hands the provider the folder it would give ($TMPDIR or /tmp,
// without the trailing '/'), and gives the one the provider writes to
// `folder` (MAX_PATH chars) instead, which the provider may make on this
// first request. A provider returning FALSE has none to give (GetTempPathA
// fails). Called on any thread; null removes the provider.
typedef BOOL (*PALIX_TEMP_FOLDER_PROVIDER)(LPCSTR systemFolder, LPSTR folder);
WIN32_API void PalixSetTempFolderProvider(PALIX_TEMP_FOLDER_PROVIDER provider);
// With uUnique 0, makes a name "<path>/<up to 3 prefix chars><4 hex digits>.tmp"
// and creates that file exclusively (never an existing one), trying other
// numbers while names are taken; returns the number used, 0 on failure. With
// uUnique non-zero only the name is made. lpTempFileName holds MAX_PATH chars.
WIN32_API UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique,
                                       LPSTR lpTempFileName);
// A per-user folder standing for the Windows directory: <config root>/windows,
// where the config root is $XDG_CONFIG_HOME/palix or ~/.config/palix. Made on
// first use. Returns the length (or the size needed), 0 on failure.
WIN32_API UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize);
