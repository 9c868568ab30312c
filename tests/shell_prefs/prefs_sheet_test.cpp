// The preference sheet driven through the scripted user: the values shown
// for the current settings, what OK writes to the store and in which order,
// that Cancel writes nothing, and what the view's record gets back.
#include "pictures/reference_picture.h"
#include <afxdlgs.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/ctl_test_util.h"
#include "foundation/VmRegistry.h"
#include "prefs_fixture.h"
#include "shell/VmMazeRlabPrefPage.h"
#include "scene/VmMazeSettings.h"
#include "shell/VmPrefs.h"

namespace {

using prefstest::ViewSettings;

class PrefsSheet : public ViewSettings {
 protected:
  void SetUp() override {
    ViewSettings::SetUp();
    if (!ctltest::TemplatesEmbedded()) GTEST_SKIP() << "the dialog resources are not embedded in this build";
  }
};

// What the page's controls show.
struct Shown {
  int textQuality = -2, movementMode = -2, collisionMode = -2;
  int movementOverride = -2, lineDrawing = -2, collisionOverride = -2, collisionAlarm = -2;
  int slider = -2;
  bool operator==(const Shown& o) const {
    return textQuality == o.textQuality && movementMode == o.movementMode && collisionMode == o.collisionMode &&
           movementOverride == o.movementOverride && lineDrawing == o.lineDrawing &&
           collisionOverride == o.collisionOverride && collisionAlarm == o.collisionAlarm && slider == o.slider;
  }
};

std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << "{text " << s.textQuality << ", mode " << s.movementMode << ", collide " << s.collisionMode
            << ", override " << s.movementOverride << ", line " << s.lineDrawing << ", collide override "
            << s.collisionOverride << ", alarm " << s.collisionAlarm << ", slider " << s.slider << "}";
}

Shown ReadControls(HWND page) {
  Shown s;
  s.textQuality = int(SendDlgItemMessageA(page, IDC_PREF_TEXT_QUALITY, CB_GETCURSEL, 0, 0));
  s.movementMode = int(SendDlgItemMessageA(page, IDC_PREF_VIEWER_MODE, CB_GETCURSEL, 0, 0));
  s.collisionMode = int(SendDlgItemMessageA(page, IDC_PREF_COLLISION_MODE, CB_GETCURSEL, 0, 0));
  s.movementOverride = int(IsDlgButtonChecked(page, IDC_PREF_VIEWER_OVERRIDE));
  s.lineDrawing = int(IsDlgButtonChecked(page, IDC_PREF_LINE_DRAWING));
  s.collisionOverride = int(IsDlgButtonChecked(page, IDC_PREF_COLLISION_OVERRIDE));
  s.collisionAlarm = int(IsDlgButtonChecked(page, IDC_PREF_COLLISION_ALARM));
  s.slider = int(SendDlgItemMessageA(page, IDC_PREF_BRIGHTNESS, TBM_GETPOS, 0, 0));
  return s;
}

// The scripted user: once the sheet is up, `act` runs with the sheet's and
// the page's windows; a sheet left open afterwards is cancelled.
struct User {
  std::function<void(HWND sheet, HWND page)> act;
};

void Expect(User& user) {
  PalixScriptDialog(
      [](HWND h, void* c) {
        auto* sheet = static_cast<CPropertySheet*>(CWnd::FromHandlePermanent(h));
        HWND page = sheet && sheet->GetActivePage() ? sheet->GetActivePage()->GetSafeHwnd() : nullptr;
        static_cast<User*>(c)->act(h, page);
      },
      &user);
}

// Runs the preferences command over the record with the user's actions.
int Edit(VmMazeSettings& settings, std::function<void(HWND, HWND)> act) {
  User user{std::move(act)};
  Expect(user);
  return VmPrefs::EditSettings(nullptr, settings);
}

void Click(HWND page, int id) { ctltest::Click(GetDlgItem(page, id), 2, 2); }

VmMazeSettings Loaded() {
  VmMazeSettings s;
  s.Load(kVmSettingsCompany, kVmSettingsProduct, kVmSettingsSection);
  return s;
}

