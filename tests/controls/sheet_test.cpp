// Property sheets and pages of the framework: data exchange in and out, OK,
// Cancel and Apply, page changes, and a sheet that rearranges its buttons.
#include <afxdlgs.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "ctl_test_util.h"

namespace {

using namespace ctltest;

// The preference page's template: check boxes 1011 and 1015, combo boxes
// 1012 and 1013, the slider 1010.
class GraphicsPage : public CPropertyPage {
 public:
  GraphicsPage() : CPropertyPage(174) {}
  // The starting values differ from what the test scripts put into the controls, so a field that
  // was written back can be told from one left alone. m_mode starts at 2, for example, while the
  // scripts choose entry 1 or 0.
  int m_override = 1;
  int m_mode = 2;
  int m_collision = 1;
  int m_sound = 0;
  // No DDX call carries this field. OnSetActive puts it into the slider and OnKillActive takes it
  // out again, so it changes only when the page is asked to give up being active.
  int m_sliderPos = 30;
  int kills = 0, oks = 0, cancels = 0, activations = 0;
  CSliderCtrl m_slider;

  // The slider is set up here and not in DoDataExchange, so its range and position are put in
  // again at each activation. m_slider must already be attached to its window by DDX_Control when
  // these calls run.
  BOOL OnSetActive() override {
    BOOL r = CPropertyPage::OnSetActive();
    ++activations;
    // The range goes in before the position, because a trackbar keeps its position within the
    // current range.
    m_slider.SetRange(0, 100, FALSE);
    m_slider.SetPos(m_sliderPos);
    return r;
  }
  // The base class runs the data exchange that copies the controls into the fields, and its result
  // decides whether the page may be left. It is returned unchanged, so a failed exchange still
  // keeps the page where it is.
  BOOL OnKillActive() override {
    ++kills;
    BOOL r = CPropertyPage::OnKillActive();
    m_sliderPos = m_slider.GetPos();
    return r;
  }
  // Both handlers only count. The fields were already taken over by OnKillActive when OnOK comes,
  // so the counters show which notification the sheet sent and how often.
  void OnOK() override { ++oks; }
  void OnCancel() override { ++cancels; }

 protected:
  // One function serves both directions: pDX says whether the fields go to the controls or the
  // controls to the fields. DDX_Control moves no value; it ties m_slider to control 1010 the first
  // time through.
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Check(pDX, 1011, m_override);
    DDX_CBIndex(pDX, 1012, m_mode);
    DDX_CBIndex(pDX, 1013, m_collision);
    DDX_Check(pDX, 1015, m_sound);
    DDX_Control(pDX, 1010, m_slider);
  }
};

// The second page of the sheets below. It holds no data worth exchanging, so its activation
// counter is what tells whether the sheet ever showed it.
class TeamPage : public CPropertyPage {
 public:
  TeamPage() : CPropertyPage(516) {}
  CStatic m_heading;
  int activations = 0;
  BOOL OnSetActive() override {
    ++activations;
    return CPropertyPage::OnSetActive();
  }

 protected:
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, 1116, m_heading); }
};

class Sheets : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // A skip raised in SetUp keeps the test body from running. The pages are built from templates
    // by number, so without the resources they could not be created.
    if (!TemplatesEmbedded()) GTEST_SKIP() << "the menu and dialog resources are not embedded in this build";
  }
};

// What the script saw in the open sheet. The defaults are values the checks refuse, -1 for the
// numbers and true for Apply, so a script that never ran fails the test and does not pass by
// accident.
struct Seen {
  int override_shown = -1, mode_shown = -1, collision_shown = -1;
  LRESULT slider_shown = -1;
  std::string tab0, tab1;
  bool apply_enabled = true;
};

