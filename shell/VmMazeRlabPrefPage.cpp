/*
 * Adds text quality and collision settings to the base page, holding each value twice, as edited
 * and as filled, so that saving can tell what changed. SetValues sets both copies, DoDataExchange
 * moves the edited ones to and from the controls, and SavePrefs runs from the base's OnKillActive,
 * after UpdateData has read the controls.
 */
#include "shell/VmMazeRlabPrefPage.h"

#include "scene/VmMazeSettings.h"

IMPLEMENT_DYNCREATE(VmMazeRlabPrefPage, VmMazePrefPage)

VmMazeRlabPrefPage::VmMazeRlabPrefPage() : VmMazePrefPage(kVmGraphicsPageTemplate) {}

void VmMazeRlabPrefPage::SetValues(int asciiTextQuality, int collisionMode, int collisionAlarm,
                                   int collisionOverride, int lineDrawing, float brightness, int movementMode,
                                   int movementOverride) {
  m_asciiTextQuality = m_initialAsciiTextQuality = asciiTextQuality;
  m_collisionMode = m_initialCollisionMode = collisionMode;
  m_collisionAlarm = m_initialCollisionAlarm = collisionAlarm;
  m_collisionOverride = m_initialCollisionOverride = collisionOverride;
  VmMazePrefPage::SetValues(lineDrawing, brightness, movementMode, movementOverride);
}

void VmMazeRlabPrefPage::DoDataExchange(CDataExchange* pDX) {
  VmMazePrefPage::DoDataExchange(pDX);
  DDX_CBIndex(pDX, IDC_PREF_TEXT_QUALITY, m_asciiTextQuality);
  DDX_Check(pDX, IDC_PREF_COLLISION_ALARM, m_collisionAlarm);
  DDX_CBIndex(pDX, IDC_PREF_COLLISION_MODE, m_collisionMode);
  DDX_Check(pDX, IDC_PREF_COLLISION_OVERRIDE, m_collisionOverride);
}

void VmMazeRlabPrefPage::SavePrefs() {
  if (m_shown) {
    // Filled with 1 and now 2, the quality is written as 2; still 1, it is not written.
    WriteChangedLong(kVmKeyTextQuality, m_asciiTextQuality, m_initialAsciiTextQuality);
    WriteChangedLong(kVmKeyCollisionMode, m_collisionMode, m_initialCollisionMode);
    WriteChangedBool(kVmKeyCollisionAlarm, m_collisionAlarm, m_initialCollisionAlarm);
    WriteChangedBool(kVmKeyCollisionOverride, m_collisionOverride, m_initialCollisionOverride);
  }
  // Called outside the test because the base checks m_shown itself.
  VmMazePrefPage::SavePrefs();
}