const char* const kAllKeys[] = {kVmKeyLineDrawing,   kVmKeyScalePatterns,  kVmKeyQualityNormal,
                                kVmKeyQualityMoving, kVmKeyBrightness,     kVmKeyViewerMode,
                                kVmKeyViewerOverride, kVmKeyHeadlightOn,   kVmKeyCollisionMode,
                                kVmKeyCollisionAlarm, kVmKeyCollisionOverride, kVmKeyTextQuality};

struct ShownRow {
  const char* what;
  int text, collide, alarm, cover, line;
  float bright;
  int mode, over;
  Shown shown;
};

TEST_F(PrefsSheet, ShowsTheRecordsValues) {
  const ShownRow rows[] = {
      {"defaults", 1, 1, 0, 0, 1, 1.0f, 0, 0, {1, 0, 1, 0, 1, 0, 0, 0}},
      {"fly, dim, everything on", 2, 0, 1, 1, 0, 0.3f, 1, 1, {2, 1, 0, 1, 0, 1, 1, 70}},
      {"examine, headlight off", 0, 1, 0, 0, 1, 0.0f, 2, 0, {0, 2, 1, 0, 1, 0, 0, 100}},
      {"0.95 rounds to 95 percent", 1, 1, 0, 0, 1, 0.95f, 0, 0, {1, 0, 1, 0, 1, 0, 0, 5}},
      {"out-of-range choices select nothing", 3, 5, 0, 0, 1, 0.5f, 7, 0, {-1, -1, -1, 0, 1, 0, 0, 50}},
  };
  for (const ShownRow& row : rows) {
    VmMazeSettings settings = Loaded();
    settings.SetAll(row.line, 1, 0, 2, row.bright, row.mode, row.over, row.text, row.collide, row.alarm, row.cover);
    Shown shown;
    EXPECT_EQ(Edit(settings, [&](HWND, HWND page) { shown = ReadControls(page); }), 0) << row.what;
    EXPECT_EQ(shown, row.shown) << row.what;
    for (const char* key : kAllKeys) EXPECT_FALSE(Stored(key)) << row.what << ": " << key;
  }
}

TEST_F(PrefsSheet, TheSheetAndItsPageAsLaidOut) {
  VmMazeSettings settings = Loaded();
  struct Seen {
    std::string caption, tab, walk, fly, examine, low, high, none, forward;
    LRESULT min = -1, max = -1, line = -1, pageSize = -1;
    bool apply = true, help = false, cancel = false;
  } seen;
  Edit(settings, [&](HWND sheet, HWND page) {
    seen.caption = ctltest::Text(sheet);
    char text[64] = "";
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendDlgItemMessageA(sheet, AFX_IDC_TAB_CONTROL, TCM_GETITEMA, 0, LPARAM(&item));
    seen.tab = text;
    auto entry = [&](int id, int i) {
      char buf[64] = "";
      SendDlgItemMessageA(page, id, CB_GETLBTEXT, WPARAM(i), LPARAM(buf));
      return std::string(buf);
    };
    seen.walk = entry(IDC_PREF_VIEWER_MODE, 0);
    seen.fly = entry(IDC_PREF_VIEWER_MODE, 1);
    seen.examine = entry(IDC_PREF_VIEWER_MODE, 2);
    seen.low = entry(IDC_PREF_TEXT_QUALITY, 0);
    seen.high = entry(IDC_PREF_TEXT_QUALITY, 2);
    seen.none = entry(IDC_PREF_COLLISION_MODE, 0);
    seen.forward = entry(IDC_PREF_COLLISION_MODE, 1);
    seen.min = SendDlgItemMessageA(page, IDC_PREF_BRIGHTNESS, TBM_GETRANGEMIN, 0, 0);
    seen.max = SendDlgItemMessageA(page, IDC_PREF_BRIGHTNESS, TBM_GETRANGEMAX, 0, 0);
    seen.line = SendDlgItemMessageA(page, IDC_PREF_BRIGHTNESS, TBM_GETLINESIZE, 0, 0);
    seen.pageSize = SendDlgItemMessageA(page, IDC_PREF_BRIGHTNESS, TBM_GETPAGESIZE, 0, 0);
    // Nothing marks the page modified, so Apply stays disabled.
    seen.apply = IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)) != FALSE;
    // Help leaves the sheet open and writes nothing.
    PalixPressDialogButton(sheet, ID_HELP);
    seen.help = IsWindow(sheet) != FALSE;
    PalixPressDialogButton(sheet, IDCANCEL);
  });
  EXPECT_EQ(seen.caption, "Preferences");
  EXPECT_EQ(seen.tab, "3D Graphics");
  EXPECT_EQ(seen.walk, "Walk");
  EXPECT_EQ(seen.fly, "Fly");
  EXPECT_EQ(seen.examine, "Examine");
  EXPECT_EQ(seen.low, "Low");
  EXPECT_EQ(seen.high, "High");
  EXPECT_EQ(seen.none, "None");
  EXPECT_EQ(seen.forward, "Forward");
  EXPECT_EQ(seen.min, 0);
  EXPECT_EQ(seen.max, 100);
  EXPECT_EQ(seen.line, 2);
  EXPECT_EQ(seen.pageSize, 20);
  EXPECT_FALSE(seen.apply);
  EXPECT_TRUE(seen.help);
  for (const char* key : kAllKeys) EXPECT_FALSE(Stored(key)) << key;
}

