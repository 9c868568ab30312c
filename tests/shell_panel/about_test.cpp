// The about sheet run modally by the scripted user: its three pages, the
// single centred "Close", the texts and their fonts, the picture, and the
// credits order kept from one opening to the next.
#include "../pictures/reference_picture.h"
#include <afxdlgs.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ctl_test_util.h"
#include "panel_test_util.h"
#include "shell/VmAbout.h"

namespace {

using namespace ctltest;
using paneltest::BitmapPixels;

// Fixture for the tests that open the real sheet. Skipping in SetUp keeps the test body from
// running, while TearDown still runs, so the base class is set up before the skip is decided.
class About : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    if (!TemplatesEmbedded()) GTEST_SKIP() << "the menu and dialog resources are not embedded in this build";
  }
  void TearDown() override {
    // The seed source is static and outlives the test that sets it, so it is cleared here lest a
    // fixed seed carry over into later tests.
    VmTeamAbout::SetSeedSource(nullptr);
    ControlTest::TearDown();
  }
};

// Runs the sheet with `look` called on it once it shows; answers the result.
template <typename F>
INT_PTR RunSheet(VmAbout& about, F look) {
  // The script callback takes a plain function and a void pointer, so the lambda captures nothing
  // and reaches its data through this struct. The pointers stay valid because DoModal returns
  // before these locals go out of scope.
  struct Ctx {
    VmAbout* about;
    F* look;
  } ctx{&about, &look};
  // The script must be registered before DoModal, which blocks until the sheet is closed.
  PalixScriptDialog(
      [](HWND h, void* c) {
        auto* ctx = static_cast<Ctx*>(c);
        (*ctx->look)(h);
        // This press ends the modal loop and gives IDOK as the result; without it DoModal would go
        // on waiting.
        PalixPressDialogButton(h, IDOK);
      },
      &ctx);
  return about.DoModal();
}

std::string TabText(HWND sheet, int i) {
  // Starts empty, so a tab that cannot be read yields an empty string instead of stray bytes.
  char text[64] = "";
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(GetDlgItem(sheet, AFX_IDC_TAB_CONTROL), TCM_GETITEMA, WPARAM(i), LPARAM(&item));
  return text;
}

// A control that does not exist counts as not visible, and so does one whose parent is hidden.
bool Visible(HWND sheet, int id) { return IsWindowVisible(GetDlgItem(sheet, id)) != FALSE; }