TEST_F(Sheets, OkTakesTheControlsIntoTheFieldsOfEveryPage) {
  GraphicsPage graphics;
  TeamPage team;
  CPropertySheet sheet("Preferences", nullptr, 0);
  sheet.AddPage(&graphics);
  sheet.AddPage(&team);
  // The script is a lambda without captures that gets a single void pointer, so everything it
  // reads or reports travels through this struct.
  struct Ctx {
    GraphicsPage* page;
    Seen seen;
  } ctx{&graphics, {}};
  // The script must be registered before DoModal, which does not return until the sheet is closed.
  // It runs while the sheet is open, and the results are checked once DoModal is back.
  PalixScriptDialog(
      [](HWND h, void* c) {
        auto* ctx = static_cast<Ctx*>(c);
        // The page has a window only while the sheet is open, so its handle has to be fetched
        // inside the script.
        HWND page = ctx->page->GetSafeHwnd();
        // The fields reached the controls.
        ctx->seen.override_shown = int(IsDlgButtonChecked(page, 1011));
        ctx->seen.mode_shown = int(SendDlgItemMessageA(page, 1012, CB_GETCURSEL, 0, 0));
        ctx->seen.collision_shown = int(SendDlgItemMessageA(page, 1013, CB_GETCURSEL, 0, 0));
        ctx->seen.slider_shown = SendDlgItemMessageA(page, 1010, TBM_GETPOS, 0, 0);
        // Neither the page nor the script calls SetModified, so Apply is expected to be disabled.
        ctx->seen.apply_enabled = IsWindowEnabled(GetDlgItem(h, ID_APPLY_NOW)) != FALSE;
        HWND tab = GetDlgItem(h, AFX_IDC_TAB_CONTROL);
        char text[64] = "";
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        // The buffer size counts the terminating zero, so up to 63 characters of a tab's label
        // fit.
        item.cchTextMax = sizeof text;
        SendMessageA(tab, TCM_GETITEMA, 0, LPARAM(&item));
        ctx->seen.tab0 = text;
        // The second query reuses the same buffer, which is why the first label was copied into a
        // string before it.
        SendMessageA(tab, TCM_GETITEMA, 1, LPARAM(&item));
        ctx->seen.tab1 = text;
        // The user changes them and presses OK.
        Click(GetDlgItem(page, 1011), 2, 2);
        // m_sound starts at 0 and m_override at 1, so the two clicks test a check box in each
        // direction: 1011 goes off and 1015 goes on.
        Click(GetDlgItem(page, 1015), 2, 2);
        SendDlgItemMessageA(page, 1012, CB_SETCURSEL, 1, 0);
        SendDlgItemMessageA(page, 1010, TBM_SETPOS, TRUE, 0);
        PalixPressDialogButton(h, IDOK);
      },
      &ctx);
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(ctx.seen.override_shown, 1);
  EXPECT_EQ(ctx.seen.mode_shown, 2);
  EXPECT_EQ(ctx.seen.collision_shown, 1);
  EXPECT_EQ(ctx.seen.slider_shown, 30);
  EXPECT_EQ(ctx.seen.tab0, "3D Graphics");
  EXPECT_EQ(ctx.seen.tab1, "The Team");
  EXPECT_FALSE(ctx.seen.apply_enabled);
  EXPECT_EQ(graphics.m_override, 0);
  EXPECT_EQ(graphics.m_sound, 1);
  EXPECT_EQ(graphics.m_mode, 1);
  // The slider's 0 came back through OnKillActive and not through the data exchange, so this also
  // shows that the override ran on OK.
  EXPECT_EQ(graphics.m_sliderPos, 0);
  // OK asks the active page once through OnKillActive and then tells it through OnOK. Cancel's
  // notification must not come as well.
  EXPECT_EQ(graphics.kills, 1);
  EXPECT_EQ(graphics.oks, 1);
  EXPECT_EQ(graphics.cancels, 0);
  EXPECT_EQ(graphics.activations, 1);
  EXPECT_EQ(team.activations, 0);  // never shown
  // The sheet object outlives its window: after DoModal it must have let go of the handle.
  EXPECT_EQ(sheet.GetSafeHwnd(), nullptr);
}