// Only what the user changed on the page is written: OK on an unchanged
// page writes nothing, and the headlight switch and the settings without
// controls never.
TEST_F(PrefsSheet, OkWithNothingChangedWritesNothing) {
  VmMazeSettings settings = Loaded();
  EXPECT_EQ(Edit(settings, [](HWND sheet, HWND) { PalixPressDialogButton(sheet, IDOK); }), 0);
  for (const char* key : kAllKeys) EXPECT_FALSE(Stored(key)) << key;
}

// Two windows, each with its own record loaded from the one store: what one
// window's page stored meanwhile stays when the other's OK writes what was
// changed on it, and each record takes over its own page's values.
TEST_F(PrefsSheet, TwoWindowsPagesKeepEachOthersSettings) {
  VmMazeSettings a = Loaded(), b = Loaded();
  // Window A: Fly, half brightness, the collision sound.
  EXPECT_EQ(Edit(a,
                 [](HWND sheet, HWND page) {
                   SendDlgItemMessageA(page, IDC_PREF_VIEWER_MODE, CB_SETCURSEL, 1, 0);
                   SendDlgItemMessageA(page, IDC_PREF_BRIGHTNESS, TBM_SETPOS, TRUE, 50);
                   Click(page, IDC_PREF_COLLISION_ALARM);
                   PalixPressDialogButton(sheet, IDOK);
                 }),
            1);
  // Window B, still with the values it loaded before: the drag line off and
  // high-quality text.
  EXPECT_EQ(Edit(b,
                 [](HWND sheet, HWND page) {
                   Click(page, IDC_PREF_LINE_DRAWING);
                   SendDlgItemMessageA(page, IDC_PREF_TEXT_QUALITY, CB_SETCURSEL, 2, 0);
                   PalixPressDialogButton(sheet, IDOK);
                 }),
            1);
  VmMazeSettings stored = Loaded();
  EXPECT_EQ(stored.m_movementMode, kVmMoveFly);
  EXPECT_EQ(stored.m_headlightBrightness, 0.5f);
  EXPECT_EQ(stored.m_collisionAlarm, 1);
  EXPECT_EQ(stored.m_lineDrawing, 0);
  EXPECT_EQ(stored.m_asciiTextQuality, 2);
  // B's own record: its page's values, its own copy of the rest.
  EXPECT_EQ(b.m_lineDrawing, 0);
  EXPECT_EQ(b.m_asciiTextQuality, 2);
  EXPECT_EQ(b.m_movementMode, kVmMoveWalk);
  EXPECT_EQ(b.m_collisionAlarm, 0);
  // B's page shows B's copy: what it changes from there is written, a value
  // it leaves as shown is not, whatever the store holds.
  EXPECT_EQ(Edit(b,
                 [](HWND sheet, HWND page) {
                   SendDlgItemMessageA(page, IDC_PREF_BRIGHTNESS, TBM_SETPOS, TRUE, 0);  // as shown: full
                   Click(page, IDC_PREF_COLLISION_ALARM);                                // off to on
                   SendDlgItemMessageA(page, IDC_PREF_COLLISION_MODE, CB_SETCURSEL, 0, 0);
                   PalixPressDialogButton(sheet, IDOK);
                 }),
            1);
  EXPECT_EQ(StoredLong(kVmKeyBrightness), 50);
  EXPECT_EQ(StoredText(kVmKeyCollisionAlarm), "true");
  EXPECT_EQ(StoredLong(kVmKeyCollisionMode), 0);
  EXPECT_EQ(StoredLong(kVmKeyViewerMode), 1);
  EXPECT_EQ(StoredText(kVmKeyLineDrawing), "false");
}

