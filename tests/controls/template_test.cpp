// The text templates of menus and dialogs.
#include <gtest/gtest.h>

#include "dialog_template.h"
#include "menu_template.h"
#include "win/controls.h"

namespace {

using ctl::DialogTemplate;
using ctl::MenuTemplateItem;

TEST(MenuTemplate, ReadsPopupsItemsSeparatorsAndOptions) {
  // In a raw string \t is a backslash and a letter, and the parser has to make a tab of it. The
  // text also mixes the accepted spellings: a comment, braces for BEGIN and END, a doubled quote,
  // a hexadecimal id, and an option without a comma before it.
  const char* text = R"(// the view's popup
MENU
BEGIN
  POPUP "Popup"
  BEGIN
    MENUITEM "&Walk\tCtrl+Shift+W", 32807, CHECKED
    MENUITEM SEPARATOR
    MENUITEM "Help &Index", 57666, GRAYED
    MENUITEM "Say ""hi""", 1 INACTIVE
    POPUP "More" { MENUITEM "Deep", 0x10 }
  END
END
)";
  std::vector<MenuTemplateItem> items;
  std::string error;
  ASSERT_TRUE(ctl::ParseMenuTemplate(text, &items, &error)) << error;
  // The outer MENU block holds just the one popup; its entries hang below it in items. The sizes
  // are asserted before each indexing, so a short result ends the test and is not read past its
  // end.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].flags, UINT(MF_POPUP));
  const auto& sub = items[0].items;
  ASSERT_EQ(sub.size(), 5u);
  EXPECT_EQ(sub[0].text, "&Walk\tCtrl+Shift+W");
  EXPECT_EQ(sub[0].id, 32807u);
  EXPECT_EQ(sub[0].flags, UINT(MF_CHECKED));
  EXPECT_EQ(sub[1].flags, UINT(MF_SEPARATOR));
  EXPECT_EQ(sub[2].flags, UINT(MF_GRAYED));
  EXPECT_EQ(sub[3].text, "Say \"hi\"");
  // INACTIVE becomes MF_DISABLED, while GRAYED above becomes MF_GRAYED; the two must not be
  // merged.
  EXPECT_EQ(sub[3].flags, UINT(MF_DISABLED));
  ASSERT_EQ(sub[4].items.size(), 1u);
  EXPECT_EQ(sub[4].items[0].id, 16u);
}

TEST(MenuTemplate, RefusesBrokenTemplatesWithTheLine) {
  struct Row {
    const char* text;
    const char* error;
  } rows[] = {
      {"BEGIN MENUITEM \"a\" 1 END", "line 1: comma expected after the item text"},
      {"BEGIN\nMENUITEM \"a\", 70000\nEND", "line 2: command id expected (0 to 65535)"},
      {"BEGIN\nPOPUP \"x\"\nBEGIN\nMENUITEM \"a\", 1\n", "line 5: END expected before the end of the text"},
      {"BEGIN MENUITEM \"open, 1 END", "line 1: item text expected"},
      {"BEGIN END END", "line 1: text after the final END"},
      {"MENUITEM \"a\", 1", "line 1: BEGIN expected"},
      {"BEGIN FOO END", "line 1: MENUITEM, POPUP or END expected"},
      {"BEGIN MENUITEM \"a\", 12abc END", "line 1: command id expected (0 to 65535)"},
  };
  for (const Row& r : rows) {
    std::vector<MenuTemplateItem> items;
    std::string error;
    EXPECT_FALSE(ctl::ParseMenuTemplate(r.text, &items, &error)) << r.text;
    EXPECT_EQ(error, r.error) << r.text;
  }
}

TEST(MenuTemplate, RefusesPopupsNestedTooDeep) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += "BEGIN POPUP \"p\" ";
  // This is the body of the twelfth popup, and the END words after it close the twelve blocks
  // outside. The text is balanced, so depth is the only thing left to refuse.
  text += "BEGIN END";
  for (int i = 0; i < 12; ++i) text += " END";
  std::vector<MenuTemplateItem> items;
  std::string error;
  EXPECT_FALSE(ctl::ParseMenuTemplate(text, &items, &error));
  // Only part of the message is compared, so the test does not fix the line number or the exact
  // limit.
  EXPECT_NE(error.find("nested too deep"), std::string::npos) << error;
}

