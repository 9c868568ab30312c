// A fan of triangles round one corner once cost time quadratic in its size:
// every face at the corner compared its normal with every other one, and
// the engine's conversion walked every vertex already made at the corner.
// Through the plug-in, in one process (OpenGL started once before), a flat
// fan and a cone's fan (a normal of its own for each face at the apex) are
// read, built and drawn at two sizes: the larger, four times as many
// triangles, must take under eight times the processor time of the smaller
// (linear work gives four, quadratic sixteen), and each is drawn.
#include "plugin_fixture.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// n triangles round the corner (0 0 apex), on the unit circle, seen from
// the front; creases of 0.5 radians, so that the cone's faces at the apex
// share normals only with their neighbours.
std::string FanWorld(int n, double apex) {
  std::string w = "#VRML V1.0 ascii\nSeparator { PerspectiveCamera { position 0 0 4 }\n"
                  "Material { diffuseColor 1 1 1 emissiveColor 0.5 0.5 0.5 }\n"
                  "ShapeHints { creaseAngle 0.5 }\nCoordinate3 { point [\n";
  char line[96];
  std::snprintf(line, sizeof line, "0 0 %g,\n", apex);
  w += line;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    std::snprintf(line, sizeof line, "%.7f %.7f 0,\n", std::cos(a), std::sin(a));
    w += line;
  }
  w += "] }\nIndexedFaceSet { coordIndex [\n";
  for (int i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "0, %d, %d, -1,\n", 1 + i, 1 + (i + 1) % n);
    w += line;
  }
  return w + "] } }\n";
}

class FanCostTest : public FreshInstanceTest {
 protected:
  static constexpr int kView = 64;

  // Processor time to read, build and draw a world in a fresh instance.
  // While a build runs the test waits without ticking, so that its own
  // waiting costs next to nothing.
  double Show(const std::string& name) {
    Reopen(NP_EMBED, kView, kView);
    const double start = ProcessSeconds();
    Stream(Url(name), m_dir + "/" + name, "x-world/x-vrml");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (Wnd() && Wnd()->IsBusy() && std::chrono::steady_clock::now() < deadline) {
      if (View()->GetPendingLoadCount() == 0 && View()->m_renderContext.GetBusyCount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      else
        PalixAdvanceClock(33);
      PalixPumpMessages();
    }
    Settle();
    Tick(2);
    const double seconds = ProcessSeconds() - start;
    EXPECT_NE(Pixel(kView / 2 + 8, kView / 2 + 8), 0u) << name << ": the fan is not drawn";
    return seconds;
  }
};

TEST_F(FanCostTest, AFanFourTimesAsLargeTakesUnderEightTimesTheTime) {
  Open(NP_EMBED, kView, kView);
  // OpenGL's start and the first picture's costs, before anything is timed.
  LoadWorld("cube.wrl", "#VRML V1.0 ascii\nCube { }\n");
  Tick(2);
  constexpr int kSmall = 12500;
  for (const double apex : {0.0, 1.0}) {
    const char* what = apex == 0 ? "flat fan" : "cone fan";
    Write("small.wrl", FanWorld(kSmall, apex));
    Write("large.wrl", FanWorld(4 * kSmall, apex));
    const double small = Show("small.wrl"), large = Show("large.wrl");
    EXPECT_LT(large, 8 * small) << what << ": " << large << " s of processor time for " << 4 * kSmall
                                << " triangles, " << small << " s for " << kSmall;
  }
}

}  // namespace