TEST_F(PrefsSheet, SliderAtTheTopStoresFullBrightnessAndHandsItBack) {
  VmMazeSettings settings = Loaded();
  VmRegistry store(kVmSettingsCompany, kVmSettingsProduct, kVmSettingsSection, "");
  settings.SetHeadlightBrightness(store, 0.3f);
  int at = -1;
  EXPECT_EQ(Edit(settings,
                 [&](HWND sheet, HWND page) {
                   at = int(SendDlgItemMessageA(page, IDC_PREF_BRIGHTNESS, TBM_GETPOS, 0, 0));
                   SendDlgItemMessageA(page, IDC_PREF_BRIGHTNESS, TBM_SETPOS, TRUE, 0);
                   PalixPressDialogButton(sheet, IDOK);
                 }),
            1);
  EXPECT_EQ(at, 70);
  EXPECT_EQ(StoredLong(kVmKeyBrightness), 100);
  EXPECT_EQ(settings.m_headlightBrightness, 1.0f);
}

TEST_F(PrefsSheet, NinetyFivePercentComesBackAsItWent) {
  for (bool ok : {false, true}) {
    VmMazeSettings settings = Loaded();
    settings.m_headlightBrightness = 0.95f;  // the float 0.949999988
    EXPECT_EQ(Edit(settings, [&](HWND sheet, HWND) { PalixPressDialogButton(sheet, ok ? IDOK : IDCANCEL); }), 0)
        << (ok ? "OK" : "Cancel");
    EXPECT_EQ(settings.m_headlightBrightness, 0.95f) << (ok ? "OK" : "Cancel");
    // Left as it was shown, it is not written.
    EXPECT_FALSE(Stored(kVmKeyBrightness)) << (ok ? "OK" : "Cancel");
  }
}

TEST_F(PrefsSheet, AChosenMovementModeIsWrittenAndTakenOver) {
  VmMazeSettings settings = Loaded();
  EXPECT_EQ(Edit(settings,
                 [](HWND sheet, HWND page) {
                   SendDlgItemMessageA(page, IDC_PREF_VIEWER_MODE, CB_SETCURSEL, 1, 0);
                   PalixPressDialogButton(sheet, IDOK);
                 }),
            1);
  EXPECT_EQ(StoredLong(kVmKeyViewerMode), 1);
  EXPECT_EQ(settings.m_movementMode, 1);
  VmMazeSettings again = Loaded();
  EXPECT_EQ(again.m_movementMode, 1);
}