// The script changes a check box and a combo box and then cancels. The changes stay in the
// controls, because no exchange towards the fields takes place.
TEST_F(Sheets, CancelLeavesTheFieldsAsTheyWere) {
  GraphicsPage graphics;
  CPropertySheet sheet("Preferences");
  sheet.AddPage(&graphics);
  PalixScriptDialog(
      [](HWND h, void* c) {
        HWND page = static_cast<GraphicsPage*>(c)->GetSafeHwnd();
        Click(GetDlgItem(page, 1011), 2, 2);
        SendDlgItemMessageA(page, 1012, CB_SETCURSEL, 0, 0);
        PalixPressDialogButton(h, IDCANCEL);
      },
      &graphics);
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(graphics.m_override, 1);
  EXPECT_EQ(graphics.m_mode, 2);
  // Cancel does not go through OnKillActive, the step that would have copied the controls into the
  // fields.
  EXPECT_EQ(graphics.kills, 0);
  EXPECT_EQ(graphics.cancels, 1);
  EXPECT_EQ(graphics.oks, 0);
  // Nobody answering is Cancel too.
  GraphicsPage again;
  // No script is registered for this second sheet, so nothing presses a button. DoModal must still
  // return, with the same result and the same notification to the page.
  CPropertySheet quiet("Preferences");
  quiet.AddPage(&again);
  EXPECT_EQ(quiet.DoModal(), IDCANCEL);
  EXPECT_EQ(again.cancels, 1);
}

TEST_F(Sheets, ChangingTabsLeavesOnePageAndActivatesTheOther) {
  GraphicsPage graphics;
  TeamPage team;
  CPropertySheet sheet("Preferences");
  sheet.AddPage(&graphics);
  sheet.AddPage(&team);
  struct Ctx {
    CPropertySheet* sheet;
    GraphicsPage* graphics;
    TeamPage* team;
    bool team_visible = false, graphics_hidden = false;
    int active = -1;
  } ctx{&sheet, &graphics, &team};
  PalixScriptDialog(
      [](HWND h, void* c) {
        auto* ctx = static_cast<Ctx*>(c);
        // The choice is changed before the tab is clicked, from 2 to 0, so that leaving the page
        // has something to write into m_mode.
        SendDlgItemMessageA(ctx->graphics->GetSafeHwnd(), 1012, CB_SETCURSEL, 0, 0);
        HWND tab = GetDlgItem(h, AFX_IDC_TAB_CONTROL);
        RECT second;
        // The rectangle comes back in the tab control's own client coordinates, the ones Click is
        // given for that window, so no conversion is needed.
        SendMessageA(tab, TCM_GETITEMRECT, 1, LPARAM(&second));
        Click(tab, (second.left + second.right) / 2, (second.top + second.bottom) / 2);
        ctx->active = ctx->sheet->GetActiveIndex();
        ctx->team_visible = IsWindowVisible(ctx->team->GetSafeHwnd()) != FALSE;
        ctx->graphics_hidden = !IsWindowVisible(ctx->graphics->GetSafeHwnd());
        // Cancel ends the sheet but does not undo a page change: m_mode keeps the 0 it got when
        // the first page was left, and kills stays at 1.
        PalixPressDialogButton(h, IDCANCEL);
      },
      &ctx);
  sheet.DoModal();
  EXPECT_EQ(ctx.active, 1);
  EXPECT_TRUE(ctx.team_visible);
  EXPECT_TRUE(ctx.graphics_hidden);
  EXPECT_EQ(graphics.kills, 1);
  EXPECT_EQ(graphics.m_mode, 0);  // taken from the control when it was left
  EXPECT_EQ(team.activations, 1);
}

