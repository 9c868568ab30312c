// The control panel over the headless window system and the manual clock:
// hit tests, the selected look that follows the settings, presses, the
// commands that reach the plug-in window, the click, the flashes and the
// busy meter.
#include <cstring>
#include "../pictures/reference_picture.h"
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ctl_test_util.h"
#include "panel_test_util.h"
#include "shell/VmControlPanel.h"

namespace {

using namespace ctltest;
using paneltest::BitmapPixels;

constexpr int kPanelTop = 200;
constexpr int kWidth = 640;
// The part of the image the panel shows: its last two columns and rows lie
// under the black border.
constexpr int kVisibleWidth = 478;
constexpr int kVisibleHeight = 30;
constexpr DWORD kBlack = 0;

DWORD Rgb(COLORREF c) { return (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c); }

class Panel : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    PalixSoundLogClear();
    int w, h;
    base_ = BitmapPixels(VmControlPanel::kBaseImage, &w, &h);
    selected_ = BitmapPixels(VmControlPanel::kSelectedImage, &w, &h);
    held_ = BitmapPixels(VmControlPanel::kHeldImage, &w, &h);
    ASSERT_EQ(w, 480);
    ASSERT_EQ(h, 32);
    target_.Attach(Parent(kWidth, 240));
  }
  void TearDown() override {
    panel_.reset();
    target_.Detach();
    ControlTest::TearDown();
  }

  // The panel object, and its window unless `window` is false.
  VmControlPanel& Make(bool window = true) {
    panel_ = std::make_unique<VmControlPanel>(&target_, VmPanelSettings{&mode_, &headlight_});
    if (window) MakeWindow();
    return *panel_;
  }
  void MakeWindow() {
    CSize size = panel_->GetSize();
    ASSERT_TRUE(panel_->Create(NULL, "", WS_CHILD | WS_VISIBLE, CRect(0, kPanelTop, kWidth, kPanelTop + size.cy),
                               &target_, 100));
    Pump();
  }
  HWND Hwnd() { return panel_->GetSafeHwnd(); }

  std::vector<DWORD> Shown() {
    int w, h;
    std::vector<DWORD> px = Pixels(Hwnd(), &w, &h);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, 36);
    return px;
  }
  // Pixels of the button's image rectangle on the panel that differ from
  // the same rectangle of `image`.
  static int Differences(const std::vector<DWORD>& shown, int button, const std::vector<DWORD>& image) {
    CRect r = VmControlPanel::GetImageRect(button);
    int n = 0;
    for (int y = r.top; y < r.bottom && y < kVisibleHeight; ++y)
      for (int x = r.left; x < r.right && x < kVisibleWidth; ++x)
        if ((shown[size_t(y + 2) * kWidth + x + 2] & 0xFFFFFF) != image[size_t(y) * 480 + x]) ++n;
    return n;
  }
  std::vector<Note> Commands() {
    std::vector<Note> out;
    for (const Note& n : Only(WM_COMMAND))
      if (n.hwnd == target_.GetSafeHwnd()) out.push_back(n);
    return out;
  }

  int mode_ = 0;
  int headlight_ = 1;
  CWnd target_;
  std::unique_ptr<VmControlPanel> panel_;
  std::vector<DWORD> base_, selected_, held_;
};

TEST(PanelHitTest, EveryButtonAnswersInsideItsRectangleOnly) {
  struct Row {
    int x, y, button;
  } rows[] = {
      {50, 10, 1},   {101, 10, -1}, {35, 10, -1},  {0, 0, 0},     {34, 31, 0},   {43, 0, 1},   {99, 31, 1},
      {100, 5, -1},  {102, 5, -1},  {103, 5, 2},   {135, 31, 2},  {136, 0, -1},  {137, 9, -1}, {138, 0, 3},
      {231, 31, 3},  {232, 0, -1},  {240, 0, -1},  {241, 0, 5},   {362, 31, 5},  {363, 0, -1}, {372, 0, -1},
      {373, 0, 4},   {437, 31, 4},  {438, 0, -1},  {452, 0, -1},  {453, 0, 6},   {469, 31, 6}, {470, 0, -1},
      {50, 32, -1},  {50, -1, -1},  {-1, 10, -1},  {479, 10, -1},
  };
  for (const Row& row : rows)
    EXPECT_EQ(VmControlPanel::HitTest(CPoint(row.x, row.y)), row.button) << "(" << row.x << ", " << row.y << ")";
}