// Every control changed: the store and the record both get the new values;
// the settings without controls keep the record's own.
TEST_F(PrefsSheet, EveryControlReachesTheStoreAndTheRecord) {
  VmMazeSettings settings = Loaded();
  settings.SetAll(1, 0, 3, 4, 1.0f, 0, 0, 1, 1, 0, 0);  // scaling and qualities as if loaded so
  EXPECT_EQ(Edit(settings,
                 [](HWND sheet, HWND page) {
                   SendDlgItemMessageA(page, IDC_PREF_TEXT_QUALITY, CB_SETCURSEL, 2, 0);
                   SendDlgItemMessageA(page, IDC_PREF_VIEWER_MODE, CB_SETCURSEL, 2, 0);
                   SendDlgItemMessageA(page, IDC_PREF_COLLISION_MODE, CB_SETCURSEL, 0, 0);
                   Click(page, IDC_PREF_VIEWER_OVERRIDE);
                   Click(page, IDC_PREF_LINE_DRAWING);
                   Click(page, IDC_PREF_COLLISION_OVERRIDE);
                   Click(page, IDC_PREF_COLLISION_ALARM);
                   SendDlgItemMessageA(page, IDC_PREF_BRIGHTNESS, TBM_SETPOS, TRUE, 40);
                   PalixPressDialogButton(sheet, IDOK);
                 }),
            1);
  EXPECT_EQ(StoredLong(kVmKeyTextQuality), 2);
  EXPECT_EQ(StoredLong(kVmKeyCollisionMode), 0);
  EXPECT_EQ(StoredText(kVmKeyCollisionAlarm), "true");
  EXPECT_EQ(StoredText(kVmKeyCollisionOverride), "true");
  EXPECT_EQ(StoredLong(kVmKeyViewerMode), 2);
  EXPECT_EQ(StoredLong(kVmKeyBrightness), 60);
  EXPECT_EQ(StoredText(kVmKeyLineDrawing), "false");
  EXPECT_EQ(StoredText(kVmKeyViewerOverride), "true");
  EXPECT_EQ(settings.m_asciiTextQuality, 2);
  EXPECT_EQ(settings.m_collisionMode, 0);
  EXPECT_EQ(settings.m_collisionAlarm, 1);
  EXPECT_EQ(settings.m_collisionOverride, 1);
  EXPECT_EQ(settings.m_movementMode, 2);
  EXPECT_EQ(settings.m_headlightBrightness, 0.6f);
  EXPECT_EQ(settings.m_lineDrawing, 0);
  EXPECT_EQ(settings.m_movementOverride, 1);
  EXPECT_EQ(settings.m_scaleLargePatterns, 0);
  EXPECT_EQ(settings.m_qualityNormal, 3);
  EXPECT_EQ(settings.m_qualityMoving, 4);
  EXPECT_EQ(settings.m_headlightOn, 1);
}

