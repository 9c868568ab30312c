// The preference sheet under X, used with the mouse as a person would: a
// click toggles a check box, a click on a combo box opens its list (a
// window of its own) and a click on an item chooses it, a drag moves the
// brightness slider, Tab leaves the page drawn, and OK stores what was
// chosen. Help from the menu, the panel and the sheet says in a box and on
// stderr that no help document is there; a panel click on a machine
// without a sound device prints no ALSA reports.
#include <afxdlgs.h>
#include <fcntl.h>

#include <fstream>
#include <map>
#include <sstream>

#include "XDesktop.h"

namespace {

using namespace xdesktop;
using namespace std::chrono_literals;

constexpr int kCollisionSound = 1015;
constexpr int kMovementMode = 1012;
constexpr int kBrightness = 1010;
constexpr int kMovementModes = 3;  // "Walk", "Fly", "Examine"

// Where the controls lie in the preference sheet, relative to the sheet
// window's top-left corner. The sheet is laid out by our own window system
// from the same template and the same fonts (at a fixed 96 pixels per
// inch) whatever the display, so the same sheet made headless in this
// process shows where palix's sheet has them.
struct SheetLayout {
  std::map<int, RECT> items;  // page controls and the sheet's buttons
  RECT page{}, thumb{};       // the slider's thumb, in sheet coordinates
  bool made = false;
};

RECT InSheet(HWND sheet, HWND w) {
  RECT s, r;
  GetWindowRect(sheet, &s);
  GetWindowRect(w, &r);
  OffsetRect(&r, -s.left, -s.top);
  return r;
}

SheetLayout PreferenceSheetLayout() {
  static SheetLayout layout = [] {
    SheetLayout out;
    // This process's window system stays headless from here on.
    setenv("PALIX_DISPLAY", "headless", 1);
    CPropertyPage page(174);
    CPropertySheet sheet("Preferences");
    sheet.AddPage(&page);
    struct Ctx {
      SheetLayout* out;
      CPropertyPage* page;
    } ctx{&out, &page};
    PalixScriptDialog(
        [](HWND h, void* c) {
          auto* ctx = static_cast<Ctx*>(c);
          HWND p = ctx->page->GetSafeHwnd();
          ctx->out->page = InSheet(h, p);
          for (int id : {kCollisionSound, kMovementMode, kBrightness, 1119, 1011, 1008, 1013, 1014})
            ctx->out->items[id] = InSheet(h, GetDlgItem(p, id));
          for (int id : {IDOK, IDCANCEL, ID_HELP}) ctx->out->items[id] = InSheet(h, GetDlgItem(h, id));
          HWND slider = GetDlgItem(p, kBrightness);
          RECT thumb;
          SendMessageA(slider, TBM_GETTHUMBRECT, 0, LPARAM(&thumb));
          RECT sr = ctx->out->items[kBrightness];
          OffsetRect(&thumb, sr.left, sr.top);
          ctx->out->thumb = thumb;
          ctx->out->made = true;
          PalixPressDialogButton(h, IDCANCEL);
        },
        &ctx);
    sheet.DoModal();
    unsetenv("PALIX_DISPLAY");
    return out;
  }();
  return layout;
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A text setting of the viewer ("true" and "false" are stored as text).
std::string ReadTextSetting(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmire\\VR Palix Plug-In\\Graphics module", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return "";
  char text[64] = "";
  DWORD type = 0, size = sizeof text - 1;
  LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_SZ ? std::string(text) : "";
}

std::string FileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The pixels of `r` of a window's picture `width` pixels wide.
std::vector<uint32_t> Area(const std::vector<uint32_t>& px, int width, const RECT& r) {
  std::vector<uint32_t> out;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (x >= 0 && y >= 0 && x < width && size_t(y) * width + x < px.size()) out.push_back(px[size_t(y) * width + x]);
  return out;
}

struct XPrefs : XDesktop {
  std::string log;  // palix's standard error

  void SetUp() override {
    layout = PreferenceSheetLayout();
    XDesktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(layout.made) << "the sheet's layout could not be made";
    log = settings + "/palix_stderr.txt";
  }

  // palix with a page of `width` x `height` pixels, its standard output and
  // error in the log file.
  void StartViewer(int width, int height) {
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    pageHeight = height;
    pid_t pid = fork();
    if (pid == 0) {
      int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
      }
      execl(PALIX_PROGRAM, PALIX_PROGRAM, "--module", PALIX_MODULE, "--size", size.c_str(), PALIX_EXAMPLES "/welcome.wrl",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    viewer = pid;
    frame = WaitForFrame();
    ASSERT_NE(frame, 0u) << "palix opened no X window";
    int w = 0, h = 0;
    WorldShown(frame, w, h);
    Origin(frame, fx, fy);
    fw = w;
    fh = h;
  }

  // The window's top-left corner on the screen.
  void Origin(Window w, int& x, int& y) {
    Window child;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
  }

  void ClickAt(int x, int y) {
    MoveTo(x, y);
    Button(1, true);
    Button(1, false);
  }

  // The right-button menu's item `up` places from the bottom ("Help Index"
  // is 3, "Preferences..." 4), chosen with the keyboard.
  // The menu's window, or 0 when none opened.
  Window MenuItemFromTheBottom(int up) {
    size_t before = TopLevels(dpy).size();
    MoveTo(fx + fw / 2, fy + pageHeight / 3);
    Button(3, true);
    Button(3, false);
    Window menu = WaitForTopLevels(before + 1);
    if (!menu) return 0;
    Key(XK_Up, up);
    Key(XK_Return);
    return menu;
  }

  // Waits for a topmost window other than the frame and `gone`.
  Window WaitForNewTop(Window gone) {
    Window top = 0;
    WaitUntil([&] {
      std::vector<Window> tops = TopLevels(dpy);
      top = tops.empty() ? 0 : tops.back();
      return top && top != frame && top != gone;
    });
    return top != frame && top != gone ? top : 0;
  }

  // Closes the box in which palix says why Help opened nothing (captioned
  // "palix") with a click on its OK button, along the bottom in the middle,
  // as a person would: clicked again, seconds apart, while the box stays
  // (it may not take clicks yet when it first shows). Whether it showed and
  // went.
  bool CloseHelpBox() {
    Window box = 0;
    WaitUntil([&] {
      for (Window w : TopLevels(dpy))
        if (TextProperty(dpy, w, "WM_NAME") == "palix") box = w;
      return box != 0;
    });
    if (!box) return false;
    auto last = std::chrono::steady_clock::now() - 1h;
    return WaitUntil([&] {
      std::vector<Window> tops = TopLevels(dpy);
      if (std::find(tops.begin(), tops.end(), box) == tops.end()) return true;
      if (std::chrono::steady_clock::now() - last > 2s) {
        // (The box may lie partly off the screen: it is not grabbed.)
        RECT r = RootRect(dpy, box);
        ClickAt((r.left + r.right) / 2, r.bottom - 28);
        last = std::chrono::steady_clock::now();
      }
      return false;
    });
  }

  // Waits until palix's standard error holds `text` `times` times.
  bool WaitForLog(const std::string& text, size_t times = 1) {
    return WaitUntil([&] { return Count(FileText(log), text) >= times; });
  }

  // The window's picture once `area` of it differs from `before` in more
  // than `least` pixels and has stopped changing (or after the deadline,
  // when it never does).
  std::vector<uint32_t> AfterChange(Window w, const std::vector<uint32_t>& before, const RECT& area, size_t least) {
    int width = 0, height = 0;
    WaitUntil([&] {
      std::vector<uint32_t> now = Grab(dpy, w, width, height);
      return now.size() == before.size() && Differing(Area(before, width, area), Area(now, width, area)) > least;
    });
    return Settled(w, width, height, 1);
  }

  SheetLayout layout;
  Window frame = 0;
  int fx = 0, fy = 0, fw = 0, fh = 0;
  int pageHeight = 0;  // the page, with the panel at its bottom, starts the frame
};

TEST_F(XPrefs, ThePreferencePageTakesTheMouseAndStaysDrawn) {
  StartViewer(400, 300);
  size_t base = TopLevels(dpy).size();
  Window menu = MenuItemFromTheBottom(4);
  ASSERT_NE(menu, 0u) << "no popup menu appeared";
  Window sheet = WaitForNewTop(menu);
  ASSERT_NE(sheet, 0u) << "the preference sheet did not open";
  int sx = 0, sy = 0, sw = 0, sh = 0;
  Origin(sheet, sx, sy);
  auto at = [&](const RECT& r) { return POINT{sx + Centre(r).x, sy + Centre(r).y}; };
  MoveTo(at(layout.page).x, at(layout.page).y);
  std::vector<uint32_t> opened = Settled(sheet, sw, sh, 1);
  ASSERT_FALSE(opened.empty());
  Save(sheet, "prefs_1_opened");

  // A click on "Sound on collision" ticks it: its box changes.
  RECT sound = layout.items[kCollisionSound];
  POINT p = at(sound);
  ClickAt(sx + sound.left + 5, p.y);
  std::vector<uint32_t> ticked = AfterChange(sheet, opened, sound, 10);
  EXPECT_GT(Differing(Area(opened, sw, sound), Area(ticked, sw, sound)), 10u) << "the check box took no click";

  // A click on the movement combo box opens its list, a window of its own
  // that shows the three modes; a click on "Examine" chooses it.
  size_t withSheet = TopLevels(dpy).size();
  p = at(layout.items[kMovementMode]);
  ClickAt(p.x, p.y);
  Window list = WaitForTopLevels(withSheet + 1);
  ASSERT_NE(list, 0u) << "a click on the combo box opened no list";
  int lx = 0, ly = 0, lw = 0, lh = 0;
  Origin(list, lx, ly);
  std::vector<uint32_t> listed = Settled(list, lw, lh, 1);
  size_t dark = 0;
  for (uint32_t c : listed) dark += c == 0;
  EXPECT_GT(dark, 30u) << "the list shows no text";
  Save(list, "prefs_2_list");
  ClickAt(lx + lw / 2, ly + lh * 5 / (2 * kMovementModes));  // the third row
  EXPECT_NE(WaitForTopLevels(withSheet), 0u) << "the list stayed open after a click on an item";

  // The slider follows a drag of its thumb to the bottom ("Off").
  std::vector<uint32_t> beforeDrag = Settled(sheet, sw, sh, 1);
  POINT thumb = at(layout.thumb);
  RECT slider = layout.items[kBrightness];
  MoveTo(thumb.x, thumb.y);
  Button(1, true);
  for (int y = thumb.y; y <= sy + slider.bottom + 10; y += 8) MoveTo(thumb.x, y);
  Button(1, false);
  std::vector<uint32_t> dragged = AfterChange(sheet, beforeDrag, slider, 20);
  EXPECT_GT(Differing(Area(beforeDrag, sw, slider), Area(dragged, sw, slider)), 20u) << "the slider did not move";
  Save(sheet, "prefs_3_changed");

  // Tab moves the focus on; the page stays drawn (only focus marks change).
  MoveTo(at(layout.page).x, at(layout.page).y);
  std::vector<uint32_t> beforeTab = Settled(sheet, sw, sh, 1);
  Key(XK_Tab);
  RECT whole{0, 0, sw, sh};
  std::vector<uint32_t> afterTab = AfterChange(sheet, beforeTab, whole, 0);  // the focus moved
  size_t changed = Differing(Area(beforeTab, sw, layout.page), Area(afterTab, sw, layout.page));
  EXPECT_LT(changed, size_t(600)) << "Tab blanked the page";
  Save(sheet, "prefs_4_after_tab");

  // The sheet's Help: no help document, a box and a line that say so.
  p = at(layout.items[ID_HELP]);
  ClickAt(p.x, p.y);
  EXPECT_TRUE(WaitForLog("palix: help HELP_CONTEXT")) << FileText(log);
  EXPECT_TRUE(CloseHelpBox()) << "no box said there is no help, or its OK did not close it";

  // OK stores what the mouse chose.
  p = at(layout.items[IDOK]);
  ClickAt(p.x, p.y);
  EXPECT_NE(WaitForTopLevels(base), 0u) << "OK did not close the sheet";
  EXPECT_TRUE(WaitForSetting("Viewer Mode", 2)) << "choosing Examine was not stored";
  EXPECT_EQ(ReadTextSetting("Collision Alarm"), "true");
  DWORD brightness = 100;
  EXPECT_TRUE(ReadSetting("Headlight Brightness", brightness));
  EXPECT_LE(brightness, 10u) << "the slider dragged to Off stored " << brightness;
}

TEST_F(XPrefs, HelpAndThePanelSayWhatTheyCouldNotDo) {
  StartViewer(640, 300);
  // The menu's Help Index asks for the help document beside the module.
  ASSERT_NE(MenuItemFromTheBottom(3), 0u) << "no popup menu appeared";
  EXPECT_TRUE(WaitForLog("palix: help HELP_FINDER")) << FileText(log);
  EXPECT_TRUE(WaitForLog("NPPalix.hlp\": no help document there")) << FileText(log);
  EXPECT_TRUE(CloseHelpBox()) << "no box said there is no help, or its OK did not close it";

  // The panel runs along the bottom of the page, 36 pixels high.
  int panelY = fy + pageHeight - 36 + 12;
  ClickAt(fx + 460, panelY);  // "?"
  EXPECT_TRUE(WaitForLog("palix: help HELP_FINDER", 2)) << FileText(log);
  EXPECT_TRUE(CloseHelpBox()) << "no box said there is no help, or its OK did not close it";
  // Clicks that click: without a sound device nothing of ALSA's is
  // printed, and at most one line says there is no sound.
  std::string headlight = ReadTextSetting("Headlight On");
  ClickAt(fx + 120, panelY);  // Fly
  ClickAt(fx + 70, panelY);   // Walk
  ClickAt(fx + 300, panelY);  // Headlight
  EXPECT_TRUE(WaitForSetting("Viewer Mode", 0));
  // The last click has been taken, and its sound asked for, once the
  // headlight has changed; the sound of the first click was played by then.
  EXPECT_TRUE(WaitUntil([&] { return ReadTextSetting("Headlight On") != headlight; }));
  std::string err = FileText(log);
  EXPECT_EQ(Count(err, "ALSA lib"), 0u) << err;
  EXPECT_LE(Count(err, "no sound device"), 1u) << err;
}

}  // namespace
