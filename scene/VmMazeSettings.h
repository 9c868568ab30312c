// VmMazeSettings: the twelve user settings that govern the 3D view.
//
// The plug-in's 3D view embeds one record, loads it from the settings store
// in its constructor and hands a pointer to the view; the scene renderer, the
// navigator, the drag handling and the menu commands read the fields directly.
// Commands write a changed value back to the store at once (the Set...
// operations taking a store); the preference page writes its own values and
// the caller takes them over with SetAll. Plain data, no virtual operations,
// used on the user-interface thread; the renderer's build thread reads the
// AsciiText quality, a single aligned 32-bit word. The record lives beside
// the renderer, which reads it through its host, so the renderer never
// depends on the shell.
#pragma once

#include <afx.h>

class VmRegistry;

// Where the plug-in keeps its view settings: the registry key
// "Software\Velmire\VR Palix Plug-In\Graphics module" of the current user,
// or the INI section of those three names on Win32s.
extern const char kVmSettingsCompany[];   // "Velmire"
extern const char kVmSettingsProduct[];   // "VR Palix Plug-In"
extern const char kVmSettingsSection[];   // "Graphics module"

// The names of the twelve settings in the store.
extern const char kVmKeyLineDrawing[];       // "Mouse movement line drawing"
extern const char kVmKeyScalePatterns[];     // "Scale large patterns"
extern const char kVmKeyQualityNormal[];     // "3D Rendering Quality (normal)"
extern const char kVmKeyQualityMoving[];     // "3D Rendering Quality (moving)"
extern const char kVmKeyBrightness[];        // "Headlight Brightness"
extern const char kVmKeyViewerMode[];        // "Viewer Mode"
extern const char kVmKeyViewerOverride[];    // "Override Scene Viewer Mode"
extern const char kVmKeyHeadlightOn[];       // "Headlight On"
extern const char kVmKeyCollisionMode[];     // "Collision Mode"
extern const char kVmKeyCollisionAlarm[];    // "Collision Alarm"
extern const char kVmKeyCollisionOverride[]; // "Override Collision Mode"
extern const char kVmKeyTextQuality[];       // "AsciiText Quality"

// Movement modes (m_movementMode); a world's hint never selects examine.
enum : int { kVmMoveWalk = 0, kVmMoveFly = 1, kVmMoveExamine = 2 };
// Collision modes of the settings (m_collisionMode).
enum : int { kVmCollideNone = 0, kVmCollideForward = 1 };
// AsciiText qualities (m_asciiTextQuality).
enum : int { kVmTextLow = 0, kVmTextMedium = 1, kVmTextHigh = 2 };

class VmMazeSettings {
 public:
  // Holds the defaults of an empty store until Load.
  VmMazeSettings() = default;

  // Keeps the three key strings; an empty company becomes "Velmire" and an
  // empty product "Tarnis".
  void SetKeys(const CString& company, const CString& product, const CString& section);

  // SetKeys, then reads all twelve values from the store (empty version);
  // missing or unreadable values take their defaults, the two rendering
  // qualities and the brightness are brought into range.
  void Load(const CString& company, const CString& product, const CString& section);

  // Takes all eleven values over without writing to the store; 1 when any of
  // them differs from the record (the brightness compared as a float), else 0.
  int SetAll(int lineDrawing, int scaleLargePatterns, int qualityNormal, int qualityMoving,
             float headlightBrightness, int movementMode, int movementOverride,
             int asciiTextQuality, int collisionMode, int collisionAlarm,
             int collisionOverride);

  // Each takes a changed value over and writes it to the open store; an
  // unchanged value writes nothing.
  void SetHeadlightBrightness(VmRegistry& store, float brightness);
  void SetViewerMode(VmRegistry& store, int mode);
  void SetHeadlightOn(VmRegistry& store, int on);
  // Opens the store of the record's own keys for the one write.
  void SetHeadlightOn(int on);

  // The twelve settings, in the record's order.
  int m_lineDrawing = 1;              // "Mouse movement line drawing", 0 or 1
  int m_scaleLargePatterns = 1;       // "Scale large patterns", stored only
  int m_qualityNormal = 0;            // "3D Rendering Quality (normal)", 0..4, stored only
  int m_qualityMoving = 2;            // "3D Rendering Quality (moving)", 0..4, stored only
  float m_headlightBrightness = 1.0f; // "Headlight Brightness" (stored as percent), 0.0..1.0
  int m_movementMode = kVmMoveWalk;   // "Viewer Mode": 0 walk, 1 fly, 2 examine
  int m_movementOverride = 0;         // "Override Scene Viewer Mode", 0 or 1
  int m_headlightOn = 1;              // "Headlight On", 0 or 1
  int m_collisionMode = kVmCollideForward;  // "Collision Mode": 0 none, 1 forward
  int m_collisionAlarm = 0;           // "Collision Alarm", 0 or 1
  int m_collisionOverride = 0;        // "Override Collision Mode", 0 or 1
  int m_asciiTextQuality = kVmTextMedium;   // "AsciiText Quality": 0 low, 1 medium, 2 high

  // The store's key of this record.
  CString m_company;
  CString m_product;
  CString m_section;
};