TEST(PanelHitTest, MovementModesHaveTheirButtonsAndOthersNone) {
  struct Row {
    int mode, button;
  } rows[] = {{0, 1}, {1, 2}, {2, 3}, {3, -1}, {-1, -1}, {7, -1}, {65535, -1}};
  for (const Row& row : rows) EXPECT_EQ(VmControlPanel::ButtonOfMode(row.mode), row.button) << row.mode;
}

TEST_F(Panel, IsTheImagePlusItsBorder) {
  Make(false);
  EXPECT_EQ(panel_->GetSize(), CSize(484, 36));
}

TEST_F(Panel, SelectedButtonsFollowTheSettings) {
  Make();
  struct Row {
    int mode, headlight;
    std::set<int> selected;
  } rows[] = {
      {0, 1, {1, 5}}, {1, 1, {2, 5}}, {2, 0, {3}}, {1, 0, {2}},
      // A "Viewer Mode" outside 0 .. 2 lights no mode button.
      {3, 1, {5}},    {-1, 0, {}},    {7, 0, {}},
  };
  for (const Row& row : rows) {
    mode_ = row.mode;
    headlight_ = row.headlight;
    panel_->Refresh();
    std::vector<DWORD> shown = Shown();
    for (int b = 0; b < VmControlPanel::kButtonCount; ++b) {
      bool on = row.selected.count(b) != 0;
      EXPECT_EQ(Differences(shown, b, on ? selected_ : base_), 0)
          << "button " << b << (on ? " selected" : " up") << " in mode " << row.mode << ", headlight "
          << row.headlight;
    }
  }
  // The border is black.
  std::vector<DWORD> shown = Shown();
  for (int x : {0, 1, 480, 481, 639})
    for (int y : {0, 1, 32, 33, 35}) EXPECT_EQ(shown[size_t(y) * kWidth + x], kBlack) << x << "," << y;
}

// The panel is as wide as the page; the strip keeps its size and place.
// Right of it, in a wider window, the panel is black, and so is the
// strip's own ground, so the strip runs on into the panel without a seam;
// in a narrower window the strip is cut at the panel's edge (the buttons
// beyond it, Reset and Help at 320 pixels, stay on the popup menu).
TEST_F(Panel, WiderWindowsAreBlackBeyondTheStripAndNarrowerOnesCutIt) {
  mode_ = -1;  // nothing selected: the panel shows the base strip
  headlight_ = 0;
  for (int width : {800, 320}) {
    SetWindowPos(Parent(), nullptr, 0, 0, width, 240, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Make(false);
    ASSERT_TRUE(panel_->Create(NULL, "", WS_CHILD | WS_VISIBLE, CRect(0, kPanelTop, width, kPanelTop + 36),
                               &target_, 100));
    int w, h;
    std::vector<DWORD> shown = Pixels(Hwnd(), &w, &h);
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, 36);
    // Right of the last button the strip is ground; from there on all is black.
    int firstBlack = VmControlPanel::GetImageRect(VmControlPanel::kHelpIndex).right + 2;
    int off = 0;
    for (int y = 0; y < h; ++y)
      for (int x = firstBlack; x < w; ++x) off += (shown[size_t(y) * w + x] & 0xFFFFFF) != kBlack;
    EXPECT_EQ(off, 0) << "pixels right of the strip that are not black, " << width << " wide";
    // What the panel shows of the strip is the strip, cut or not.
    int diff = 0;
    for (int y = 2; y < 2 + kVisibleHeight; ++y)
      for (int x = 2; x < std::min(w, 2 + kVisibleWidth); ++x)
        diff += (shown[size_t(y) * w + x] & 0xFFFFFF) != base_[size_t(y - 2) * 480 + x - 2];
    EXPECT_EQ(diff, 0) << width << " wide";
    // The buttons keep their places: the headlight answers at 300 either way.
    Notes().clear();
    Click(Hwnd(), 300, 10);
    ASSERT_EQ(Commands().size(), 1u) << width << " wide";
    EXPECT_EQ(Commands()[0].wParam, WPARAM(VmControlPanel::kCmdHeadlight));
    panel_.reset();
    Pump();
  }
}

