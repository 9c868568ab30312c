// Frames reach palix's X window whole: with a window manager (openbox),
// the camera turning in a ring of tall upright panels, every grab of the
// window shows one frame. Upright edges seen by a level camera are upright
// on the screen, so every row of a whole frame has its colour changes at
// the same places; a frame that reached the window in pieces (the top rows
// of the new one over the rest of the old) has rows whose edges lie
// elsewhere. And a window whose staging pixmap the X server refuses goes on
// showing its frames.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "XDesktop.h"

namespace {

using namespace xdesktop;
using namespace std::chrono_literals;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// 36 panels, alternately red and blue, 10 from the camera and far taller
// than the view, drawn in their emissive colours.
std::string RingWorld() {
  std::string points, faces;
  constexpr int kPanels = 36;
  for (int i = 0; i < kPanels; ++i) {
    const double a = 2 * 3.14159265358979 * i / kPanels;
    const std::string x = std::to_string(10 * std::cos(a)), z = std::to_string(10 * std::sin(a));
    points += x + " -200 " + z + ", " + x + " 200 " + z + ", ";
    const int j = (i + 1) % kPanels;
    faces += std::to_string(2 * i) + ", " + std::to_string(2 * j) + ", " + std::to_string(2 * j + 1) + ", " +
             std::to_string(2 * i + 1) + ", -1, ";
  }
  return "#VRML V1.0 ascii\nSeparator {\n  PerspectiveCamera { position 0 0 0 }\n"
         "  Material { diffuseColor 0 0 0 emissiveColor [ 1 0 0, 0 0 1 ] }\n"
         "  MaterialBinding { value PER_FACE }\n"
         "  Coordinate3 { point [ " + points + " ] }\n"
         "  IndexedFaceSet { coordIndex [ " + faces + " ] }\n}\n";
}

// Where the colour changes along row y.
std::vector<int> Edges(const std::vector<uint32_t>& px, int width, int y) {
  std::vector<int> out;
  const uint32_t* row = &px[size_t(y) * width];
  for (int x = 1; x < width; ++x)
    if (row[x] != row[x - 1]) out.push_back(x);
  return out;
}

bool Near(const std::vector<int>& a, const std::vector<int>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(a[i] - b[i]) > 1) return false;
  return true;
}

// The first of the top `rows` rows whose edges are not those of the middle
// one, or -1 when all agree.
int FirstRowApart(const std::vector<uint32_t>& px, int width, int rows) {
  const std::vector<int> middle = Edges(px, width, rows / 2);
  for (int y = 0; y < rows; ++y)
    if (!Near(Edges(px, width, y), middle)) return y;
  return -1;
}

// Whether the top row shows the ring: both colours and nothing else.
bool ShowsTheRing(const std::vector<uint32_t>& px, int width) {
  if (px.empty()) return false;
  bool red = false, blue = false;
  for (int x = 0; x < width; ++x) {
    red |= px[size_t(x)] == kRed;
    blue |= px[size_t(x)] == kBlue;
    if (px[size_t(x)] != kRed && px[size_t(x)] != kBlue) return false;
  }
  return red && blue;
}