// The same through the mouse, as a user on a desktop works the page: the
// window system's hit-testing finds every control of the page (not the tab
// control under it), clicks tick the check boxes, open a combo box's list
// and choose from it, the slider follows a drag, and a click on OK stores.
POINT ScreenCentre(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void MouseClick(POINT at) {
  PalixSendMouse(WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON);
  PalixSendMouse(WM_LBUTTONUP, at.x, at.y, 0);
  PalixPumpMessages();
}

TEST_F(PrefsSheet, TheMouseWorksEveryControlOfThePage) {
  VmMazeSettings settings = Loaded();
  std::vector<std::string> missed;
  EXPECT_EQ(Edit(settings,
                 [&](HWND sheet, HWND page) {
                   const int ids[] = {IDC_PREF_TEXT_QUALITY,     IDC_PREF_VIEWER_MODE,  IDC_PREF_VIEWER_OVERRIDE,
                                      IDC_PREF_LINE_DRAWING,     IDC_PREF_COLLISION_MODE, IDC_PREF_COLLISION_OVERRIDE,
                                      IDC_PREF_COLLISION_ALARM, IDC_PREF_BRIGHTNESS};
                   for (int id : ids)
                     if (WindowFromPoint(ScreenCentre(GetDlgItem(page, id))) != GetDlgItem(page, id))
                       missed.push_back(std::to_string(id));
                   MouseClick(ScreenCentre(GetDlgItem(page, IDC_PREF_COLLISION_ALARM)));
                   MouseClick(ScreenCentre(GetDlgItem(page, IDC_PREF_LINE_DRAWING)));
                   // The list opens under the combo box; "Examine" is its third row.
                   HWND mode = GetDlgItem(page, IDC_PREF_VIEWER_MODE);
                   MouseClick(ScreenCentre(mode));
                   HWND list = GetCapture();
                   if (!list || !SendMessageA(mode, CB_GETDROPPEDSTATE, 0, 0)) {
                     missed.push_back("the movement list");
                   } else {
                     RECT lr;
                     GetWindowRect(list, &lr);
                     MouseClick({(lr.left + lr.right) / 2, lr.top + (lr.bottom - lr.top) * 5 / 6});
                   }
                   // The thumb, at the top for full brightness, dragged to the bottom.
                   HWND slider = GetDlgItem(page, IDC_PREF_BRIGHTNESS);
                   RECT thumb, sr;
                   SendMessageA(slider, TBM_GETTHUMBRECT, 0, LPARAM(&thumb));
                   GetWindowRect(slider, &sr);
                   POINT from{sr.left + (thumb.left + thumb.right) / 2, sr.top + (thumb.top + thumb.bottom) / 2};
                   PalixSendMouse(WM_LBUTTONDOWN, from.x, from.y, MK_LBUTTON);
                   for (int y = from.y; y < sr.bottom + 10; y += 5) PalixSendMouse(WM_MOUSEMOVE, from.x, y, MK_LBUTTON);
                   PalixSendMouse(WM_LBUTTONUP, from.x, sr.bottom + 10, 0);
                   PalixPumpMessages();
                   MouseClick(ScreenCentre(GetDlgItem(sheet, IDOK)));
                 }),
            1);
  EXPECT_TRUE(missed.empty()) << "not reached by the mouse: " << ::testing::PrintToString(missed);
  EXPECT_EQ(StoredText(kVmKeyCollisionAlarm), "true");
  EXPECT_EQ(StoredText(kVmKeyLineDrawing), "false");
  EXPECT_EQ(StoredLong(kVmKeyViewerMode), 2);
  EXPECT_EQ(StoredLong(kVmKeyBrightness), 0);
  EXPECT_EQ(settings.m_movementMode, 2);
  EXPECT_EQ(settings.m_headlightBrightness, 0.0f);
}

// A combo box without a selection gives -1, which is written and handed
// back as it is.
TEST_F(PrefsSheet, AComboWithoutSelectionIsWrittenAsMinusOne) {
  VmMazeSettings settings = Loaded();
  settings.SetAll(1, 1, 0, 2, 1.0f, 0, 0, 9, 5, 0, 0);
  EXPECT_EQ(Edit(settings, [](HWND sheet, HWND) { PalixPressDialogButton(sheet, IDOK); }), 1);
  EXPECT_EQ(StoredLong(kVmKeyTextQuality), -1);
  EXPECT_EQ(StoredLong(kVmKeyCollisionMode), -1);
  EXPECT_EQ(settings.m_asciiTextQuality, -1);
  EXPECT_EQ(settings.m_collisionMode, -1);
}

TEST_F(PrefsSheet, CancelAndClosingWriteNothingAndChangeNothing) {
  struct Row {
    const char* what;
    std::function<void(HWND)> close;
  } rows[] = {
      {"Cancel", [](HWND sheet) { PalixPressDialogButton(sheet, IDCANCEL); }},
      {"the close box", [](HWND sheet) { SendMessageA(sheet, WM_CLOSE, 0, 0); }},
      {"left open", [](HWND) {}},
  };
  for (const Row& row : rows) {
    VmMazeSettings settings = Loaded();
    EXPECT_EQ(Edit(settings,
                   [&](HWND sheet, HWND page) {
                     SendDlgItemMessageA(page, IDC_PREF_VIEWER_MODE, CB_SETCURSEL, 1, 0);
                     SendDlgItemMessageA(page, IDC_PREF_BRIGHTNESS, TBM_SETPOS, TRUE, 50);
                     Click(page, IDC_PREF_COLLISION_ALARM);
                     row.close(sheet);
                   }),
              0)
        << row.what;
    EXPECT_EQ(settings.m_movementMode, 0) << row.what;
    EXPECT_EQ(settings.m_headlightBrightness, 1.0f) << row.what;
    EXPECT_EQ(settings.m_collisionAlarm, 0) << row.what;
    for (const char* key : kAllKeys) EXPECT_FALSE(Stored(key)) << row.what << ": " << key;
  }
  // No user at all: the sheet is dismissed.
  VmMazeSettings settings = Loaded();
  EXPECT_EQ(VmPrefs::EditSettings(nullptr, settings), 0);
  for (const char* key : kAllKeys) EXPECT_FALSE(Stored(key)) << key;
}

// OK leaves the page once in the sheet's own handler and once more in the
// standard OK processing: the values are saved twice, alike.
TEST_F(PrefsSheet, OkSavesThePageTwiceAndCancelNever) {
  struct CountingPage : VmMazeRlabPrefPage {
    int saves = 0;
    void SavePrefs() override {
      ++saves;
      VmMazeRlabPrefPage::SavePrefs();
    }
  };
  for (int button : {IDOK, IDCANCEL}) {
    CountingPage page;
    page.SetValues(1, 1, 0, 0, 1, 1.0f, 0, 0);
    VmPrefs sheet(IDS_VM_PREFERENCES, nullptr, 0);
    sheet.AddPage(&page);
    User user{[&](HWND h, HWND) { PalixPressDialogButton(h, button); }};
    Expect(user);
    EXPECT_EQ(sheet.DoModal(), button);
    EXPECT_EQ(page.saves, button == IDOK ? 2 : 0) << button;
    EXPECT_EQ(page.m_shown, 1);
  }
}

// A page that has never been shown has nothing to save.
TEST_F(PrefsSheet, APageNeverShownWritesNothing) {
  VmMazeRlabPrefPage page;
  page.SetValues(2, 0, 1, 1, 0, 0.5f, 1, 1);
  page.SavePrefs();
  EXPECT_EQ(page.m_shown, 0);
  for (const char* key : kAllKeys) EXPECT_FALSE(Stored(key)) << key;
}

TEST_F(PrefsSheet, FillingThePageRoundsTheBrightnessToWholePercent) {
  struct Row {
    float brightness;
    int percent;
  } rows[] = {{1.0f, 100}, {0.95f, 95}, {0.3f, 30}, {0.0f, 0}, {0.994f, 99}, {0.996f, 100}, {0.5f, 50}};
  for (const Row& row : rows) {
    VmMazeRlabPrefPage page;
    page.SetValues(1, 1, 0, 0, 1, row.brightness, 2, 0);
    EXPECT_EQ(page.m_brightnessPercent, row.percent) << row.brightness;
    EXPECT_EQ(page.m_movementMode, 2);
    EXPECT_EQ(page.m_initialMovementMode, 2);
  }
  VmMazeRlabPrefPage unfilled;
  EXPECT_EQ(unfilled.m_lineDrawing, -1);
  EXPECT_EQ(unfilled.m_movementMode, -1);
  EXPECT_EQ(unfilled.m_movementOverride, 0);
  EXPECT_EQ(unfilled.m_asciiTextQuality, -1);
  EXPECT_EQ(unfilled.m_collisionAlarm, 0);
  EXPECT_EQ(unfilled.m_collisionMode, -1);
  EXPECT_EQ(unfilled.m_collisionOverride, 0);
  EXPECT_EQ(unfilled.m_sliderMax, 100);
}

TEST_F(PrefsSheet, RunTimeClasses) {
  EXPECT_STREQ(RUNTIME_CLASS(VmPrefs)->m_lpszClassName, "VmPrefs");
  EXPECT_STREQ(RUNTIME_CLASS(VmMazePrefPage)->m_lpszClassName, "VmMazePrefPage");
  EXPECT_STREQ(RUNTIME_CLASS(VmMazeRlabPrefPage)->m_lpszClassName, "VmMazeRlabPrefPage");
  EXPECT_TRUE(RUNTIME_CLASS(VmPrefs)->IsDerivedFrom(RUNTIME_CLASS(CPropertySheet)));
  EXPECT_TRUE(RUNTIME_CLASS(VmMazeRlabPrefPage)->IsDerivedFrom(RUNTIME_CLASS(VmMazePrefPage)));
  EXPECT_TRUE(RUNTIME_CLASS(VmMazePrefPage)->IsDerivedFrom(RUNTIME_CLASS(CPropertyPage)));
  EXPECT_EQ(RUNTIME_CLASS(VmPrefs)->m_pfnCreateObject, nullptr);
  CObject* made = RUNTIME_CLASS(VmMazeRlabPrefPage)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(VmMazeRlabPrefPage)));
  delete made;
  CObject* base = RUNTIME_CLASS(VmMazePrefPage)->CreateObject();
  ASSERT_NE(base, nullptr);
  EXPECT_FALSE(base->IsKindOf(RUNTIME_CLASS(VmMazeRlabPrefPage)));
  delete base;
}