TEST_F(About, ThreePagesAndOneCentredCloseButtonOnEach) {
  VmAbout about(VmAbout::kCaption);
  struct Page {
    std::string tab;
    bool shown = false, okVisible = false, othersHidden = false, cancelEnabled = true;
    std::string okText;
    int leftGap = -1, rightGap = -2;
  };
  std::vector<Page> pages;
  std::string caption;
  INT_PTR result = RunSheet(about, [&](HWND h) {
    caption = Text(h);
    // Last page first: activation of the first two pages runs cancel-to-close again.
    for (int p : {2, 1, 0}) {
      about.SetActivePage(p);
      // Lets the messages of the page change run before the state and the pixels are read.
      Pump();
      Page seen;
      seen.tab = TabText(h, p);
      seen.shown = IsWindowVisible(about.GetPage(p)->GetSafeHwnd()) != FALSE;
      HWND ok = GetDlgItem(h, IDOK);
      seen.okVisible = Visible(h, IDOK);
      seen.othersHidden = !Visible(h, IDCANCEL) && !Visible(h, ID_APPLY_NOW) && !Visible(h, ID_HELP);
      seen.cancelEnabled = IsWindowEnabled(GetDlgItem(h, IDCANCEL)) != FALSE;
      seen.okText = Text(ok);
      RECT s, b;
      GetWindowRect(h, &s);
      GetWindowRect(ok, &b);
      seen.leftGap = b.left - s.left;
      seen.rightGap = s.right - b.right;
      // Pages are visited as 2, 1, 0; inserting at the front leaves them in index order, so
      // pages[p] pairs with tabs[p] below.
      pages.insert(pages.begin(), seen);
      std::string name = "about_page_" + std::to_string(p + 1);
      // The capture reaches 20 pixels past the sheet's right and bottom edges. File names count
      // from 1, so page index 2 gives about_page_3.
      EXPECT_TRUE(WriteDesktopPng(ScreenshotPath(name + ".png"), s.right + 20, s.bottom + 20, {h}));
      ExpectMatchesReference(ScreenshotPath(name + ".png"), name);
    }
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(caption, "About...");
  // Must stop the test on a mismatch, since the loop below indexes three entries.
  ASSERT_EQ(pages.size(), 3u);
  const char* tabs[] = {"VR Palix", "Velmire", "The Team"};
  for (int p = 0; p < 3; ++p) {
    const Page& seen = pages[size_t(p)];
    EXPECT_EQ(seen.tab, tabs[p]);
    EXPECT_TRUE(seen.shown) << tabs[p];
    EXPECT_TRUE(seen.okVisible) << tabs[p];
    EXPECT_TRUE(seen.othersHidden) << tabs[p];
    EXPECT_FALSE(seen.cancelEnabled) << tabs[p];
    EXPECT_EQ(seen.okText, "Close") << tabs[p];
    // One pixel is allowed because an odd remainder cannot be halved: 101 spare pixels split into
    // 50 and 51.
    EXPECT_LE(std::abs(seen.leftGap - seen.rightGap), 1) << tabs[p];
  }
  EXPECT_TRUE(about.IsKindOf(RUNTIME_CLASS(CPropertySheet)));
  EXPECT_STREQ(about.GetRuntimeClass()->m_lpszClassName, "VmAbout");
  EXPECT_TRUE(about.m_viewerPage.IsKindOf(RUNTIME_CLASS(CPropertyPage)));
  EXPECT_STREQ(about.m_viewerPage.GetRuntimeClass()->m_lpszClassName, "VmViewerAbout");
  EXPECT_STREQ(about.m_makerPage.GetRuntimeClass()->m_lpszClassName, "VmVelmireAbout");
  EXPECT_STREQ(about.m_teamPage.GetRuntimeClass()->m_lpszClassName, "VmTeamAbout");
}

TEST_F(About, TextsAndTheirArialFonts) {
  HDC screen = GetDC(nullptr);
  // Vertical pixels per inch, needed to turn the point sizes of the table into pixel heights.
  int perInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  struct Row {
    int page, id;
    const char* text;  // nullptr: not checked
    int points, weight;
    bool italic;
  } rows[] = {
      {0, 1104, "VR Palix VRML Plug-In 1.22b2", 14, 700, false},
      {0, 1105, nullptr, 9, 700, false},
      {0, 1107, nullptr, 8, 700, false},
      {0, 1106, nullptr, 6, 500, false},
      {1, 1112, "Velmire", 12, 700, false},
      {1, 1110, nullptr, 10, 400, false},
      {1, 1111, nullptr, 10, 400, false},
      {1, 1113, "http://www.velmire.example/", 10, 400, false},
      {1, 1114, nullptr, 9, 400, false},
      {1, 1115, nullptr, 9, 400, false},
      {2, 1116, "The Velmire VR Palix Team:", 12, 700, false},
      {2, 1075, nullptr, 10, 400, true},
      {2, 1079, nullptr, 10, 400, true},
  };
  struct Seen {
    std::string text;
    LOGFONTA font{};
    bool hasFont = false;
  };
  // Filled while the sheet is open and checked afterwards, because the controls are gone once
  // DoModal returns.
  std::vector<Seen> seen;
  VmAbout about(VmAbout::kCaption);
  RunSheet(about, [&](HWND) {
    for (const Row& row : rows) {
      // No page is activated here, so the test relies on all three having their windows as soon as
      // the sheet shows.
      HWND control = GetDlgItem(about.GetPage(row.page)->GetSafeHwnd(), row.id);
      Seen s;
      s.text = Text(control);
      HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
      // GetObject answers the bytes it wrote, so only a real font handle gives the full LOGFONTA
      // size. A control that answers null, meaning the system font, counts as having no font.
      s.hasFont = font && GetObjectA(font, sizeof s.font, &s.font) == int(sizeof s.font);
      seen.push_back(s);
    }
  });
  ASSERT_EQ(seen.size(), std::size(rows));
  for (size_t i = 0; i < seen.size(); ++i) {
    const Row& row = rows[i];
    const Seen& s = seen[i];
    std::string where = "page " + std::to_string(row.page) + ", control " + std::to_string(row.id);
    if (row.text) {
      EXPECT_EQ(s.text, row.text) << where;
    }
    ASSERT_TRUE(s.hasFont) << where;
    EXPECT_STREQ(s.font.lfFaceName, "Arial") << where;
    // A negative lfHeight asks for character height rather than cell height. The division
    // truncates: 14 points at 96 pixels per inch is 1344 / 72, so -18.
    EXPECT_EQ(s.font.lfHeight, -(row.points * perInch / 72)) << where;
    EXPECT_EQ(s.font.lfWeight, row.weight) << where;
    EXPECT_EQ(s.font.lfItalic != 0, row.italic) << where;
    EXPECT_EQ(s.font.lfCharSet, ANSI_CHARSET) << where;
    EXPECT_EQ(s.font.lfOutPrecision, OUT_STROKE_PRECIS) << where;
    EXPECT_EQ(s.font.lfClipPrecision, CLIP_STROKE_PRECIS) << where;
  }
}

TEST_F(About, EveryPageShowsThePictureOnItsLeft) {
  int bw, bh;
  std::vector<DWORD> picture = BitmapPixels(VmAboutPage::kPicture, &bw, &bh);
  ASSERT_EQ(bw, 158);
  ASSERT_EQ(bh, 212);
  struct Seen {
    RECT client{}, button{};
    // Stays -1 when the button does not have the picture's own size and no pixels were compared; 0
    // means compared and equal.
    int differences = -1;
  };
  std::vector<Seen> seen;
  VmAbout about(VmAbout::kCaption);
  RunSheet(about, [&](HWND sheet) {
    // The first page last, so that it is shown afresh rather than activated again.
    for (int p : {1, 2, 0}) {
      about.SetActivePage(p);
      HWND page = about.GetPage(p)->GetSafeHwnd();
      HWND button = GetDlgItem(page, 1060);
      Seen s;
      GetClientRect(page, &s.client);
      GetWindowRect(button, &s.button);
      // A RECT is passed as two POINTs, which turns screen coordinates into the page's client
      // coordinates.
      MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&s.button), 2);
      // What the sheet shows where the button lies.
      RECT at;
      GetWindowRect(button, &at);
      // Mapped a second time, now to the sheet, because the pixels read below are those of the
      // sheet and not of the page.
      MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&at), 2);
      int w, h;
      std::vector<DWORD> px = Pixels(sheet, &w, &h);
      if (at.right - at.left == bw && at.bottom - at.top == bh) {
        s.differences = 0;
        // Adds one for each differing pixel; the mask drops the top byte, which holds no colour.
        for (int y = 0; y < bh; ++y)
          for (int x = 0; x < bw; ++x)
            s.differences += (px[size_t(at.top + y) * w + at.left + x] & 0xFFFFFF) != picture[size_t(y) * bw + x];
      }
      seen.push_back(s);
    }
  });
  ASSERT_EQ(seen.size(), 3u);
  for (const Seen& s : seen) {
    int ch = s.client.bottom - s.client.top;
    // A page lower than the picture gets a button 10 pixels shorter than itself: a client height
    // of 150 gives 140. Otherwise the height is the picture's 212.
    int height = ch < bh ? ch - 10 : bh;
    EXPECT_EQ(s.button.left, 5);
    // Centred by the unstretched height, so the top is negative on a low page.
    EXPECT_EQ(s.button.top, (ch - bh) / 2);
    EXPECT_EQ(s.button.right - s.button.left, bw);
    EXPECT_EQ(s.button.bottom - s.button.top, height);
    if (height == bh) {
      EXPECT_EQ(s.differences, 0);
    }
  }
}