// The page keys turn the pages wherever the focus is, round from the last to
// the first, asking the page that goes first (it keeps its fields).
TEST_F(Sheets, CtrlTabAndCtrlPageKeysTurnThePagesRoundAndRound) {
  GraphicsPage graphics;
  // Three pages are needed to tell the directions apart. With two, the next page and the previous
  // one would be the same.
  TeamPage team, more;
  CPropertySheet sheet("Preferences");
  // The list's type is spelled out because the pointers are of different classes and would not
  // deduce to one element type.
  for (CPropertyPage* p : std::initializer_list<CPropertyPage*>{&graphics, &team, &more}) sheet.AddPage(p);
  struct Row {
    UINT key;
    bool shift;
    int page;  // the page it leads to
    const char* what;
  };
  // The rows are one continuous walk, each starting where the one before ended: 0, 1, 2, 0, 2, 0,
  // 1, 0, 2, 1. A row added or moved changes what the later rows must expect. The table is static
  // so that the lambda can use it without a capture.
  static const Row kRows[] = {
      {VK_NEXT, false, 1, "Ctrl+Page Down"},
      {VK_NEXT, false, 2, "Ctrl+Page Down"},
      {VK_NEXT, false, 0, "Ctrl+Page Down on the last page"},
      {VK_PRIOR, false, 2, "Ctrl+Page Up on the first page"},
      {VK_TAB, false, 0, "Ctrl+Tab on the last page"},
      {VK_TAB, false, 1, "Ctrl+Tab"},
      {VK_TAB, true, 0, "Ctrl+Shift+Tab"},
      {VK_TAB, true, 2, "Ctrl+Shift+Tab on the first page"},
      {VK_PRIOR, false, 1, "Ctrl+Page Up"},
  };
  struct Ctx {
    CPropertySheet* sheet;
    GraphicsPage* graphics;
    std::vector<std::string> problems;
  } ctx{&sheet, &graphics, {}};
  PalixScriptDialog(
      [](HWND h, void* c) {
        auto* ctx = static_cast<Ctx*>(c);
        // The keyboard in a control of the first page.
        SetFocus(GetDlgItem(ctx->graphics->GetSafeHwnd(), 1012));
        for (const Row& r : kRows) {
          // A WM_KEYDOWN message does not say whether Ctrl or Shift is down, so the key state has
          // to be set before the message is handed over.
          PalixSetKeyState(VK_CONTROL, TRUE);
          PalixSetKeyState(VK_SHIFT, r.shift);
          // The message is addressed to whatever has the focus now, since each page change moves
          // it. A fixed target would be a control on a hidden page after the first row.
          MSG m{GetFocus(), WM_KEYDOWN, r.key, 1, 0, {0, 0}};
          IsDialogMessageA(h, &m);
          // Both keys are let go after each row, so no modifier leaks into the next row or into
          // the button press that closes the sheet.
          PalixSetKeyState(VK_SHIFT, FALSE);
          PalixSetKeyState(VK_CONTROL, FALSE);
          const int now = ctx->sheet->GetActiveIndex();
          if (now != r.page)
            ctx->problems.push_back(std::string(r.what) + " led to page " + std::to_string(now) + ", not " +
                                    std::to_string(r.page));
          // IsWindowVisible also looks at the parents, so a control that is itself visible but
          // sits on a hidden page is caught here.
          if (!GetFocus() || !IsWindowVisible(GetFocus()))
            ctx->problems.push_back(std::string(r.what) + " left the focus on a hidden page");
        }
        PalixPressDialogButton(h, IDCANCEL);
      },
      &ctx);
  sheet.DoModal();
  // The script only collects text. The failures are raised after DoModal, so one wrong row does
  // not stop the rows after it from being tried.
  for (const std::string& p : ctx.problems) ADD_FAILURE() << p;
  // In the walk above, the first page is left by rows 1, 4, 6 and 8, counted from one. The closing
  // Cancel adds nothing to the count.
  EXPECT_EQ(graphics.kills, 4) << "the first page was not asked each time it was left";
}

// A sheet that keeps a single, centred "Close" button, as an about box does.
class CloseOnlySheet : public CPropertySheet {
 public:
  CloseOnlySheet() : CPropertySheet("About...") {}

