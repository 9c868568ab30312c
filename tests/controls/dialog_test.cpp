// Dialogs from templates: layout in dialog units, controls by id, modal runs
// answered by the scripted user, keyboard navigation.
#include "ctl_test_util.h"

namespace {

using namespace ctltest;

// Builds dialogs from one template text and checks them through ordinary Win32 dialog calls. The
// modeless tests create a dialog, inspect or drive it, and destroy it themselves; the modal tests
// are answered by a script queued before the call, or by nobody. CountingProc reports through a
// Seen passed as the creation parameter and kept in DWLP_USER, so a Seen must outlive its dialog.
// The ids, their order and the rectangles below are repeated in the tests' tables and must change
// together with them.
const char kTemplate[] = R"(DIALOG 0, 0, 200, 100
STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME
CAPTION "Settings"
FONT 8, "MS Sans Serif"
BEGIN
  LTEXT "Mode:", IDC_STATIC, 5, 7, 40, 8
  COMBOBOX 1012, 50, 5, 80, 54, CBS_DROPDOWNLIST | WS_TABSTOP
  AUTOCHECKBOX "Sound on collision", 1015, 5, 25, 100, 10
  CONTROL "", 1010, "msctls_trackbar32", TBS_VERT | TBS_NOTICKS | WS_TABSTOP, 150, 5, 17, 60
  DEFPUSHBUTTON "OK", IDOK, 40, 80, 50, 14
  PUSHBUTTON "Cancel", IDCANCEL, 100, 80, 50, 14
END
INIT 1012, "Walk", "Fly", "Examine"
)";

class Dialogs : public ControlTest {};

// Dialog units in pixels for the template's font.
POINT Units(HWND dialog, int x, int y) {
  // MapDialogRect scales left by the horizontal base unit and top by the vertical one, with no
  // offset, so the same call serves for positions and for sizes.
  RECT r{x, y, 0, 0};
  MapDialogRect(dialog, &r);
  return {r.left, r.top};
}

TEST_F(Dialogs, ControlsAreLaidOutInDialogUnitsAndReachableById) {
  HWND d = CreateDialogIndirectParamA(nullptr, kTemplate, nullptr, nullptr, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Text(d), "Settings");
  RECT insets;
  ASSERT_TRUE(PalixDialogInsets(d, &insets));
  EXPECT_GT(insets.top, insets.left);  // the caption bar
  struct Row {
    int id;
    const char* cls;
    int x, y, cx, cy;
  } rows[] = {{1015, "Button", 5, 25, 100, 10}, {IDOK, "Button", 40, 80, 50, 14},
              {IDCANCEL, "Button", 100, 80, 50, 14}, {1010, "msctls_trackbar32", 150, 5, 17, 60}};
  RECT dr;
  GetWindowRect(d, &dr);
  for (const Row& r : rows) {
    HWND c = GetDlgItem(d, r.id);
    ASSERT_NE(c, nullptr) << r.id;
    char cls[64];
    GetClassNameA(c, cls, sizeof cls);
    EXPECT_STREQ(cls, r.cls) << r.id;
    RECT cr;
    GetWindowRect(c, &cr);
    // Window rectangles are in screen coordinates: taking off the dialog's corner and its insets
    // leaves the place in the client area. For OK that must equal 40, 80 dialog units in pixels.
    POINT at = Units(d, r.x, r.y), size = Units(d, r.cx, r.cy);
    EXPECT_EQ(cr.left - dr.left, insets.left + at.x) << r.id;
    EXPECT_EQ(cr.top - dr.top, insets.top + at.y) << r.id;
    EXPECT_EQ(cr.right - cr.left, size.x) << r.id;
    EXPECT_EQ(cr.bottom - cr.top, size.y) << r.id;
  }
  // The template's 200 by 100 units measure the client area; the frame and caption are added
  // outside it.
  POINT whole = Units(d, 200, 100);
  EXPECT_EQ(dr.right - dr.left, whole.x + insets.left + insets.right);
  EXPECT_EQ(dr.bottom - dr.top, whole.y + insets.top + insets.bottom);
  // The combo box got the template's strings; every control the dialog font.
  EXPECT_EQ(SendDlgItemMessageA(d, 1012, CB_GETCOUNT, 0, 0), 3);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(d, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessageA(d, IDOK, WM_GETFONT, 0, 0)), font);
  // The reply packs the default button's id in the low word and DC_HASDEFID in the high word; the
  // id comes from the DEFPUSHBUTTON line.
  EXPECT_EQ(SendMessageA(d, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
  DestroyWindow(d);
}

struct Seen {
  bool init = false;
  HWND focus_at_init = nullptr;
  int commands = 0;
};

INT_PTR CALLBACK CountingProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, so a message that comes earlier must not use
  // it; WM_COMMAND tests it for that reason.
  auto* seen = reinterpret_cast<Seen*>(GetWindowLongPtrA(d, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(d, DWLP_USER, lParam);
      reinterpret_cast<Seen*>(lParam)->init = true;
      reinterpret_cast<Seen*>(lParam)->focus_at_init = reinterpret_cast<HWND>(wParam);
      // TRUE leaves the choice of the first focus to the dialog manager; FALSE would mean that
      // this procedure had set it.
      return TRUE;
    case WM_COMMAND:
      // Buttons only: the combo box also tells of its focus.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        if (seen) ++seen->commands;
        // The button's id becomes the result of a modal run. In the modeless Enter and Escape test
        // the window lives on, takes the second command and is destroyed by the test.
        EndDialog(d, LOWORD(wParam));
      }
      return TRUE;
    default:
      return FALSE;
  }
}

