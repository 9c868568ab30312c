/*
 * Hosts the controls under test, records what they tell their parent, and gives the tests input
 * and pixel helpers. Both window procedures add to the one list behind Notes, which tests empty
 * between steps and filter with Only. Input is sent straight to a window's procedure, so its
 * effect can be read as soon as the helper returns. Pixels pumps messages before it reads, and the
 * colour count and the picture writer build on it.
 */
#include "ctl_test_util.h"

#include <png.h>

#include <cstdio>

namespace ctltest {
namespace {

// The recorded messages end here and do not reach DefWindowProc; everything else gets the default
// handling.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
      Notes().push_back({hwnd, msg, wParam, lParam});
      return 0;
    case WM_NOTIFY:
      // Keeps the notification code in place of the pointer, because the NMHDR belongs to the
      // sender and may be gone when the test reads the note.
      Notes().push_back({hwnd, msg, wParam, LPARAM(reinterpret_cast<NMHDR*>(lParam)->code)});
      return 0;
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      Notes().push_back({hwnd, msg, wParam, LPARAM(d->itemState)});
      // A plain magenta fill lets a test tell by one pixel that the parent did the drawing.
      // FillRect does not take the brush over, so it is deleted here.
      HBRUSH b = CreateSolidBrush(RGB(255, 0, 255));
      FillRect(d->hDC, &d->rcItem, b);
      DeleteObject(b);
      return TRUE;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

const char* RecordingClass() {
  // The static initialiser registers the class once, at the first call; registering the same name
  // again would fail.
  static const char* name = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "CtlTestParent";
    wc.hbrBackground = CreateSolidBrush(RGB(192, 192, 192));
    RegisterClassA(&wc);
    return "CtlTestParent";
  }();
  return name;
}

LRESULT CALLBACK ViewerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The low word is the popup's position in its parent menu, so only the first popup is changed,
  // and before it is shown.
  if (msg == WM_INITMENUPOPUP && LOWORD(lParam) == 0) {
    HMENU m = reinterpret_cast<HMENU>(wParam);
    CheckMenuItem(m, 32807, MF_BYCOMMAND | MF_CHECKED);
    EnableMenuItem(m, 32804, MF_BYCOMMAND | MF_GRAYED);
    ModifyMenuA(m, 32800, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 32800, "Headlight ( 100% )");
  }
  // Unlike RecordingProc, this one goes on to DefWindowProc after recording.
  if (msg == WM_COMMAND || msg == WM_INITMENUPOPUP) Notes().push_back({hwnd, msg, wParam, lParam});
  if (msg == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH b = CreateSolidBrush(RGB(40, 60, 90));
    FillRect(reinterpret_cast<HDC>(wParam), &r, b);
    DeleteObject(b);
    // A nonzero answer says the background is done, so the default erase does not follow.
    return 1;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

// TearDown destroys parent_ only, so a test that makes a viewer window has to destroy it itself.
HWND ViewerWindow(RECT r) {
  static const char* cls = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ViewerProc;
    wc.lpszClassName = "CtlTestViewer";
    RegisterClassA(&wc);
    return "CtlTestViewer";
  }();
  return CreateWindowExA(0, cls, "", WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         nullptr, nullptr, nullptr, nullptr);
}

std::vector<Note>& Notes() {
  static std::vector<Note> notes;
  return notes;
}

// Gives copies, so the result stays good after Notes is cleared.
std::vector<Note> Only(UINT msg) {
  std::vector<Note> out;
  for (const Note& n : Notes())
    if (n.msg == msg) out.push_back(n);
  return out;
}

void ControlTest::SetUp() {
  PalixUseManualClock();
  PalixScriptReset();
  PalixClearMessageBoxAnswers();
  // The list is static and outlives a test, so notes of the previous one would otherwise be
  // counted.
  Notes().clear();
}

void ControlTest::TearDown() {
  // Destroying the parent destroys its child windows too, so tests need not destroy their
  // controls.
  if (parent_) DestroyWindow(parent_);
  Pump();
  PalixScriptReset();
}

// The size counts only in the first call of a test; later calls give the window already made.
HWND ControlTest::Parent(int width, int height) {
  if (!parent_)
    parent_ = CreateWindowExA(0, RecordingClass(), "Parent", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, width, height, nullptr,
                              nullptr, nullptr, nullptr);
  return parent_;
}

// The rectangle holds edges, not a size: {10, 10, 85, 33} makes a window 75 by 23. For a child
// window the menu argument carries the control's id.
HWND ControlTest::Child(const char* cls, const char* text, DWORD style, int id, RECT r, HWND parent) {
  return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                         r.bottom - r.top, parent ? parent : Parent(), reinterpret_cast<HMENU>(INT_PTR(id)), nullptr,
                         nullptr);
}

