/*
 * Loads the 3D view's settings from the settings store into a record and writes single changed
 * values back. SetKeys fixes the three names that locate the store, and Load calls it before
 * reading anything. The setters that take a store compare with the record first, then update it
 * and write, so record and store move together. SetAll touches only the record, leaving the
 * writing to its caller.
 */
#include "scene/VmMazeSettings.h"

#include "foundation/VmRegistry.h"

// A const at namespace scope has internal linkage by default in C++. The extern declarations in
// the header give these arrays external linkage, so the header must stay included above them.
const char kVmSettingsCompany[] = "Velmire";
const char kVmSettingsProduct[] = "VR Palix Plug-In";
const char kVmSettingsSection[] = "Graphics module";

// Load and the setters share these names. Changing a string makes values already stored under the
// old one unreachable, and the defaults apply instead.
const char kVmKeyLineDrawing[] = "Mouse movement line drawing";
const char kVmKeyScalePatterns[] = "Scale large patterns";
const char kVmKeyQualityNormal[] = "3D Rendering Quality (normal)";
const char kVmKeyQualityMoving[] = "3D Rendering Quality (moving)";
const char kVmKeyBrightness[] = "Headlight Brightness";
const char kVmKeyViewerMode[] = "Viewer Mode";
const char kVmKeyViewerOverride[] = "Override Scene Viewer Mode";
const char kVmKeyHeadlightOn[] = "Headlight On";
const char kVmKeyCollisionMode[] = "Collision Mode";
const char kVmKeyCollisionAlarm[] = "Collision Alarm";
const char kVmKeyCollisionOverride[] = "Override Collision Mode";
const char kVmKeyTextQuality[] = "AsciiText Quality";

namespace {

// The settings store has no version of its own for these values.
const char kNoVersion[] = "";

// Companies and products left empty fall back to the maker's own names.
const char kDefaultCompany[] = "Velmire";
const char kDefaultProduct[] = "Tarnis";

constexpr int kMaxQuality = 4;
constexpr int kMaxPercent = 100;

// Integer settings are read as 16-bit values, as they always were: a stored
// 65536 reads as 0.
int ReadInt(VmRegistry& store, LPCSTR name, int defaultValue) {
  // SHORT is signed, so the result can be negative and callers that need a range check both ends.
  // The defaults passed in this file, 0 to 100, fit the cast.
  SHORT value = 0;
  store.ReadShort(name, value, SHORT(defaultValue));
  return value;
}

int ReadFlag(VmRegistry& store, LPCSTR name, BOOL defaultValue) {
  BOOL flag = FALSE;
  store.ReadBool(name, flag, defaultValue);
  return flag;
}

// A rendering quality outside 0..4 is replaced by its default.
int CheckedQuality(int quality, int defaultValue) {
  return quality < 0 || quality > kMaxQuality ? defaultValue : quality;
}

}  // namespace

// Only company and product have a fallback; an empty section is kept as it is.
void VmMazeSettings::SetKeys(const CString& company, const CString& product, const CString& section) {
  m_company = company.IsEmpty() ? CString(kDefaultCompany) : company;
  m_product = product.IsEmpty() ? CString(kDefaultProduct) : product;
  m_section = section;
}