using IniList = std::vector<std::pair<std::string, std::string>>;

// On Win32s each new name is appended to the INI section, so the file shows
// the order in which OK wrote the values.
TEST_F(PrefsSheet, OkWritesInItsOrder) {
  // Run in a fresh process: the Windows flavour is asked once per module.
  auto body = [&] {
    // Only the collision sound changed: only it is written.
    VmMazeSettings settings = Loaded();
    int changed = Edit(settings, [](HWND sheet, HWND page) {
      Click(page, IDC_PREF_COLLISION_ALARM);
      PalixPressDialogButton(sheet, IDOK);
    });
    FRESH_CHECK(changed == 1 && settings.m_collisionAlarm == 1, "the alarm taken over");
    IniList want = {{"Collision Alarm", "true"}};
    FRESH_CHECK(IniValues() == want, IniText());

    // Everything changed, walk to fly among it: the collision values, the
    // movement mode, the brightness, then the drag line and the override.
    std::filesystem::remove(dir_ + "/palix/windows/Tarnis.ini");
    VmMazeSettings fresh = Loaded();
    changed = Edit(fresh, [](HWND sheet, HWND page) {
      SendDlgItemMessageA(page, IDC_PREF_TEXT_QUALITY, CB_SETCURSEL, 0, 0);
      SendDlgItemMessageA(page, IDC_PREF_COLLISION_MODE, CB_SETCURSEL, 0, 0);
      Click(page, IDC_PREF_COLLISION_ALARM);
      Click(page, IDC_PREF_COLLISION_OVERRIDE);
      SendDlgItemMessageA(page, IDC_PREF_VIEWER_MODE, CB_SETCURSEL, 1, 0);
      SendDlgItemMessageA(page, IDC_PREF_BRIGHTNESS, TBM_SETPOS, TRUE, 30);
      Click(page, IDC_PREF_LINE_DRAWING);
      Click(page, IDC_PREF_VIEWER_OVERRIDE);
      PalixPressDialogButton(sheet, IDOK);
    });
    FRESH_CHECK(changed == 1 && fresh.m_movementMode == 1, "fly taken over");
    want = {{"AsciiText Quality", "0"},          {"Collision Mode", "0"},
            {"Collision Alarm", "true"},         {"Override Collision Mode", "true"},
            {"Viewer Mode", "1"},                {"Headlight Brightness", "70"},
            {"Mouse movement line drawing", "false"}, {"Override Scene Viewer Mode", "true"}};
    FRESH_CHECK(IniValues() == want, IniText());
    VmMazeSettings back = Loaded();
    FRESH_CHECK(back.m_movementMode == 1 && back.m_headlightBrightness == 0.7f, IniText());

    // Cancel leaves the file as it was.
    std::string before = IniText();
    Edit(back, [](HWND sheet, HWND page) {
      SendDlgItemMessageA(page, IDC_PREF_VIEWER_MODE, CB_SETCURSEL, 2, 0);
      PalixPressDialogButton(sheet, IDCANCEL);
    });
    FRESH_CHECK(IniText() == before, IniText());
    std::filesystem::remove_all(dir_);  // the fresh process's own folder
  };
  RUN_IN_FRESH_PROCESS("win32s", body());
}

// A picture of the sheet for people to look at (in the build folder).
TEST_F(PrefsSheet, Picture) {
  VmMazeSettings settings = Loaded();
  settings.SetAll(1, 1, 0, 2, 0.3f, 1, 1, 2, 1, 1, 0);
  bool written = false;
  Edit(settings, [&](HWND sheet, HWND) {
    SetWindowPos(sheet, nullptr, 30, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT r;
    GetWindowRect(sheet, &r);
    written = ctltest::WriteDesktopPng(ctltest::ScreenshotPath("preferences.png"), r.right - r.left + 60,
                                       r.bottom - r.top + 60, {sheet});
    PalixPressDialogButton(sheet, IDCANCEL);
  });
  EXPECT_TRUE(written);
  ExpectMatchesReference(ctltest::ScreenshotPath("preferences.png"), "preferences");
}

}  // namespace