// A framework window as a page stands in for one, with an owner-drawn
// button to take over.
class PictureHost : public ControlTest {
 protected:
  // A borderless popup has a client area equal to its window, so the given width and height are
  // exactly the space Place works with. A failed assertion here leaves only this helper, not the
  // calling test.
  void Host(int width, int height) {
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 20, 20, width, height,
                                 NULL, NULL));
    // The 10 x 10 size is provisional; the tests expect Place to set both position and size.
    HWND b = CreateWindowExA(0, "Button", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 10, 10,
                             parent_.GetSafeHwnd(), reinterpret_cast<HMENU>(INT_PTR(1060)), nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(button_.SubclassDlgItem(1060, &parent_));
  }
  void TearDown() override {
    // The handle is null if Host was never called or failed. Destroying the parent takes the
    // button's window with it.
    if (parent_.GetSafeHwnd()) parent_.DestroyWindow();
    ControlTest::TearDown();
  }
  RECT Placed() {
    RECT r;
    button_.GetWindowRect(&r);
    parent_.ScreenToClient(&r);
    return r;
  }
  CWnd parent_;
  VmBitmapButton button_{142};
};

TEST_F(PictureHost, PlaceFlagsPutThePictureAtTheSidesOrTheMiddle) {
  Host(300, 250);
  // In a 300 x 250 host the 158 x 212 picture keeps a margin of 5. 0x10 puts it right, 300 - 158 -
  // 5 = 137, and 0x20 in the middle, 142 / 2 = 71. 0x02 puts it at the bottom, 250 - 212 - 5 = 33,
  // and 0x04 in the middle, 38 / 2 = 19. With both bits of a pair set, right and bottom win.
  struct Row {
    UINT flags;
    RECT expected;
  } rows[] = {
      {0x00, {5, 5, 163, 217}},     {0x0C, {5, 19, 163, 231}},    {0x08, {5, 5, 163, 217}},
      {0x10, {137, 5, 295, 217}},   {0x20, {71, 5, 229, 217}},    {0x30, {137, 5, 295, 217}},
      {0x02, {5, 33, 163, 245}},    {0x06, {5, 33, 163, 245}},    {0x24, {71, 19, 229, 231}},
  };
  for (const Row& row : rows) {
    // The same button is placed again for each row, so the result must depend on the flags alone
    // and not on where it was before.
    ASSERT_TRUE(button_.Place(row.flags));
    RECT r = Placed();
    EXPECT_TRUE(EqualRect(&r, &row.expected)) << "flags " << row.flags << ": " << r.left << "," << r.top << ","
                                              << r.right << "," << r.bottom;
  }
}