TEST_F(Panel, ClicksSendTheButtonsCommandsToThePlugInWindow) {
  Make();
  struct Row {
    int x, y, mode;
    UINT command;  // 0: none
  } rows[] = {
      {17, 16, 0, 32810}, {50, 10, 1, 32807}, {120, 10, 0, 32808}, {180, 20, 0, 32806}, {300, 10, 0, 32800},
      {400, 10, 0, 32796}, {460, 10, 0, 57666},
      {50, 10, 0, 0},   // walk while walking
      {120, 10, 1, 0},  // fly while flying
      {101, 10, 0, 0},  {35, 10, 0, 0}, {600, 10, 0, 0},
  };
  for (const Row& row : rows) {
    mode_ = row.mode;
    panel_->Refresh();
    Notes().clear();
    PalixSoundLogClear();
    Click(Hwnd(), row.x, row.y);
    Advance(VmControlPanel::kFlashTime);
    std::vector<Note> commands = Commands();
    std::string where = "(" + std::to_string(row.x) + ", " + std::to_string(row.y) + ")";
    if (!row.command) {
      EXPECT_TRUE(commands.empty()) << where;
      EXPECT_EQ(PalixSoundLogCount(), 0u) << where;
      continue;
    }
    ASSERT_EQ(commands.size(), 1u) << where;
    EXPECT_EQ(commands[0].wParam, WPARAM(row.command)) << where;  // the id, notification code 0
    EXPECT_EQ(commands[0].lParam, 0) << where;
    EXPECT_EQ(PalixSoundLogCount(), 1u) << where;
    EXPECT_EQ(GetCapture(), nullptr) << where;
  }
}

TEST_F(Panel, TheClickIsTheModulesWaveResource) {
  Make();
  Click(Hwnd(), 120, 10);
  ASSERT_EQ(PalixSoundLogCount(), 1u);
  PALIXSOUNDRECORD r{};
  ASSERT_TRUE(PalixSoundLogEntry(0, &r));
  EXPECT_EQ(r.flags, UINT(SND_ASYNC | SND_NODEFAULT | SND_MEMORY));
  EXPECT_TRUE(r.format_ok);
  EXPECT_EQ(r.channels, 1);
  EXPECT_EQ(r.bits_per_sample, 8);
  EXPECT_EQ(r.samples_per_second, 22050u);
  EXPECT_EQ(r.data_bytes, 1518u);
}

TEST_F(Panel, APressShowsTheHeldLookUntilTheMouseLeavesAndAReleaseOutsideDoesNothing) {
  Make();
  ASSERT_EQ(Differences(Shown(), VmControlPanel::kFly, base_), 0);
  SendMessageA(Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 10));
  EXPECT_EQ(GetCapture(), Hwnd());
  EXPECT_EQ(Differences(Shown(), VmControlPanel::kFly, held_), 0);
  SendMessageA(Hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, 20));
  EXPECT_EQ(Differences(Shown(), VmControlPanel::kFly, base_), 0);
  SendMessageA(Hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(110, 30));
  EXPECT_EQ(Differences(Shown(), VmControlPanel::kFly, held_), 0);
  SendMessageA(Hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 30));
  SendMessageA(Hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(100, 30));
  Pump();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(PalixSoundLogCount(), 0u);
  EXPECT_EQ(Differences(Shown(), VmControlPanel::kFly, base_), 0);
  // The next press starts afresh.
  Click(Hwnd(), 120, 10);
  EXPECT_EQ(Commands().size(), 1u);
}

