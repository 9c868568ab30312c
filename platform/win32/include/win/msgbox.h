// Message boxes and beeps part of the Windows interface.
//
// Headless, a message box shows nothing: it prints its caption and text on
// stderr ("CAPTION: TEXT"), records what it was asked in a
// log that tests read and clear, and returns a scripted answer (by default
// the box's default button: IDOK for MB_OK). PALIX_ECHO_MESSAGES=1 in the
// environment, or PalixEchoMessagesToStderr, also prints each box and beep on
// stderr. A display can draw real boxes by installing a handler.
#pragma once

#include <string>
#include <vector>

#include "win/kernel.h"
#include "win/types.h"

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu

#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u

#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFMASK 0x00000F00u

#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// A null caption shows (and is logged as) the system's default caption.
#define PALIX_DEFAULT_CAPTION "Error"

WIN32_API int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
// uType 0xFFFFFFFF is the simple beep, 0 (MB_OK) the default sound, MB_ICON* the sound of that icon.
WIN32_API BOOL WINAPI MessageBeep(UINT uType);

// ---- For tests and displays ------------------------------------------------------
struct PalixMessageRecord {
  enum Kind { kMessageBox, kBeep } kind;
  HWND owner;           // message boxes only
  std::string text;     // message boxes only
  std::string caption;  // message boxes only
  UINT flags;           // the box's uType, or the beep's
  int answer;           // what the box returned (0 for beeps)
};

// Everything asked since the last clear, oldest first.
PALIX_CXX_API std::vector<PalixMessageRecord> PalixGetMessageLog();
WIN32_API void PalixClearMessageLog(void);

// Queues the answer of a coming message box (first queued, first used); a
// box with nothing queued gets its default button.
WIN32_API void PalixPushMessageBoxAnswer(int answer);
WIN32_API void PalixClearMessageBoxAnswers(void);
// Takes the next queued answer, or the default button of uType.
WIN32_API int PalixTakeMessageBoxAnswer(UINT uType);

WIN32_API void PalixEchoMessagesToStderr(BOOL echo);

// A display's message box: called (after the box is logged) instead of the
// scripted answer; it returns the button chosen, and may call
// PalixTakeMessageBoxAnswer when it runs headless. Null removes the handler.
typedef int (*PALIX_MESSAGEBOX_HANDLER)(void* context, HWND owner, LPCSTR text, LPCSTR caption, UINT type);
WIN32_API void PalixSetMessageBoxHandler(PALIX_MESSAGEBOX_HANDLER handler, void* context);
// The handler in use (null for none) and its context: for a test that puts
// one of its own in for a while.
WIN32_API PALIX_MESSAGEBOX_HANDLER PalixGetMessageBoxHandler(void** context);
