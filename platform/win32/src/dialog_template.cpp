/*
 * Reads a dialog resource's text by recursive descent, taking tokens from one shared lexer, and
 * fills a DialogTemplate. ParseDialogTemplate runs Parse on a local template; Parse reads the
 * rectangle, the options, the controls (through Control) and the INIT lists, in that order. A step
 * that fails records a message and returns false, and its callers pass that straight up, so the
 * first mistake ends the parse. The caller's template is written only after the whole text has
 * been accepted.
 */
#include "dialog_template.h"

#include "ctl_template_lexer.h"
#include "win/controls.h"
#include "win/user.h"

namespace ctl {
namespace {

// Limits that keep a template's numbers within what a dialog can use.
constexpr int kMaxCoordinate = 0x7FFF;
// Tested before a control is read and after the check for the end of the list: 1024 controls pass,
// a 1025th fails.
constexpr size_t kMaxItems = 1024;

// Written as numbers, so they need no WS_ macro; the asserts at the end of the file compare them
// with the macros where those exist.
constexpr DWORD kChildDefault = 0x40000000L | 0x10000000L;  // WS_CHILD | WS_VISIBLE
constexpr DWORD kTabStop = 0x00010000L;
constexpr DWORD kGroup = 0x00020000L;

// Serves styles and ids alike. IDC_STATIC's -1 is held as 0xFFFFFFFF and becomes -1 again when
// Number casts it to int.
struct Named {
  const char* name;
  DWORD value;
};

// Every name a style expression may use, with the platform's values.
constexpr Named kStyleNames[] = {
    {"WS_OVERLAPPED", 0x00000000L},   {"WS_POPUP", 0x80000000L},       {"WS_CHILD", 0x40000000L},
    {"WS_MINIMIZE", 0x20000000L},     {"WS_VISIBLE", 0x10000000L},     {"WS_DISABLED", 0x08000000L},
    {"WS_CLIPSIBLINGS", 0x04000000L}, {"WS_CLIPCHILDREN", 0x02000000L}, {"WS_MAXIMIZE", 0x01000000L},
    {"WS_CAPTION", 0x00C00000L},      {"WS_BORDER", 0x00800000L},      {"WS_DLGFRAME", 0x00400000L},
    {"WS_VSCROLL", 0x00200000L},      {"WS_HSCROLL", 0x00100000L},     {"WS_SYSMENU", 0x00080000L},
    {"WS_THICKFRAME", 0x00040000L},   {"WS_GROUP", kGroup},            {"WS_TABSTOP", kTabStop},
    {"WS_EX_DLGMODALFRAME", 0x1L},    {"WS_EX_TOPMOST", 0x8L},         {"WS_EX_TRANSPARENT", 0x20L},
    {"WS_EX_TOOLWINDOW", 0x80L},      {"WS_EX_CLIENTEDGE", 0x200L},    {"WS_EX_CONTROLPARENT", 0x10000L},
    {"WS_EX_STATICEDGE", 0x20000L},
    {"DS_ABSALIGN", DS_ABSALIGN},     {"DS_SYSMODAL", DS_SYSMODAL},    {"DS_3DLOOK", DS_3DLOOK},
    {"DS_FIXEDSYS", DS_FIXEDSYS},     {"DS_LOCALEDIT", DS_LOCALEDIT},  {"DS_SETFONT", DS_SETFONT},
    {"DS_MODALFRAME", DS_MODALFRAME}, {"DS_NOIDLEMSG", DS_NOIDLEMSG},  {"DS_SETFOREGROUND", DS_SETFOREGROUND},
    {"DS_CONTROL", DS_CONTROL},       {"DS_CENTER", DS_CENTER},        {"DS_CENTERMOUSE", DS_CENTERMOUSE},
    {"DS_CONTEXTHELP", DS_CONTEXTHELP},
    {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON}, {"BS_CHECKBOX", BS_CHECKBOX},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX}, {"BS_RADIOBUTTON", BS_RADIOBUTTON}, {"BS_3STATE", BS_3STATE},
    {"BS_AUTO3STATE", BS_AUTO3STATE}, {"BS_GROUPBOX", BS_GROUPBOX},   {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
    {"BS_OWNERDRAW", BS_OWNERDRAW},   {"BS_LEFTTEXT", BS_LEFTTEXT},
    {"SS_LEFT", SS_LEFT},             {"SS_CENTER", SS_CENTER},        {"SS_RIGHT", SS_RIGHT},
    {"SS_ICON", SS_ICON},             {"SS_BLACKRECT", SS_BLACKRECT},  {"SS_GRAYRECT", SS_GRAYRECT},
    {"SS_WHITERECT", SS_WHITERECT},   {"SS_BLACKFRAME", SS_BLACKFRAME}, {"SS_SIMPLE", SS_SIMPLE},
    {"SS_LEFTNOWORDWRAP", SS_LEFTNOWORDWRAP}, {"SS_ETCHEDHORZ", SS_ETCHEDHORZ}, {"SS_NOPREFIX", SS_NOPREFIX},
    {"SS_SUNKEN", SS_SUNKEN},
    {"CBS_SIMPLE", CBS_SIMPLE},       {"CBS_DROPDOWN", CBS_DROPDOWN},  {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
    {"CBS_AUTOHSCROLL", CBS_AUTOHSCROLL}, {"CBS_SORT", CBS_SORT},     {"CBS_HASSTRINGS", CBS_HASSTRINGS},
    {"TBS_AUTOTICKS", TBS_AUTOTICKS}, {"TBS_VERT", TBS_VERT},          {"TBS_HORZ", TBS_HORZ},
    {"TBS_TOP", TBS_TOP},             {"TBS_BOTTOM", TBS_BOTTOM},      {"TBS_LEFT", TBS_LEFT},
    {"TBS_RIGHT", TBS_RIGHT},         {"TBS_BOTH", TBS_BOTH},          {"TBS_NOTICKS", TBS_NOTICKS},
    {"TBS_ENABLESELRANGE", TBS_ENABLESELRANGE}, {"TBS_NOTHUMB", TBS_NOTHUMB},
};

constexpr Named kIdNames[] = {
    {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5},
    {"IDYES", 6}, {"IDNO", 7},    {"IDHELP", 9},  {"IDC_STATIC", DWORD(-1)},
};

// One statement form: `style` is what the keyword adds to kChildDefault, and without has_text the
// statement begins with the id.
struct ControlKeyword {
  const char* keyword;
  const char* class_name;
  DWORD style;
  bool has_text;
};

// Static texts each start a group. Radio buttons get no tab stop by default, so a template that
// wants one must add WS_TABSTOP itself.
constexpr ControlKeyword kControls[] = {
    {"LTEXT", "Static", SS_LEFT | kGroup, true},
    {"CTEXT", "Static", SS_CENTER | kGroup, true},
    {"RTEXT", "Static", SS_RIGHT | kGroup, true},
    {"PUSHBUTTON", "Button", BS_PUSHBUTTON | kTabStop, true},
    {"DEFPUSHBUTTON", "Button", BS_DEFPUSHBUTTON | kTabStop, true},
    {"CHECKBOX", "Button", BS_CHECKBOX | kTabStop, true},
    {"AUTOCHECKBOX", "Button", BS_AUTOCHECKBOX | kTabStop, true},
    {"STATE3", "Button", BS_3STATE | kTabStop, true},
    {"AUTO3STATE", "Button", BS_AUTO3STATE | kTabStop, true},
    {"RADIOBUTTON", "Button", BS_RADIOBUTTON, true},
    {"AUTORADIOBUTTON", "Button", BS_AUTORADIOBUTTON, true},
    {"GROUPBOX", "Button", BS_GROUPBOX, true},
    {"COMBOBOX", "ComboBox", CBS_SIMPLE | kTabStop, false},
};

// Class keywords a CONTROL statement may use in place of a quoted name.
constexpr const char* kClassWords[] = {"BUTTON", "STATIC", "COMBOBOX"};

// The methods consume tokens and do not put them back on failure, so a parser that has failed
// cannot be resumed. Where a token may belong to someone else, it is looked at with Peek or taken
// conditionally with TakeWord or TakeComma.
struct DialogParser : TemplateParser {
  using TemplateParser::TemplateParser;

  // Reads an id name or a number within low..high. Control ids use the default range too, so 40000
  // is refused as an id.
  bool Number(int* out, const char* what, int low = -kMaxCoordinate, int high = kMaxCoordinate) {
    Token t = lex.Next();
    if (t.kind == TokenKind::Word) {
      for (const Named& n : kIdNames)
        if (EqualsNoCase(t.text, n.name)) {
          *out = int(n.value);
          return true;
        }
    }
    // A word that is not in kIdNames also ends up here and fails on its kind. The range is tested
    // before the cast to int.
    if (t.kind != TokenKind::Number || t.number < low || t.number > high) return Fail(std::string(what) + " expected");
    *out = int(t.number);
    return true;
  }

  bool Comma() { return lex.TakeComma() || Fail("comma expected"); }

  // The && chain fixes the reading order. Positions may be negative, sizes may be 0 but not less;
  // a comma after the height is left to the caller.
  bool Rect(int* x, int* y, int* cx, int* cy) {
    return Number(x, "x") && Comma() && Number(y, "y") && Comma() && Number(cx, "width", 0) && Comma() &&
           Number(cy, "height", 0);
  }

  // style := term { "|" term }; term := [NOT] (number | name). NOT clears
  // the bits from what is there so far (the keyword's defaults included).
  bool Style(DWORD* style) {
    // Terms act from left to right on the caller's value. PUSHBUTTON starts at 0x50010000, and NOT
    // WS_TABSTOP leaves 0x50000000; a later WS_TABSTOP would set the bit again.
    for (;;) {
      bool negate = lex.TakeWord("NOT");
      Token t = lex.Next();
      DWORD v = 0;
      if (t.kind == TokenKind::Number) {
        v = DWORD(t.number);
      } else if (t.kind == TokenKind::Word) {
        bool known = false;
        for (const Named& n : kStyleNames)
          if (EqualsNoCase(t.text, n.name)) {
            v = n.value;
            known = true;
            break;
          }
        if (!known) return Fail("unknown style " + t.text);
      } else {
        return Fail("style expected");
      }
      if (negate) *style &= ~v;
      else *style |= v;
      // Only looked at: whatever ends the expression, a comma or the next keyword, must stay for
      // the caller.
      if (lex.Peek().kind != TokenKind::Bar) return true;
      lex.Next();
    }
  }

  bool Text(std::string* out) {
    Token t = lex.Next();
    if (t.kind != TokenKind::String) return Fail("quoted text expected");
    *out = t.text;
    return true;
  }

  // Optional ", style [, exstyle]" after a control's rectangle.
  bool TrailingStyles(DialogItemTemplate* item, bool style_done) {
    // CONTROL has its style before the rectangle, so there the first comma already leads to the
    // extended style; for the other keywords it leads to the style, and a second comma to the
    // extended one.
    if (!style_done) {
      if (!lex.TakeComma()) return true;
      if (!Style(&item->style)) return false;
    }
    if (!lex.TakeComma()) return true;
    return Style(&item->ex_style);
  }

  bool Control(DialogItemTemplate* item) {
    for (const ControlKeyword& k : kControls) {
      if (!lex.TakeWord(k.keyword)) continue;
      item->class_name = k.class_name;
      // Set before TrailingStyles runs, so that NOT can clear defaults. LTEXT gets 0x40000000 |
      // 0x10000000 | 0x00020000 = 0x50020000.
      item->style = kChildDefault | k.style;
      if (k.has_text && !(Text(&item->text) && Comma())) return false;
      return Number(&item->id, "control id") && Comma() && Rect(&item->x, &item->y, &item->cx, &item->cy) &&
             TrailingStyles(item, false);
    }
    if (lex.TakeWord("CONTROL")) {
      // The general form adds neither tab stop nor group: its style expression has to name them.
      item->style = kChildDefault;
      if (!(Text(&item->text) && Comma() && Number(&item->id, "control id") && Comma())) return false;
      Token c = lex.Next();
      // A quoted class name is kept as written, which admits classes of any name; a bare word must
      // be in kClassWords and is turned into the spelling kControls uses.
      if (c.kind == TokenKind::String) {
        item->class_name = c.text;
      } else if (c.kind == TokenKind::Word) {
        bool known = false;
        for (const char* w : kClassWords)
          if (EqualsNoCase(c.text, w)) known = true;
        if (!known) return Fail("class name expected");
        item->class_name = EqualsNoCase(c.text, "BUTTON")   ? "Button"
                           : EqualsNoCase(c.text, "STATIC") ? "Static"
                                                            : "ComboBox";
      } else {
        return Fail("class name expected");
      }
      if (item->class_name.empty()) return Fail("class name expected");
      return Comma() && Style(&item->style) && Comma() && Rect(&item->x, &item->y, &item->cx, &item->cy) &&
             TrailingStyles(item, true);
    }
    return Fail("control or END expected");
  }

  // The strings are optional, and the id is not compared with the controls read. Two INIT lines
  // for one id make two entries, in text order.
  bool Init(DialogTemplate* d) {
    DialogInitTemplate init;
    if (!Number(&init.id, "control id")) return false;
    while (lex.TakeComma()) {
      std::string s;
      if (!Text(&s)) return false;
      init.strings.push_back(std::move(s));
    }
    d->init.push_back(std::move(init));
    return true;
  }

  bool Parse(DialogTemplate* d) {
    if (!lex.TakeWord("DIALOG") && !lex.TakeWord("DIALOGEX")) return Fail("DIALOG expected");
    if (!Rect(&d->x, &d->y, &d->cx, &d->cy)) return false;
    bool styled = false;
    // 0x80880000, which holds only while no STYLE is given.
    d->style = 0x80000000L | 0x00800000L | 0x00080000L;  // WS_POPUP | WS_BORDER | WS_SYSMENU
    for (;;) {
      if (lex.TakeWord("STYLE")) {
        // The first STYLE drops the default; further ones add to what the earlier ones gave.
        if (!styled) d->style = 0;
        styled = true;
        if (!Style(&d->style)) return false;
      } else if (lex.TakeWord("EXSTYLE")) {
        if (!Style(&d->ex_style)) return false;
      } else if (lex.TakeWord("CLASS")) {
        if (!Text(&d->class_name)) return false;
      } else if (lex.TakeWord("CAPTION")) {
        if (!Text(&d->caption)) return false;
      } else if (lex.TakeWord("FONT")) {
        // The lower limit of 1 keeps 0 free to mean that no font was named.
        if (!(Number(&d->font_size, "point size", 1, 72) && Comma() && Text(&d->font_face))) return false;
      } else {
        break;
      }
    }
    // Done after all options are read, so a STYLE that follows FONT cannot lose the bit.
    if (d->font_size) d->style |= DS_SETFONT;
    if (lex.Peek().kind == TokenKind::Open) lex.Next();
    else if (!lex.TakeWord("BEGIN")) return Fail("BEGIN expected");
    for (;;) {
      if (lex.Peek().kind == TokenKind::Close) {
        lex.Next();
        break;
      }
      if (lex.TakeWord("END")) break;
      // Control would fail here as well, but with a message that does not mention the missing end.
      if (lex.Peek().kind == TokenKind::End) return Fail("END expected before the end of the text");
      if (d->items.size() >= kMaxItems) return Fail("too many controls");
      // A new item each round, so no style or text carries over from the previous control.
      DialogItemTemplate item;
      if (!Control(&item)) return false;
      d->items.push_back(std::move(item));
    }
    while (lex.TakeWord("INIT"))
      if (!Init(d)) return false;
    if (lex.Peek().kind != TokenKind::End) return Fail("text after the final END");
    return true;
  }
};

}  // namespace

// On failure *dialog keeps its old contents and the message goes to *error, which may be null. On
// success *error is not touched.
bool ParseDialogTemplate(std::string_view text, DialogTemplate* dialog, std::string* error) {
  DialogParser p(text);
  DialogTemplate d;
  if (!p.Parse(&d)) {
    if (error) *error = p.error;
    return false;
  }
  *dialog = std::move(d);
  return true;
}

#ifdef WS_CHILD
static_assert(kChildDefault == DWORD(WS_CHILD | WS_VISIBLE));
static_assert(kTabStop == DWORD(WS_TABSTOP) && kGroup == DWORD(WS_GROUP));
#endif

}  // namespace ctl