TEST_F(Panel, ResetFlashesThenClicksAndHelpClicksThenFlashes) {
  mode_ = 1;
  Make();
  // Reset camera: the command at once, the selected look for 250 ms, then
  // the normal look and the click.
  Click(Hwnd(), 400, 10);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].wParam, WPARAM(32796));
  EXPECT_EQ(Differences(Shown(), VmControlPanel::kResetCamera, selected_), 0);
  EXPECT_EQ(PalixSoundLogCount(), 0u);
  Advance(VmControlPanel::kFlashTime - 1);
  EXPECT_EQ(Differences(Shown(), VmControlPanel::kResetCamera, selected_), 0);
  EXPECT_EQ(PalixSoundLogCount(), 0u);
  Advance(1);
  EXPECT_EQ(Differences(Shown(), VmControlPanel::kResetCamera, base_), 0);
  EXPECT_EQ(PalixSoundLogCount(), 1u);
  Advance(1000);
  EXPECT_EQ(PalixSoundLogCount(), 1u);

  // Help index: the click and the command at once, then the flash, no
  // second click.
  Notes().clear();
  PalixSoundLogClear();
  Click(Hwnd(), 460, 10);
  ASSERT_EQ(Commands().size(), 1u);
  EXPECT_EQ(Commands()[0].wParam, WPARAM(57666));
  EXPECT_EQ(PalixSoundLogCount(), 1u);
  EXPECT_EQ(Differences(Shown(), VmControlPanel::kHelpIndex, selected_), 0);
  Advance(VmControlPanel::kFlashTime);
  EXPECT_EQ(Differences(Shown(), VmControlPanel::kHelpIndex, base_), 0);
  EXPECT_EQ(PalixSoundLogCount(), 1u);
  // The mode button kept its selected look throughout.
  EXPECT_EQ(Differences(Shown(), VmControlPanel::kFly, selected_), 0);
}

TEST_F(Panel, APressDuringAFlashEndsTheFlashFirst) {
  Make();
  Click(Hwnd(), 400, 10);  // reset: flashing, its click still to come
  EXPECT_EQ(PalixSoundLogCount(), 0u);
  Click(Hwnd(), 300, 10);  // headlight
  EXPECT_EQ(PalixSoundLogCount(), 2u);
  EXPECT_EQ(Differences(Shown(), VmControlPanel::kResetCamera, base_), 0);
  Advance(VmControlPanel::kFlashTime);
  EXPECT_EQ(PalixSoundLogCount(), 2u);
  EXPECT_EQ(Commands().size(), 2u);
}

TEST_F(Panel, TwoQuickClicksAreTwoPresses) {
  mode_ = 2;
  Make();
  POINT at{120, 10};
  ClientToScreen(Hwnd(), &at);
  for (int i = 0; i < 2; ++i) {
    PalixSendMouse(WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON);
    PalixSendMouse(WM_LBUTTONUP, at.x, at.y, 0);
    Pump();
  }
  EXPECT_EQ(Commands().size(), 2u);
  EXPECT_EQ(PalixSoundLogCount(), 2u);
}

// The plug-in window deletes the view, and with it the settings record,
// before it destroys the panel.
TEST_F(Panel, APanelDestroyedDuringAFlashMakesNoLateClickAndReadsNoSettings) {
  auto mode = std::make_unique<int>(1);
  auto headlight = std::make_unique<int>(1);
  panel_ = std::make_unique<VmControlPanel>(&target_, VmPanelSettings{mode.get(), headlight.get()});
  MakeWindow();
  Click(Hwnd(), 400, 10);
  mode.reset();
  headlight.reset();
  panel_->DestroyWindow();
  panel_.reset();
  Advance(VmControlPanel::kFlashTime);
  EXPECT_EQ(PalixSoundLogCount(), 0u);
  EXPECT_EQ(Commands().size(), 1u);
}

// What the meter shows on the panel: for each of the 32 cells, whether it
// is lit in its ramp colour (1), black (0) or anything else (-1); the gaps
// between cells must be black.
std::vector<int> MeterCells(const std::vector<DWORD>& shown, bool* gapsBlack) {
  std::vector<int> cells;
  *gapsBlack = true;
  for (int row = 0; row < 4; ++row) {
    int y = 2 + 1 + row;
    for (int i = 0; i < VmBusyMeter::kCells; ++i) {
      int left = 2 + 47 + 12 * i;
      DWORD lit = Rgb(VmBusyMeter::CellColour(i));
      int state = shown[size_t(y) * kWidth + left] == lit ? 1 : shown[size_t(y) * kWidth + left] == kBlack ? 0 : -1;
      for (int x = left; x < left + 10; ++x) {
        DWORD p = shown[size_t(y) * kWidth + x];
        if (p != (state == 1 ? lit : kBlack)) state = -1;
      }
      for (int x = left + 10; x < left + 12; ++x)
        if (shown[size_t(y) * kWidth + x] != kBlack) *gapsBlack = false;
      if (row == 0) cells.push_back(state);
      else if (cells[size_t(i)] != state) cells[size_t(i)] = -1;
    }
  }
  return cells;
}

