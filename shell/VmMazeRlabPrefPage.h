// VmMazeRlabPrefPage: the "3D Graphics" preference page (template 174): the
// movement part of VmMazePrefPage plus the AsciiText quality and the
// collision settings.
#pragma once

#include "shell/VmMazePrefPage.h"

// The page's dialog template.
constexpr UINT kVmGraphicsPageTemplate = 174;

class VmMazeRlabPrefPage : public VmMazePrefPage {
  DECLARE_DYNCREATE(VmMazeRlabPrefPage)

 public:
  VmMazeRlabPrefPage();

  // Fills every field before the sheet opens: AsciiText quality 0 low,
  // 1 medium, 2 high; collision mode 0 none, 1 forward.
  void SetValues(int asciiTextQuality, int collisionMode, int collisionAlarm, int collisionOverride,
                 int lineDrawing, float brightness, int movementMode, int movementOverride);

  void SavePrefs() override;

  int m_asciiTextQuality = -1;
  int m_collisionAlarm = 0;
  int m_collisionMode = -1;
  int m_collisionOverride = 0;
  // The four as the page was filled with them.
  int m_initialAsciiTextQuality = -1;
  int m_initialCollisionAlarm = 0;
  int m_initialCollisionMode = -1;
  int m_initialCollisionOverride = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
