// Command ids of the popup menu (menu 174) and the control panel, the
// private messages and timers of the 3D view, and the fixed texts of the
// viewer shell.
#pragma once

#include <windows.h>

// Menu commands, carried out by the plug-in window.
enum : UINT {
  kVmMenuRefresh = 32782,
  kVmMenuResetCamera = 32796,
  kVmMenuHeadlight = 32800,
  kVmMenuPreferences = 32803,
  kVmMenuBrighter = 32804,
  kVmMenuDimmer = 32805,
  kVmMenuExamine = 32806,
  kVmMenuWalk = 32807,
  kVmMenuFly = 32808,
  kVmMenuMakersPage = 32810,
  kVmMenuAbout = 57664,
  kVmMenuHelpIndex = 57666,
};

// Resources.
enum : UINT {
  kVmMenuResource = 174,
  kVmCursorAnchor = 133,
  kVmCursorAnchorWin32s = 169,
  kVmStrPreferences = 61446,
  kVmStrAbout = 61448,
  kVmStrHeadlight = 61470,
  kVmStrMakersUrl = 61471,
};

// Private messages of the 3D view.
enum : UINT {
  kVmMsgHeadlight = WM_USER + 0x193,
  kVmMsgProgress = WM_USER + 0x194,
  kVmMsgSceneLoaded = WM_USER + 0x195,
  kVmMsgShowMessage = WM_USER + 0x196,
};

// Progress kinds (wParam of kVmMsgProgress).
enum : int { kVmProgressClear = 0, kVmProgressComplete = 1, kVmProgressComputing = 2 };

// Timers of the 3D view, both 33 ms.
enum : UINT_PTR { kVmTimerDrag = 0x83FFA1, kVmTimerRender = 0x83FFA2 };
constexpr UINT kVmTickMs = 33;

// Request kinds.
enum : int { kVmKindWorld = 7, kVmKindTexture = 9, kVmKindInline = 10 };

extern const char kVmTextFailedToGetUrl[];  // "Failed to get URL : "
extern const char kVmTextComputing[];       // "Computing scene geometry "
extern const char kVmTextComplete[];        // "Geometry computation complete"
// What the status line says when a bound of the world's budget stopped some
// of its work (VmWorldBudget), and the boxes for a world refused whole.
extern const char kVmTextLimitInstances[];
extern const char kVmTextLimitFrames[];
extern const char kVmTextLimitGeometry[];
extern const char kVmTextLimitTexels[];
extern const char kVmTextLimitNodes[];
extern const char kVmTextLimitValues[];
extern const char kVmTextLimitInlines[];
extern const char kVmTextLimitUnpacked[];
extern const char kVmTextLimitDepth[];
extern const char kVmTextLimitMemory[];
extern const char kVmTextOutOfMemory[];
extern const char kVmTextUnpackedTooLarge[];
// A compressed world or inline world that cannot be unpacked whole, and one
// that unpacked whole but whose check did not match: each followed by the
// extractor's reason.
extern const char kVmTextCannotUnpack[];     // "This world cannot be shown: "
extern const char kVmTextUnpackedDamaged[];  // "This world is shown as unpacked, but "
extern const char kVmTextInline[];           // "Inline world "
extern const char kVmTextInlineCannotUnpack[];  // " is not shown: "
extern const char kVmTextInlineDamaged[];       // " is shown as unpacked, but "
extern const char kVmTextHeadlightPercent[];  // "Headlight ( %d%% )"
extern const char kVmHelpFileName[];        // "NPPalix.hlp"