std::vector<int> Expected(int position) {
  std::vector<int> cells(VmBusyMeter::kCells, 0);
  for (int i = position - 1; i <= position + 1; ++i)
    if (i >= 0 && i < VmBusyMeter::kCells) cells[size_t(i)] = 1;
  return cells;
}

TEST_F(Panel, TheBusyMeterBouncesOneCellEvery100Milliseconds) {
  Make();
  panel_->SetBusy(TRUE);
  EXPECT_EQ(panel_->GetBusyTimer(), UINT_PTR(VmControlPanel::kBusyTimer));
  int position = 0;
  bool up = true;
  for (int tick = 1; tick <= 70; ++tick) {
    Advance(VmControlPanel::kBusyPeriod - 1);
    EXPECT_EQ(panel_->GetBusyMeter().GetPosition(), position) << "tick " << tick << " early";
    Advance(1);
    position += up ? 1 : -1;
    if (position == 31) up = false;
    if (position == 0) up = true;
    ASSERT_EQ(panel_->GetBusyMeter().GetPosition(), position) << "tick " << tick;
    bool gaps;
    EXPECT_EQ(MeterCells(Shown(), &gaps), Expected(position)) << "tick " << tick << ", position " << position;
    EXPECT_TRUE(gaps) << "tick " << tick;
  }
  // Off: the timer goes and the picture is composed without the meter.
  panel_->SetBusy(FALSE);
  EXPECT_EQ(panel_->GetBusyTimer(), 0u);
  bool gaps;
  EXPECT_EQ(MeterCells(Shown(), &gaps), Expected(-5));
  Advance(1000);
  EXPECT_EQ(panel_->GetBusyMeter().GetPosition(), position);
  // The next busy period goes on from where this one stopped.
  panel_->SetBusy(TRUE);
  Advance(VmControlPanel::kBusyPeriod);
  EXPECT_EQ(panel_->GetBusyMeter().GetPosition(), position + (up ? 1 : -1));
  std::string shot = ScreenshotPath("panel_busy_fly_headlight.png");
  mode_ = 1;
  panel_->Refresh();
  Advance(VmControlPanel::kBusyPeriod);
  EXPECT_TRUE(WriteDesktopPng(shot, kWidth, 260, {target_.GetSafeHwnd()}));
}

TEST_F(Panel, BusyBeforeTheWindowExistsStartsTheTimerWithTheWindow) {
  Make(false);
  panel_->SetBusy(TRUE);
  EXPECT_TRUE(panel_->IsBusy());
  EXPECT_EQ(panel_->GetBusyTimer(), 0u);
  MakeWindow();
  EXPECT_EQ(panel_->GetBusyTimer(), UINT_PTR(VmControlPanel::kBusyTimer));
  Advance(VmControlPanel::kBusyPeriod);
  EXPECT_EQ(panel_->GetBusyMeter().GetPosition(), 1);
}

TEST_F(Panel, AHiddenPanelsMeterStandsStill) {
  Make();
  panel_->SetBusy(TRUE);
  for (int i = 0; i < 3; ++i) Advance(VmControlPanel::kBusyPeriod);
  EXPECT_EQ(panel_->GetBusyMeter().GetPosition(), 3);
  panel_->ShowWindow(SW_HIDE);
  for (int i = 0; i < 3; ++i) Advance(VmControlPanel::kBusyPeriod);
  EXPECT_EQ(panel_->GetBusyMeter().GetPosition(), 3);
  panel_->ShowWindow(SW_SHOWNA);
  Advance(VmControlPanel::kBusyPeriod);
  EXPECT_EQ(panel_->GetBusyMeter().GetPosition(), 4);
}