TEST_F(XDesktop, FramesReachTheWindowWholeWhileTurning) {
  if (!StartWindowManager()) GTEST_SKIP() << "openbox is not installed or did not start";
  const std::string world = settings + "/ring.wrl";
  std::ofstream(world) << RingWorld();
  // 640 x 480: a frame of the view is over a megabyte, several times what
  // one X request carries.
  viewer = Spawn({PALIX_PROGRAM, "--module", PALIX_MODULE, "--size", "640x480", world});
  const Window main = WaitForType("NORMAL");
  ASSERT_NE(main, 0u) << "palix opened no window";
  int width = 0, height = 0;
  std::vector<uint32_t> last;
  for (int i = 0; i < 1200 && !ShowsTheRing(last, width); ++i) {
    std::this_thread::sleep_for(50ms);
    last = Grab(dpy, main, width, height);
  }
  ASSERT_TRUE(ShowsTheRing(last, width)) << "the ring was not drawn";
  // The rows looked at: well inside the view, across the places where an
  // image of the view would be cut into pieces (every hundred rows or so),
  // and above the mark the view draws where a drag starts.
  const int rows = std::min(height / 2, 250);
  ASSERT_EQ(FirstRowApart(last, width, rows), -1) << "a frame at rest is not upright";

  // A left-button drag held to the right of where it started turns the
  // camera on every drag step until the button is let go.
  const RECT r = RootRect(dpy, main);
  const int cx = (r.left + r.right) / 2, cy = r.top + rows + 80;
  MoveTo(cx, cy);
  Button(1, true);
  for (int i = 1; i <= 6; ++i) MoveTo(cx + 10 * i, cy);

  // Grab as fast as the server answers until enough new frames were seen.
  constexpr int kFrames = 120;
  int frames = 0, torn = 0;
  std::string first;  // what the first grab in pieces showed
  const auto deadline = std::chrono::steady_clock::now() + 300s;
  while (frames < kFrames && std::chrono::steady_clock::now() < deadline) {
    int w = 0, h = 0;
    std::vector<uint32_t> now = Grab(dpy, main, w, h);
    if (now.empty() || w != width || now == last) continue;
    ++frames;
    const int apart = FirstRowApart(now, w, rows);
    if (apart >= 0 && !torn++) {
      auto list = [&](int y) {
        std::string s;
        for (int x : Edges(now, w, y)) {
          s += ' ';
          s += std::to_string(x);
        }
        return s;
      };
      first = "row " + std::to_string(apart) + " has edges at" + list(apart) + ", row " + std::to_string(rows / 2) +
              " at" + list(rows / 2);
    }
    last = std::move(now);
  }
  Button(1, false);
  Save(main, "turned");
  EXPECT_GE(frames, kFrames) << "the camera did not turn (or too slowly)";
  EXPECT_EQ(torn, 0) << torn << " of " << frames << " grabs show a frame in pieces; the first: " << first;
}

// An X server may have no room for the pixmap in which a large image is put
// together (BadAlloc, which comes back only later). palix then puts that
// window's images to it directly: the view shows, and goes on showing what
// the camera sees. The test switch has every staging pixmap asked for wider
// than any X server makes, so the server really refuses each one.
TEST_F(XDesktop, AWindowWhoseStagingPixmapIsRefusedKeepsShowingItsFrames) {
  const std::string world = settings + "/ring.wrl";
  std::ofstream(world) << RingWorld();
  const std::string output = settings + "/palix_output.txt";
  setenv("PALIX_X_REFUSE_STAGING", "1", 1);
  viewer = Spawn({PALIX_PROGRAM, "--module", PALIX_MODULE, "--size", "640x480", world}, output);
  unsetenv("PALIX_X_REFUSE_STAGING");
  const Window main = WaitForFrame();
  ASSERT_NE(main, 0u) << "palix opened no window";
  int width = 0, height = 0;
  std::vector<uint32_t> shown;
  ASSERT_TRUE(WaitUntil([&] { return ShowsTheRing(shown = Grab(dpy, main, width, height), width); }))
      << "the ring was not drawn";
  shown = Settled(main, width, height, 1);
  ASSERT_TRUE(ShowsTheRing(shown, width));
  // Turned by the arrow keys, the view shows the ring elsewhere.
  const std::vector<int> before = Edges(shown, width, 0);
  Key(XK_Left, 3);
  EXPECT_TRUE(WaitUntil([&] {
    std::vector<uint32_t> now = Grab(dpy, main, width, height);
    return ShowsTheRing(now, width) && !Near(Edges(now, width, 0), before);
  })) << "the view did not follow the camera";
  Save(main, "refused_staging_turned");
  std::ifstream in(output);
  std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(said.find("staging pixmap"), std::string::npos) << "palix did not say it went without:\n" << said;
  EXPECT_EQ(said.find("X error"), std::string::npos) << "the refusal was taken for an error:\n" << said;
}

}  // namespace