TEST_F(PictureHost, AHostLowerThanThePictureGetsItStretched) {
  Host(300, 150);
  ASSERT_TRUE(button_.Place(0x0C));
  RECT r = Placed();
  // Centred by the picture's own height, 10 pixels lower than the host.
  EXPECT_EQ(r.left, 5);
  // Gives -31, so the button's first 31 rows lie above the host and are cut off.
  EXPECT_EQ(r.top, (150 - 212) / 2);
  EXPECT_EQ(r.right - r.left, 158);
  EXPECT_EQ(r.bottom - r.top, 140);
  int w, h;
  std::vector<DWORD> shown = Pixels(parent_.GetSafeHwnd(), &w, &h);
  int pw, ph;
  std::vector<DWORD> picture = BitmapPixels(142, &pw, &ph);
  // Columns keep their scale and rows are squeezed: the button's last row,
  // the host's row 108, shows the picture's last row.
  int y = r.bottom - 1;
  ASSERT_EQ(y, 108);
  int same = 0;
  for (int x = 0; x < pw; ++x) same += (shown[size_t(y) * w + r.left + x] & 0xFFFFFF) == picture[size_t(ph - 1) * pw + x];
  // Not all columns need to match: 158 * 9 / 10 is 142, so at least 143 must.
  EXPECT_GT(same, pw * 9 / 10);
  // And the picture's sky (its top rows, dark blue) is above its floor.
  EXPECT_NE(shown[size_t(0) * w + r.left + 2] & 0xFFFFFF, shown[size_t(108) * w + r.left + 2] & 0xFFFFFF);
}

TEST_F(PictureHost, AMissingBitmapLeavesTheButtonAlone) {
  Host(300, 250);
  VmBitmapButton missing(9999);
  EXPECT_FALSE(missing.Place(0x0C));
  EXPECT_EQ(missing.GetBitmapWidth(), 0);
  EXPECT_EQ(missing.GetBitmapHeight(), 0);
}

// The runtime library's generator and the sheet's 30 rounds of swaps,
// written out independently of the program's.
std::vector<UINT> Shuffled(std::vector<UINT> order, uint32_t seed) {
  uint32_t state = seed;
  auto next = [&] {
    // Unsigned arithmetic wraps modulo 2 to the 32nd, which the generator depends on.
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
  };
  for (int round = 0; round < 30; ++round) {
    // Maps 0 .. 32767 onto 0 .. 4 by rounding: 0 gives 0, 5000 gives 1 and 32767 gives 4.5, cut to
    // 4. The table therefore needs five entries. The draw for i must come before the one for j, or
    // the sequence no longer matches.
    int i = int(next() / 32767.0 * 4 + 0.5);
    int j = int(next() / 32767.0 * 4 + 0.5);
    std::swap(order[size_t(i)], order[size_t(j)]);
  }
  return order;
}