TEST_F(Dialogs, AModalDialogEndsWithTheButtonTheScriptPresses) {
  struct Ctx {
    UINT checked = 0;
    int sel = -1;
  } ctx;
  // Queued first, because DialogBoxIndirectParamA returns only when the dialog has ended. The
  // lambda captures nothing, so its results travel through the context pointer.
  PalixScriptDialog(
      [](HWND d, void* c) {
        auto* ctx = static_cast<Ctx*>(c);
        CheckDlgButton(d, 1015, BST_CHECKED);
        SendDlgItemMessageA(d, 1012, CB_SETCURSEL, 1, 0);
        // Read back while the controls still exist; after the button press ends the dialog only
        // ctx holds these values. Selection 1 is "Fly", counted from 0.
        ctx->checked = IsDlgButtonChecked(d, 1015);
        ctx->sel = int(SendDlgItemMessageA(d, 1012, CB_GETCURSEL, 0, 0));
        PalixPressDialogButton(d, IDOK);
      },
      &ctx);
  Seen seen;
  HWND owner = Parent();
  INT_PTR r = DialogBoxIndirectParamA(nullptr, kTemplate, owner, CountingProc, reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(r, IDOK);
  EXPECT_TRUE(seen.init);
  EXPECT_EQ(seen.commands, 1);
  EXPECT_EQ(ctx.checked, UINT(BST_CHECKED));
  EXPECT_EQ(ctx.sel, 1);
  EXPECT_TRUE(IsWindowEnabled(owner));  // given back after the modal run
}

TEST_F(Dialogs, AModalDialogNobodyAnswersIsCancelled) {
  Seen seen;
  // No script is queued, so the modal run has to supply the Cancel itself or this call would never
  // return.
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, kTemplate, nullptr, CountingProc, reinterpret_cast<LPARAM>(&seen)),
            IDCANCEL);
  // A dialog that ignores Cancel is ended all the same.
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, kTemplate, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; },
                                    0),
            IDCANCEL);
  // A template that does not parse makes no dialog.
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, "DIALOG 1, 2", nullptr, nullptr, 0), -1);
}

TEST_F(Dialogs, TabMovesTheFocusThroughTheTabStopsInOrder) {
  HWND d = CreateDialogIndirectParamA(nullptr, kTemplate, nullptr, nullptr, 0);
  ShowWindow(d, SW_SHOW);
  // WM_INITDIALOG answered TRUE: the first tab stop has the focus.
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 1012));
  // The template's order without the label, starting after 1012, which has the focus already. The
  // fifth Tab wraps from Cancel to 1012.
  const int order[] = {1015, 1010, IDOK, IDCANCEL, 1012};
  for (int id : order) {
    // Made afresh in each round, since the message has to name the control that has the focus now.
    MSG m{GetFocus(), WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
    EXPECT_TRUE(IsDialogMessageA(d, &m));
    EXPECT_EQ(GetFocus(), GetDlgItem(d, id)) << "after tab to " << id;
  }
  // TRUE asks for the previous stop, so the first one wraps back to the last.
  EXPECT_EQ(GetNextDlgTabItem(d, GetDlgItem(d, 1012), TRUE), GetDlgItem(d, IDCANCEL));
  DestroyWindow(d);
}

TEST_F(Dialogs, EnterPressesTheDefaultButtonAndEscapeCancels) {
  Seen seen;
  HWND d = CreateDialogIndirectParamA(nullptr, kTemplate, nullptr, CountingProc, reinterpret_cast<LPARAM>(&seen));
  // A check box has the focus, not a push button, so Enter has to go to the dialog's default
  // button, OK.
  SetFocus(GetDlgItem(d, 1015));
  MSG enter{GetFocus(), WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
  IsDialogMessageA(d, &enter);
  EXPECT_EQ(seen.commands, 1);
  MSG escape{GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1, 0, {0, 0}};
  IsDialogMessageA(d, &escape);
  EXPECT_EQ(seen.commands, 2);
  DestroyWindow(d);
}

}  // namespace
