#include "shell/VmMazeRlabPrefPage.h"

#include "scene/VmMazeSettings.h"

IMPLEMENT_DYNCREATE(VmMazeRlabPrefPage, VmMazePrefPage)

VmMazeRlabPrefPage::VmMazeRlabPrefPage() : VmMazePrefPage(kVmGraphicsPageTemplate) {}

void VmMazeRlabPrefPage::SetValues(int asciiTextQuality, int collisionMode, int collisionAlarm,
                                   int collisionOverride, int lineDrawing, float brightness, int movementMode,
                                   int movementOverride) {
  m_asciiTextQuality = asciiTextQuality;
  m_collisionMode = collisionMode;
  m_collisionAlarm = collisionAlarm;
  m_collisionOverride = collisionOverride;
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
    m_store.WriteLong(kVmKeyTextQuality, Low16(m_asciiTextQuality));
    m_store.WriteLong(kVmKeyCollisionMode, Low16(m_collisionMode));
    m_store.WriteBool(kVmKeyCollisionAlarm, m_collisionAlarm);
    m_store.WriteBool(kVmKeyCollisionOverride, m_collisionOverride);
  }
  VmMazePrefPage::SavePrefs();
}