 protected:
  // The base class must run first, because it creates the buttons that are hidden, moved and
  // relabelled below. Returning -1 makes the creation of the window fail.
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CPropertySheet::OnCreate(cs) == -1) return -1;
    for (int id : {ID_APPLY_NOW, IDCANCEL, ID_HELP}) ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    HWND ok = ::GetDlgItem(m_hWnd, IDOK);
    RECT sheet, button;
    ::GetWindowRect(m_hWnd, &sheet);
    ::GetWindowRect(ok, &button);
    // Only the vertical place of the button is kept. It is measured on the screen and has to be
    // turned into client coordinates, which SetWindowPos expects for a child window.
    POINT at{button.left, button.top};
    ::ScreenToClient(m_hWnd, &at);
    // Half of the width left over goes to the left of the button: a sheet 400 wide and a button 75
    // wide give (400 - 75) / 2 = 162.
    int x = ((sheet.right - sheet.left) - (button.right - button.left)) / 2;
    ::SetWindowPos(ok, NULL, x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    ::SetWindowTextA(ok, "Close");
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

// The entry for WM_CREATE is what leads to OnCreate, which is not declared virtual here. Without
// it the sheet would keep its usual buttons.
BEGIN_MESSAGE_MAP(CloseOnlySheet, CPropertySheet)
  ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(Sheets, TheProgramCanHideMoveAndRelabelTheButtons) {
  TeamPage team;
  CloseOnlySheet sheet;
  sheet.AddPage(&team);
  struct Ctx {
    bool ok_visible = false, others_hidden = false;
    std::string ok_text;
    int left_gap = -1, right_gap = -2;
  } ctx;
  PalixScriptDialog(
      [](HWND h, void* c) {
        auto* ctx = static_cast<Ctx*>(c);
        HWND ok = GetDlgItem(h, IDOK);
        ctx->ok_visible = IsWindowVisible(ok) != FALSE;
        // ID_HELP is checked along with Cancel and Apply, as OnCreate hides all three.
        ctx->others_hidden = !IsWindowVisible(GetDlgItem(h, IDCANCEL)) && !IsWindowVisible(GetDlgItem(h, ID_APPLY_NOW)) &&
                             !IsWindowVisible(GetDlgItem(h, ID_HELP));
        ctx->ok_text = Text(ok);
        RECT s, b;
        GetWindowRect(h, &s);
        GetWindowRect(ok, &b);
        // Both rectangles are in screen coordinates, so the two gaps can be compared directly.
        ctx->left_gap = b.left - s.left;
        ctx->right_gap = s.right - b.right;
        PalixPressDialogButton(h, IDOK);
      },
      &ctx);
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_TRUE(ctx.ok_visible);
  EXPECT_TRUE(ctx.others_hidden);
  EXPECT_EQ(ctx.ok_text, "Close");
  // A leftover width that is odd cannot be split evenly, so a difference of one pixel is accepted.
  EXPECT_LE(std::abs(ctx.left_gap - ctx.right_gap), 1);
}

TEST_F(Sheets, CancelToCloseDisablesCancelAndRelabelsOk) {
  // A page that calls CancelToClose as soon as it is initialised. The call acts on the sheet's
  // buttons, so the sheet must already have its window by then, which is the case in OnInitDialog.
  struct ClosingPage : TeamPage {
    BOOL OnInitDialog() override {
      CPropertyPage::OnInitDialog();
      CancelToClose();
      return TRUE;
    }
  } page;
  CPropertySheet sheet("About...");
  sheet.AddPage(&page);
  struct Ctx {
    bool cancel_enabled = true;
    std::string ok_text;
  } ctx;
  PalixScriptDialog(
      [](HWND h, void* c) {
        auto* ctx = static_cast<Ctx*>(c);
        ctx->cancel_enabled = IsWindowEnabled(GetDlgItem(h, IDCANCEL)) != FALSE;
        ctx->ok_text = Text(GetDlgItem(h, IDOK));
        PalixPressDialogButton(h, IDOK);
      },
      &ctx);
  // Only the label changes: the button still has the id IDOK, and DoModal still returns that.
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_FALSE(ctx.cancel_enabled);
  EXPECT_EQ(ctx.ok_text, "Close");
}

}  // namespace

namespace {

// An owner-drawn picture button as the about pages have one.
class PictureButton : public CButton {
 public:
  int draws = 0;
  RECT last{0, 0, 0, 0};
  // Nothing is painted; the call is only recorded. The rectangle is copied because the structure
  // belongs to the caller and is read by the test after the sheet has closed.
  void DrawItem(LPDRAWITEMSTRUCT d) override {
    ++draws;
    last = d->rcItem;
  }
};

class PicturePage : public CPropertyPage {
 public:
  PicturePage() : CPropertyPage(512) {}
  PictureButton picture;
  // The button's window exists only once the dialog has been created, so this is the earliest
  // place to tie the C++ object to it. Without SubclassDlgItem the drawing request would find no
  // object whose DrawItem could be called.
  BOOL OnInitDialog() override {
    CPropertyPage::OnInitDialog();
    picture.SubclassDlgItem(1060, this);
    return TRUE;
  }
};

TEST_F(Sheets, AnOwnerDrawnButtonOfAPageDrawsItselfThroughTheFramework) {
  PicturePage page;
  CPropertySheet sheet("About...");
  sheet.AddPage(&page);
  PalixScriptDialog(
      [](HWND h, void* c) {
        auto* page = static_cast<PicturePage*>(c);
        // Each window has its own area waiting to be painted, so the sheet, the page and the
        // button are updated in turn, parents first. The painting is then done before the sheet
        // closes.
        UpdateWindow(h);
        UpdateWindow(page->GetSafeHwnd());
        UpdateWindow(page->picture.GetSafeHwnd());
        PalixPressDialogButton(h, IDOK);
      },
      &page);
  sheet.DoModal();
  // A button may be drawn more than once while the sheet opens, so only a lower bound is checked.
  EXPECT_GE(page.picture.draws, 1);
  EXPECT_GT(page.picture.last.right, 100);  // the button's whole client area
}

}  // namespace