TEST(DialogTemplate, ReadsHeaderControlsAndInitialisationData) {
  const char* text = R"(DIALOG 0, 0, 246, 128
STYLE WS_CHILD | WS_CAPTION | WS_DISABLED
CAPTION "3D Graphics"
FONT 8, "MS Sans Serif"
BEGIN
  COMBOBOX 1119, 90, 12, 85, 54, CBS_DROPDOWNLIST | WS_VSCROLL
  LTEXT "AsciiText Quality:", IDC_STATIC, 5, 15, 70, 8
  AUTOCHECKBOX "Override", 1011, 5, 50, 165, 10, NOT WS_TABSTOP
  CTEXT "Brightness", -1, 185, 105, 49, 8
  GROUPBOX "Headlight", -1, 183, 9, 55, 110
  CONTROL "", 1010, "msctls_trackbar32", TBS_VERT | TBS_NOTICKS | WS_TABSTOP, 196, 23, 17, 78
  DEFPUSHBUTTON "OK", IDOK, 10, 100, 50, 14, 0, WS_EX_STATICEDGE
END
INIT 1119, "Low", "Medium", "High"
)";
  DialogTemplate d;
  std::string error;
  ASSERT_TRUE(ctl::ParseDialogTemplate(text, &d, &error)) << error;
  EXPECT_EQ(d.cx, 246);
  EXPECT_EQ(d.cy, 128);
  EXPECT_EQ(d.caption, "3D Graphics");
  EXPECT_EQ(d.font_size, 8);
  EXPECT_EQ(d.font_face, "MS Sans Serif");
  // The three numbers are WS_CHILD, WS_CAPTION and WS_DISABLED from the STYLE line. DS_SETFONT is
  // not written there; the FONT line adds it.
  EXPECT_EQ(d.style, DWORD(0x40000000L | 0x00C00000L | 0x08000000L | DS_SETFONT));
  // The expected styles include what the parser adds by itself: 0x50000000 is WS_CHILD with
  // WS_VISIBLE, 0x00010000 is WS_TABSTOP and 0x00020000 is WS_GROUP. The check box loses its tab
  // stop through NOT WS_TABSTOP, which leaves 0x50000000. IDC_STATIC reads as -1 and IDOK as 1.
  struct Row {
    const char* cls;
    int id, x, y, cx, cy;
    DWORD style, ex_style;
  } rows[] = {
      {"ComboBox", 1119, 90, 12, 85, 54, 0x50010000u | CBS_DROPDOWNLIST | 0x00200000u, 0},
      {"Static", -1, 5, 15, 70, 8, 0x50020000u | SS_LEFT, 0},
      {"Button", 1011, 5, 50, 165, 10, 0x50000000u | BS_AUTOCHECKBOX, 0},
      {"Static", -1, 185, 105, 49, 8, 0x50020000u | SS_CENTER, 0},
      {"Button", -1, 183, 9, 55, 110, 0x50000000u | BS_GROUPBOX, 0},
      {"msctls_trackbar32", 1010, 196, 23, 17, 78, 0x50010000u | TBS_VERT | TBS_NOTICKS, 0},
      {"Button", 1, 10, 100, 50, 14, 0x50010000u | BS_DEFPUSHBUTTON, 0x20000u},
  };
  // This must stop the test on a mismatch, because the loop below uses the parser's count to index
  // rows.
  ASSERT_EQ(d.items.size(), std::size(rows));
  for (size_t i = 0; i < d.items.size(); ++i) {
    const auto& it = d.items[i];
    const Row& r = rows[i];
    EXPECT_EQ(it.class_name, r.cls) << "control " << i;
    EXPECT_EQ(it.id, r.id) << "control " << i;
    EXPECT_EQ(it.x, r.x) << "control " << i;
    EXPECT_EQ(it.y, r.y) << "control " << i;
    EXPECT_EQ(it.cx, r.cx) << "control " << i;
    EXPECT_EQ(it.cy, r.cy) << "control " << i;
    EXPECT_EQ(it.style, r.style) << "control " << i;
    EXPECT_EQ(it.ex_style, r.ex_style) << "control " << i;
  }
  EXPECT_EQ(d.items[1].text, "AsciiText Quality:");
  ASSERT_EQ(d.init.size(), 1u);
  EXPECT_EQ(d.init[0].id, 1119);
  EXPECT_EQ(d.init[0].strings, (std::vector<std::string>{"Low", "Medium", "High"}));
}