void VmMazeSettings::Load(const CString& company, const CString& product, const CString& section) {
  // Must come before the store is opened, so that the store gets the names after the fallback, the
  // same ones SetHeadlightOn(int) uses later.
  SetKeys(company, product, section);
  VmRegistry store(m_company, m_product, m_section, kNoVersion);

  // Out-of-range qualities are replaced, not clamped: a stored 7 for the moving quality gives 2,
  // not 4.
  m_qualityNormal = CheckedQuality(ReadInt(store, kVmKeyQualityNormal, 0), 0);
  m_qualityMoving = CheckedQuality(ReadInt(store, kVmKeyQualityMoving, 2), 2);
  m_lineDrawing = ReadFlag(store, kVmKeyLineDrawing, TRUE);
  m_scaleLargePatterns = ReadFlag(store, kVmKeyScalePatterns, TRUE);

  // Stored as a percentage; held as a fraction of full brightness.
  float brightness = float(ReadInt(store, kVmKeyBrightness, kMaxPercent) * 0.01);
  // Brightness is clamped to the nearer end instead: a stored 150 becomes 1.5 and then 1.0, and
  // -20 becomes 0.0.
  if (brightness < 0.0f) brightness = 0.0f;
  if (brightness > 1.0f) brightness = 1.0f;
  m_headlightBrightness = brightness;

  m_movementOverride = ReadFlag(store, kVmKeyViewerOverride, FALSE);
  m_movementMode = ReadInt(store, kVmKeyViewerMode, kVmMoveWalk);
  m_asciiTextQuality = ReadInt(store, kVmKeyTextQuality, kVmTextMedium);
  m_headlightOn = ReadFlag(store, kVmKeyHeadlightOn, TRUE);
  m_collisionMode = ReadInt(store, kVmKeyCollisionMode, kVmCollideForward);
  m_collisionAlarm = ReadFlag(store, kVmKeyCollisionAlarm, FALSE);
  m_collisionOverride = ReadFlag(store, kVmKeyCollisionOverride, FALSE);
}

// The headlight switch is not among the parameters, so it keeps its value and has no part in the
// result.
int VmMazeSettings::SetAll(int lineDrawing, int scaleLargePatterns, int qualityNormal, int qualityMoving,
                           float headlightBrightness, int movementMode, int movementOverride,
                           int asciiTextQuality, int collisionMode, int collisionAlarm,
                           int collisionOverride) {
  // Compared before the assignments below, which would otherwise make every comparison equal.
  // Passing a moving quality of 3 to a record holding 2 returns 1; the same call again returns 0.
  int changed = lineDrawing != m_lineDrawing || scaleLargePatterns != m_scaleLargePatterns ||
                qualityNormal != m_qualityNormal || qualityMoving != m_qualityMoving ||
                headlightBrightness != m_headlightBrightness || movementMode != m_movementMode ||
                movementOverride != m_movementOverride || asciiTextQuality != m_asciiTextQuality ||
                collisionMode != m_collisionMode || collisionAlarm != m_collisionAlarm ||
                collisionOverride != m_collisionOverride;
  m_lineDrawing = lineDrawing;
  m_scaleLargePatterns = scaleLargePatterns;
  m_qualityNormal = qualityNormal;
  m_qualityMoving = qualityMoving;
  m_headlightBrightness = headlightBrightness;
  m_movementMode = movementMode;
  m_movementOverride = movementOverride;
  m_asciiTextQuality = asciiTextQuality;
  m_collisionMode = collisionMode;
  m_collisionAlarm = collisionAlarm;
  m_collisionOverride = collisionOverride;
  return changed;
}

void VmMazeSettings::SetHeadlightBrightness(VmRegistry& store, float brightness) {
  if (brightness == m_headlightBrightness) return;
  m_headlightBrightness = brightness;
  // Truncated toward zero, in double precision: 0.95 (the float 0.949999988)
  // is stored as 94.
  LONG percent = LONG(double(brightness) * 100.0);
  if (percent < 0) percent = 0;
  if (percent > kMaxPercent) percent = kMaxPercent;
  // Written as a LONG but read back through ReadInt as 16 bits; the limits above keep it at 0 to
  // 100, which fits.
  store.WriteLong(kVmKeyBrightness, percent);
}

void VmMazeSettings::SetViewerMode(VmRegistry& store, int mode) {
  if (mode == m_movementMode) return;
  m_movementMode = mode;
  store.WriteLong(kVmKeyViewerMode, mode);
}

void VmMazeSettings::SetHeadlightOn(VmRegistry& store, int on) {
  if (on == m_headlightOn) return;
  m_headlightOn = on;
  store.WriteBool(kVmKeyHeadlightOn, on);
}

// Relies on the keys that SetKeys or Load left in the record; a newly constructed record holds
// empty strings.
void VmMazeSettings::SetHeadlightOn(int on) {
  VmRegistry store(m_company, m_product, m_section, kNoVersion);
  SetHeadlightOn(store, on);
}