namespace {

// The page as the mouse, the keyboard and the painter meet it: it lies
// above the tab control's display area, so points over its controls reach
// the controls, focus moves through its controls and the sheet's buttons,
// and nothing the tab control redraws covers it.
struct PageCheck {
  GraphicsPage* page;
  std::vector<std::string> problems;
  void Note(const std::string& s) { problems.push_back(s); }
};

// The result is in screen coordinates, as WindowFromPoint and the mouse input below need it. A
// window from 100 to 175 gives 137.
POINT CentreOf(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::string Hex(HWND w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", static_cast<void*>(w));
  return buf;
}

// Runs the body as the script of an open sheet with one GraphicsPage and returns the problems it
// noted. Cancel is pressed after the body, even when it returns early, so DoModal comes back. The
// pointers to locals in Ctx are good because the script runs inside DoModal, before this function
// returns.
template <typename Body>
std::vector<std::string> WithGraphicsSheet(Body body) {
  GraphicsPage graphics;
  CPropertySheet sheet("Preferences");
  sheet.AddPage(&graphics);
  struct Ctx {
    Body* body;
    PageCheck check;
  } ctx{&body, {&graphics, {}}};
  PalixScriptDialog(
      [](HWND h, void* c) {
        auto* ctx = static_cast<Ctx*>(c);
        (*ctx->body)(h, ctx->check);
        PalixPressDialogButton(h, IDCANCEL);
      },
      &ctx);
  sheet.DoModal();
  return ctx.check.problems;
}

TEST_F(Sheets, PointsOverAPageControlFindTheControlNotTheTabControl) {
  auto problems = WithGraphicsSheet([](HWND sheet, PageCheck& c) {
    HWND page = c.page->GetSafeHwnd();
    for (int id : {1119, 1012, 1011, 1008, 1013, 1014, 1015, 1010}) {
      HWND control = GetDlgItem(page, id);
      POINT at = CentreOf(control);
      // Two searches are tested. WindowFromPoint takes a screen point and goes down to the
      // innermost window, so it must give the control. ChildWindowFromPoint takes a client point
      // of the sheet and looks at its direct children only, so it must give the page.
      HWND found = WindowFromPoint(at);
      if (found != control) c.Note("WindowFromPoint over " + std::to_string(id) + " gave " + Hex(found));
      POINT client = at;
      ScreenToClient(sheet, &client);
      HWND child = ChildWindowFromPoint(sheet, client);
      if (child != page) c.Note("ChildWindowFromPoint over " + std::to_string(id) + " gave " + Hex(child));
    }
    // The row of tabs is still the tab control's.
    HWND tab = GetDlgItem(sheet, AFX_IDC_TAB_CONTROL);
    RECT first;
    SendMessageA(tab, TCM_GETITEMRECT, 0, LPARAM(&first));
    POINT t{(first.left + first.right) / 2, (first.top + first.bottom) / 2};
    // TCM_GETITEMRECT answers in the tab control's client coordinates, while WindowFromPoint wants
    // a screen point.
    ClientToScreen(tab, &t);
    if (WindowFromPoint(t) != tab) c.Note("the first tab is not the tab control's");
  });
  for (const std::string& p : problems) ADD_FAILURE() << p;
}

// Real mouse input, through the window system's hit-testing: a click
// toggles a check box, opens a combo box's list and chooses from it, and
// moves the slider.
TEST_F(Sheets, TheMouseReachesThePageControls) {
  auto problems = WithGraphicsSheet([](HWND, PageCheck& c) {
    HWND page = c.page->GetSafeHwnd();
    // Press and release go to a screen point and not to a window, so the hit-testing picks the
    // receiver. Pump then lets the waiting messages be handled before the result is read.
    auto click = [](POINT p) {
      PalixSendMouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
      PalixSendMouse(WM_LBUTTONUP, p.x, p.y, 0);
      Pump();
    };
    HWND check = GetDlgItem(page, 1015);
    UINT before = IsDlgButtonChecked(page, 1015);
    click(CentreOf(check));
    if (IsDlgButtonChecked(page, 1015) == before) c.Note("a click on check box 1015 did not toggle it");

    HWND combo = GetDlgItem(page, 1012);
    // The press and the release are sent apart, because the list must open on the press and still
    // be open after the button is let go over the combo box.
    PalixSendMouse(WM_LBUTTONDOWN, CentreOf(combo).x, CentreOf(combo).y, MK_LBUTTON);
    Pump();
    if (!SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) c.Note("a press on combo box 1012 opened no list");
    PalixSendMouse(WM_LBUTTONUP, CentreOf(combo).x, CentreOf(combo).y, 0);
    Pump();
    // The open list holds the mouse capture, which is how its window is found here.
    HWND list = GetCapture();
    if (!list || !SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) {
      c.Note("the list of combo box 1012 did not stay open after the release");
      // Without a list the measurements below would mean nothing. This leaves only the body; the
      // sheet is still closed by WithGraphicsSheet.
      return;
    }
    RECT lr;
    GetWindowRect(list, &lr);
    int rows = int(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    // The list's height is shared out evenly over its entries: 60 pixels and 3 entries give rows
    // of 20, and the first is clicked 10 below the top.
    int row = (lr.bottom - lr.top) / rows;
    POINT first{(lr.left + lr.right) / 2, lr.top + row / 2};  // "Walk"
    click(first);
    if (SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) c.Note("the list stayed open after a click on an item");
    // The page opened with entry 2 chosen, so 0 can only come from the click.
    LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (sel != 0) c.Note("a click on the first item chose " + std::to_string(sel));

    HWND slider = GetDlgItem(page, 1010);
    LRESULT was = SendMessageA(slider, TBM_GETPOS, 0, 0);
    RECT sr;
    GetWindowRect(slider, &sr);
    // The slider starts at 30 of 0 to 100, and a vertical trackbar has its largest value at the
    // bottom. A point 3 pixels above the lower edge is therefore below the thumb and must raise
    // the position.
    click({(sr.left + sr.right) / 2, sr.bottom - 3});  // towards "Off"
    if (SendMessageA(slider, TBM_GETPOS, 0, 0) <= was) c.Note("a click under the thumb did not move the slider");
  });
  for (const std::string& p : problems) ADD_FAILURE() << p;
}

TEST_F(Sheets, TabGoesThroughThePageControlsThenTheButtonsThenTheTabs) {
  auto problems = WithGraphicsSheet([](HWND sheet, PageCheck& c) {
    HWND page = c.page->GetSafeHwnd();
    HWND tab = GetDlgItem(sheet, AFX_IDC_TAB_CONTROL);
    // Apply is disabled, so Tab passes it by.
    std::vector<HWND> cycle;
    for (int id : {1119, 1012, 1011, 1008, 1013, 1014, 1015, 1010}) cycle.push_back(GetDlgItem(page, id));
    for (int id : {IDOK, IDCANCEL, ID_HELP}) cycle.push_back(GetDlgItem(sheet, id));
    cycle.push_back(tab);
    if (GetFocus() != cycle.front()) c.Note("the sheet opened with the focus on " + Hex(GetFocus()));
    // The focus is put on the first control even if the check above failed, so that the walk
    // starts from a known place.
    SetFocus(cycle.front());
    // The cycle has 8 page controls, 3 buttons and the tab control, 12 in all. The loop runs up to
    // 12, where the remainder is 0, so the last Tab must come back to the first control.
    for (size_t i = 1; i <= cycle.size(); ++i) {
      MSG m{GetFocus(), WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
      IsDialogMessageA(sheet, &m);
      if (GetFocus() != cycle[i % cycle.size()]) c.Note("Tab number " + std::to_string(i) + " went astray");
    }
    // TRUE asks for the previous stop, so this checks the way backwards over the join between the
    // page and the sheet.
    if (GetNextDlgTabItem(sheet, cycle.front(), TRUE) != tab) c.Note("Shift+Tab from the first control misses the tabs");
  });
  for (const std::string& p : problems) ADD_FAILURE() << p;
}

// Pixels of the page's area of the sheet.
std::vector<DWORD> PageArea(HWND sheet, HWND page) {
  int w, h;
  std::vector<DWORD> all = Pixels(sheet, &w, &h);
  RECT r;
  GetWindowRect(page, &r);
  POINT o{r.left, r.top};
  // The page's corner is turned into the sheet's client coordinates, because the pixels fetched
  // above are those of the sheet.
  ScreenToClient(sheet, &o);
  std::vector<DWORD> out;
  // The pixels are stored row by row, so the one at x, y is at y * w + x. Points outside the
  // sheet's picture are left out, which keeps the index within the vector.
  for (int y = o.y; y < o.y + (r.bottom - r.top); ++y)
    for (int x = o.x; x < o.x + (r.right - r.left); ++x)
      if (x >= 0 && y >= 0 && x < w && y < h) out.push_back(all[size_t(y) * w + x]);
  return out;
}

size_t Changed(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
  // Areas of different sizes cannot be compared pixel by pixel. The sum is never 0 here, as at
  // most one of them is empty, so the caller sees a change.
  if (a.size() != b.size()) return a.size() + b.size();
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST_F(Sheets, ThePageStaysDrawnWhenTheTabControlRedraws) {
  auto problems = WithGraphicsSheet([](HWND sheet, PageCheck& c) {
    HWND page = c.page->GetSafeHwnd();
    HWND tab = GetDlgItem(sheet, AFX_IDC_TAB_CONTROL);
    SetFocus(GetDlgItem(sheet, ID_HELP));  // the focus outside the page throughout
    std::vector<DWORD> before = PageArea(sheet, page);
    size_t face = 0;
    // The top byte is masked off so that only the colour counts. If every pixel has this one
    // colour, no control was drawn, and the comparisons below would prove nothing. An empty area
    // is reported as well, since 0 equals 0.
    for (DWORD p : before) face += (p & 0xFFFFFF) == 0xC0C0C0;
    if (face == before.size()) c.Note("the page showed nothing to begin with");
    // The steps build on each other and their order matters: Cancel is pressed in one and let go
    // in the next. They are plain function pointers, so each gets the two windows as arguments.
    struct Step {
      const char* what;
      void (*act)(HWND sheet, HWND tab);
    } steps[] = {
        {"the tab control taking the focus", [](HWND, HWND t) { SetFocus(t); }},
        {"the focus moving on to OK", [](HWND s, HWND) { SetFocus(GetDlgItem(s, IDOK)); }},
        {"Cancel held down", [](HWND s, HWND) { SendMessageA(GetDlgItem(s, IDCANCEL), BM_SETSTATE, TRUE, 0); }},
        {"Cancel let go", [](HWND s, HWND) { SendMessageA(GetDlgItem(s, IDCANCEL), BM_SETSTATE, FALSE, 0); }},
        {"the shown page made active again",
         [](HWND s, HWND) { static_cast<CPropertySheet*>(CWnd::FromHandle(s))->SetActivePage(0); }},
        {"the whole tab control invalidated", [](HWND, HWND t) { InvalidateRect(t, nullptr, TRUE); }},
    };
    for (const Step& s : steps) {
      s.act(sheet, tab);
      // Each step is compared with the picture from the start and not with the step before, so
      // damage that stays is reported again by the later steps.
      size_t n = Changed(before, PageArea(sheet, page));
      if (n) c.Note(std::string(s.what) + " changed " + std::to_string(n) + " pixels of the page");
    }
  });
  for (const std::string& p : problems) ADD_FAILURE() << p;
}

}  // namespace