TEST(DialogTemplate, RefusesBrokenTemplatesWithTheLine) {
  struct Row {
    const char* text;
    const char* error;
  } rows[] = {
      {"DIALOG 0, 0, 10\nBEGIN END", "line 2: comma expected"},
      {"DIALOG 0, 0, 10, -5 BEGIN END", "line 1: height expected"},
      {"DIALOG 0, 0, 10, 10\nSTYLE WS_BOGUS\nBEGIN END", "line 2: unknown style WS_BOGUS"},
      {"DIALOG 0, 0, 10, 10 BEGIN\nLTEXT \"a\", 1, 2, 3, 4\nEND", "line 3: comma expected"},
      {"DIALOG 0, 0, 10, 10 BEGIN\nCONTROL \"\", 1, \"\", 0, 1, 1, 1, 1\nEND", "line 2: class name expected"},
      {"DIALOG 0, 0, 10, 10 BEGIN\nLISTBOX 1, 2, 3, 4, 5\nEND", "line 2: control or END expected"},
      {"DIALOG 0, 0, 10, 10 BEGIN", "line 1: END expected before the end of the text"},
      {"DIALOG 0, 0, 10, 10 FONT 200, \"x\" BEGIN END", "line 1: point size expected"},
      {"DIALOG 0, 0, 10, 10 BEGIN END\nINIT 5, 7", "line 2: quoted text expected"},
      {"DIALOG 0, 0, 99999, 10 BEGIN END", "line 1: width expected"},
  };
  for (const Row& r : rows) {
    DialogTemplate d;
    std::string error;
    EXPECT_FALSE(ctl::ParseDialogTemplate(r.text, &d, &error)) << r.text;
    EXPECT_EQ(error, r.error) << r.text;
  }
}

}  // namespace

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file. The callers must
// treat an empty text as a failure.
std::string ReadFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

std::string Resources() { return std::string(PALIX_TEST_DATA) + "/../../resources/"; }

TEST(ShippedTemplates, EveryMenuAndDialogResourceParses) {
  const char* menus[] = {"menus/174.menu"};
  for (const char* m : menus) {
    std::string text = ReadFile(Resources() + m);
    // Checked before parsing, so that a file that was not found is not reported as a syntax error.
    ASSERT_FALSE(text.empty()) << m;
    std::vector<ctl::MenuTemplateItem> items;
    std::string error;
    EXPECT_TRUE(ctl::ParseMenuTemplate(text, &items, &error)) << m << ": " << error;
  }
  struct Row {
    const char* file;
    const char* caption;
    // The number of controls the template must hold, which catches an entry lost without a parse
    // error.
    size_t controls;
  } dialogs[] = {{"dialogs/174.dlg", "3D Graphics", 15},
                 {"dialogs/512.dlg", "VR Palix", 5},
                 {"dialogs/518.dlg", "Velmire", 7},
                 {"dialogs/516.dlg", "The Team", 7}};
  for (const Row& r : dialogs) {
    std::string text = ReadFile(Resources() + r.file);
    ASSERT_FALSE(text.empty()) << r.file;
    ctl::DialogTemplate d;
    std::string error;
    ASSERT_TRUE(ctl::ParseDialogTemplate(text, &d, &error)) << r.file << ": " << error;
    EXPECT_EQ(d.caption, r.caption) << r.file;
    EXPECT_EQ(d.items.size(), r.controls) << r.file;
  }
}

TEST(ShippedTemplates, ThePopupMenuHasItsItemsInOrder) {
  std::vector<ctl::MenuTemplateItem> items;
  // No place for an error message is given here. A file that cannot be read arrives as an empty
  // text and has to fail this assertion too.
  ASSERT_TRUE(ctl::ParseMenuTemplate(ReadFile(Resources() + "menus/174.menu"), &items, nullptr));
  ASSERT_EQ(items.size(), 1u);
  // A 0 stands for a separator, which is checked by its flag and not by an id. The position in
  // this table is the position in the menu.
  const UINT ids[] = {32807, 32808, 32806, 0,     32782, 32796, 0,     32800, 32804,
                      32805, 0,     32803, 0,     57666, 0,     57664, 32810};
  // The table has 17 entries, so once this holds, the index 16 used at the end is the last item.
  ASSERT_EQ(items[0].items.size(), std::size(ids));
  for (size_t i = 0; i < std::size(ids); ++i) {
    if (ids[i] == 0) EXPECT_EQ(items[0].items[i].flags, UINT(MF_SEPARATOR)) << i;
    else EXPECT_EQ(items[0].items[i].id, ids[i]) << i;
  }
  EXPECT_EQ(items[0].items[0].text, "&Walk\tCtrl+Shift+W");
  EXPECT_EQ(items[0].items[16].text, "About &Velmire");
}

}  // namespace