// A copy of the static table as it stands now, including whatever earlier shuffles in this process
// did to it.
std::vector<UINT> CreditsTable() {
  std::vector<UINT> out;
  for (int i = 0; i < VmTeamAbout::kCreditCount; ++i) out.push_back(VmTeamAbout::GetCredit(i));
  return out;
}

std::vector<std::string> NamesOf(const std::vector<UINT>& ids) {
  std::vector<std::string> out;
  for (UINT id : ids) {
    CString s;
    s.LoadString(id);
    out.push_back(std::string(s));
  }
  return out;
}

TEST_F(About, TheCreditsOrderGoesOnFromOneOpeningToTheNext) {
  VmTeamAbout::SetSeedSource([]() -> uint32_t { return 1765800000u; });  // two openings in the same second
  // Taken before the first opening, since the order may already be shuffled by another test and
  // the expectation has to start from there.
  std::vector<UINT> before = CreditsTable();
  std::vector<std::vector<std::string>> shown;
  for (int opening = 0; opening < 2; ++opening) {
    VmAbout about(VmAbout::kCaption, nullptr, 2);
    RunSheet(about, [&](HWND) {
      HWND page = about.m_teamPage.GetSafeHwnd();
      std::vector<std::string> names;
      for (int id = 1075; id <= 1079; ++id) names.push_back(Text(GetDlgItem(page, id)));
      shown.push_back(names);
    });
  }
  ASSERT_EQ(shown.size(), 2u);
  std::vector<UINT> first = Shuffled(before, 1765800000u);
  // Starts from the first result, not from the original table. If an opening reset the order, the
  // equal seeds would make both openings show the same names.
  std::vector<UINT> second = Shuffled(first, 1765800000u);
  EXPECT_EQ(shown[0], NamesOf(first));
  EXPECT_EQ(shown[1], NamesOf(second));
  EXPECT_EQ(CreditsTable(), second);
  // Every name is there once.
  std::vector<std::string> sorted = shown[1];
  std::sort(sorted.begin(), sorted.end());
  // The left side is sorted by text and the right side stands in id order, so this also needs the
  // five strings to ascend alphabetically with their ids.
  EXPECT_EQ(sorted, NamesOf({61464, 61465, 61466, 61467, 61468}));
}

TEST(Credits, TheShuffleStaysInsideTheTableForAnySeed) {
  std::vector<UINT> order = CreditsTable();
  for (uint32_t seed : {0u, 1u, 2u, 0x7FFFu, 0x8000u, 0xFFFFFFFFu, 1765800000u}) {
    VmTeamAbout::ShuffleNames(seed);
    // Both orders carry on from seed to seed, so a deviation at one seed is not hidden by a fresh
    // start at the next.
    order = Shuffled(order, seed);
    EXPECT_EQ(CreditsTable(), order) << seed;
  }
  for (uint32_t seed = 0; seed < 3000; ++seed) VmTeamAbout::ShuffleNames(seed * 7919u);
  std::vector<UINT> ids = CreditsTable();
  std::sort(ids.begin(), ids.end());
  // A swap with an index outside the table would bring in a foreign value or lose an id, so the
  // sorted ids must still be these five.
  EXPECT_EQ(ids, (std::vector<UINT>{61464, 61465, 61466, 61467, 61468}));
  // Indices just outside 0 .. 4 answer 0 instead of reading past the table.
  EXPECT_EQ(VmTeamAbout::GetCredit(-1), 0u);
  EXPECT_EQ(VmTeamAbout::GetCredit(5), 0u);
}

TEST(Credits, TheNamesAndCaptionsAreInTheStringTable) {
  struct Row {
    UINT id;
    const char* text;
  } rows[] = {{61446, "Preferences"}, {61448, "About..."}, {61470, "Headlight"}};
  for (const Row& row : rows) {
    CString s;
    EXPECT_TRUE(s.LoadString(row.id)) << row.id;
    EXPECT_STREQ(s, row.text);
  }
  // For these only presence is checked: each id must load and must not be empty, whatever its
  // text.
  for (UINT id : {61464u, 61465u, 61466u, 61467u, 61468u, 61471u}) {
    CString s;
    EXPECT_TRUE(s.LoadString(id)) << id;
    EXPECT_FALSE(s.IsEmpty()) << id;
  }
}

}  // namespace