// Probes for the resource by loading menu 174. The menu belongs to no window, so it has to be
// destroyed here.
bool TemplatesEmbedded() {
  HMENU m = LoadMenuA(nullptr, MAKEINTRESOURCEA(174));
  if (!m) return false;
  DestroyMenu(m);
  return true;
}

void Click(HWND hwnd, int x, int y) {
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// No WM_CHAR follows, because the messages are sent and do not pass through TranslateMessage.
void Key(HWND hwnd, UINT vk) {
  SendMessageA(hwnd, WM_KEYDOWN, vk, 1);
  SendMessageA(hwnd, WM_KEYUP, vk, 1);
}

void Pump() { PalixPumpMessages(); }

void Advance(DWORD ms) {
  PalixAdvanceClock(ms);
  Pump();
}

std::vector<DWORD> Pixels(HWND hwnd, int* width, int* height) {
  // Lets pending painting happen first; without it the pixels could be those from before the last
  // change.
  Pump();
  RECT r;
  GetClientRect(hwnd, &r);
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  // Rows run from the top, so pixel (x, y) is at y * width + x. An empty client area gives an
  // empty vector and no read.
  std::vector<DWORD> px(size_t(*width) * size_t(*height));
  if (!px.empty()) PalixReadWindowPixels(hwnd, 0, 0, *width, *height, px.data());
  return px;
}

int CountColour(HWND hwnd, RECT rect, DWORD colour) {
  int w, h;
  std::vector<DWORD> px = Pixels(hwnd, &w, &h);
  int n = 0;
  // The rectangle is cut to the client area, and its right and bottom edges are not counted.
  for (int y = std::max(0, int(rect.top)); y < std::min(h, int(rect.bottom)); ++y)
    for (int x = std::max(0, int(rect.left)); x < std::min(w, int(rect.right)); ++x)
      if ((px[size_t(y) * w + x] & 0xFFFFFF) == colour) ++n;
  return n;
}

std::string Text(HWND hwnd) {
  // Longer text is cut to 511 characters, and a window without text gives an empty string.
  char buf[512] = "";
  GetWindowTextA(hwnd, buf, sizeof buf);
  return buf;
}

bool WriteDesktopPng(const std::string& path, int width, int height, const std::vector<HWND>& windows) {
  std::vector<DWORD> desk(size_t(width) * height, 0x008080);
  // Windows are laid down in list order, so a later one covers an earlier one where they overlap.
  for (HWND w : windows) {
    RECT r;
    GetWindowRect(w, &r);
    int ww, wh;
    std::vector<DWORD> px = Pixels(w, &ww, &wh);
    for (int y = 0; y < wh; ++y)
      for (int x = 0; x < ww; ++x) {
        int dx = r.left + x, dy = r.top + y;
        // Parts of a window beyond the picture's edges are dropped, as the index would otherwise
        // leave the buffer.
        if (dx >= 0 && dy >= 0 && dx < width && dy < height) desk[size_t(dy) * width + dx] = px[size_t(y) * ww + x];
      }
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, so the structures and the file are
  // released here as well as at the end.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      DWORD p = desk[size_t(y) * width + x];
      // Splits 0xRRGGBB into PNG byte order: the background 0x008080 becomes 0, 128, 128.
      row[3 * x] = png_byte(p >> 16);
      row[3 * x + 1] = png_byte(p >> 8);
      row[3 * x + 2] = png_byte(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

std::string ScreenshotPath(const std::string& name) { return std::string(PALIX_SCREENSHOT_DIR) + "/" + name; }

}  // namespace ctltest