TEST_F(Panel, PicturesOfTheStates) {
  struct Row {
    const char* name;
    int mode, headlight;
    int pressed;  // a button held down, or -1
  } rows[] = {
      {"panel_walk_headlight.png", 0, 1, -1},
      {"panel_examine_dark.png", 2, 0, -1},
      {"panel_fly_pressing_reset.png", 1, 1, VmControlPanel::kResetCamera},
  };
  Make();
  for (const Row& row : rows) {
    mode_ = row.mode;
    headlight_ = row.headlight;
    panel_->Refresh();
    if (row.pressed >= 0) {
      CPoint at = VmControlPanel::GetHitRect(row.pressed).CenterPoint();
      SendMessageA(Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    }
    EXPECT_TRUE(WriteDesktopPng(ScreenshotPath(row.name), kWidth, 260, {target_.GetSafeHwnd()})) << row.name;
    ExpectMatchesReference(ScreenshotPath(row.name), std::string(row.name, std::strlen(row.name) - 4));
    if (row.pressed >= 0) SendMessageA(Hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(0, 100));
  }
}

// A white strip of 400 x 4 pixels in a memory context to draw the meter into.
class MeterCanvas {
 public:
  explicit MeterCanvas(COLORREF fill) {
    screen_.Attach(::GetDC(NULL));
    mem_.CreateCompatibleDC(&screen_);
    bitmap_.CreateCompatibleBitmap(&screen_, 400, 4);
    old_ = mem_.SelectObject(&bitmap_);
    mem_.FillSolidRect(0, 0, 400, 4, fill);
  }
  ~MeterCanvas() {
    mem_.SelectObject(old_);
    ::ReleaseDC(NULL, screen_.Detach());
  }
  CDC* operator->() { return &mem_; }
  CDC* dc() { return &mem_; }

 private:
  CDC screen_, mem_;
  CBitmap bitmap_;
  CBitmap* old_ = nullptr;
};

// The meter on its own, drawn into a white bitmap: lit cells, the black it
// clears, and the gaps it leaves alone.
TEST(BusyMeter, LightsThreeCellsAndClearsTheRest) {
  struct Row {
    int position;
    std::vector<int> lit;
  } rows[] = {{0, {0, 1}}, {1, {0, 1, 2}}, {2, {1, 2, 3}}, {16, {15, 16, 17}}, {30, {29, 30, 31}}, {31, {30, 31}}};
  for (const Row& row : rows) {
    VmBusyMeter meter(47, 1, 10, 4, 2);
    meter.SetRunning(TRUE);
    while (meter.GetPosition() != row.position) meter.Step();
    MeterCanvas mem(RGB(255, 255, 255));
    meter.Draw(mem.dc(), 0, 0);
    for (int x = 0; x < 400; ++x) {
      int cell = x / 12;
      bool inCell = x % 12 < 10 && cell < 32;
      bool lit = inCell && std::count(row.lit.begin(), row.lit.end(), cell) != 0;
      int first = row.lit.front(), last = row.lit.back();
      bool cleared = (row.position >= 2 && x < 12 * first - 1) || (row.position < 31 && x >= 12 * last + 11 && x < 384);
      COLORREF want = lit ? VmBusyMeter::CellColour(cell) : cleared ? RGB(0, 0, 0) : RGB(255, 255, 255);
      ASSERT_EQ(mem->GetPixel(x, 2), want) << "position " << row.position << ", x " << x;
    }
  }
}

TEST(BusyMeter, BouncesBetweenTheEndsAndDrawsNothingWhenStopped) {
  VmBusyMeter meter(47, 1, 10, 4, 2);
  std::vector<int> seen;
  for (int i = 0; i < 64; ++i) {
    meter.Step();
    seen.push_back(meter.GetPosition());
  }
  EXPECT_EQ(seen[30], 31);
  EXPECT_EQ(seen[31], 30);
  EXPECT_EQ(seen[61], 0);
  EXPECT_EQ(seen[62], 1);
  EXPECT_EQ(meter.GetWidth(), 384);
  EXPECT_EQ(VmBusyMeter::CellColour(0), RGB(128, 0, 0));
  EXPECT_EQ(VmBusyMeter::CellColour(13), RGB(255, 64, 0));
  EXPECT_EQ(VmBusyMeter::CellColour(31), RGB(255, 255, 0));
  MeterCanvas mem(RGB(1, 2, 3));
  meter.Draw(mem.dc(), 0, 0);  // not running
  for (int x = 0; x < 400; x += 7) EXPECT_EQ(mem->GetPixel(x, 1), RGB(1, 2, 3));
}

}  // namespace
