// Memory of a browser whose page is replaced again and again: two worlds,
// each an anchor to the other, followed by a click on the anchor in the
// browser's own process, as a user clicking through a site would. After a
// warm-up the resident memory must stay flat: reports the resident set after
// the warm-up and at the end, and the growth per replacement over the
// second half, against the first world's own footprint.
//
//   bench_replace [REPLACEMENTS [WORLD]]   (default 200, and a generated world)
//
// A WORLD given is wrapped in the anchor: a click on anything in it follows
// the anchor (the generated city of bench/scene/make_world.py, for one).
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

#include "PalixBrowser.h"

namespace {

constexpr double kFlatTargetKb = 32;  // growth per replacement, after the warm-up
constexpr int kWarmUp = 20;

double ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// Bytes the heap hands out now, in every arena, large blocks included.
double HeapInUseKb() {
  struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd) / 1024.0;
}

// A world of the usual parts, large enough to be parsed on a load thread:
// textures of each kind, spheres, text, a few hundred shapes with their
// materials, and in front of them all the anchor to the other world,
// filling the view.
std::string World(const std::string& other, const char* colour) {
  std::string w = std::string("#VRML V1.0 ascii\n") +
                  "Separator {\n"
                  "  PerspectiveCamera { position 0 0 10 }\n"
                  "  DirectionalLight { direction 0 0 -1 }\n"
                  "  Separator { Translation { translation -2 1 -4 } Texture2 { filename \"brick.bmp\" } Cube { } }\n"
                  "  Separator { Translation { translation 0 1 -4 } Texture2 { filename \"leaf.gif\" } Cube { } }\n"
                  "  Separator { Translation { translation 2 1 -4 } Texture2 { filename \"marble.jpg\" } Sphere { } }\n"
                  "  Separator { Translation { translation -3 -2 -4 } AsciiText { string [\"replaced\", \"again\"] } }\n";
  char buf[256];
  for (int i = 0; i < 300; ++i) {
    std::snprintf(buf, sizeof buf,
                  "  Separator { Translation { translation %d %d -%d } Material { diffuseColor %.2f %.2f %.2f }"
                  " %s }\n",
                  i % 20 - 10, (i / 20) % 10 - 5, 6 + i % 7, (i % 10) / 10.0, (i % 7) / 7.0, (i % 3) / 3.0,
                  i % 3 == 0 ? "Sphere { radius 0.4 }" : i % 3 == 1 ? "Cone { }" : "Cylinder { radius 0.3 }");
    w += buf;
  }
  w += "  WWWAnchor { name \"" + other + "\" description \"the other world\"\n"
       "    Separator { Material { diffuseColor " + std::string(colour) +
       " } Cube { width 20 height 20 depth 0.1 } } }\n"
       "}\n";
  return w;
}

// A given world, all of it under the anchor to the other one.
std::string Wrapped(const std::string& world, const std::string& other) {
  std::ifstream in(world, std::ios::binary);
  std::string header, body((std::istreambuf_iterator<char>(std::getline(in, header))), {});
  return header + "\nWWWAnchor { name \"" + other + "\"\n" + body + "\n}\n";
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  int replacements = argc > 1 ? std::atoi(argv[1]) : 200;
  if (replacements < 2 * kWarmUp) replacements = 2 * kWarmUp;
  setenv("PALIX_DISPLAY", "headless", 0);
  std::string dir = "/tmp/palix_bench_replace_" + std::to_string(getpid());
  std::string cmd = "mkdir -p " + dir + " && cp " PALIX_SOURCE "/examples/textures/brick.bmp " PALIX_SOURCE
                    "/examples/textures/leaf.gif " PALIX_SOURCE "/examples/textures/marble.jpg " + dir + "/";
  if (std::system(cmd.c_str()) != 0) return 1;
  const std::string given = argc > 2 ? argv[2] : "";
  if (!WriteFile(dir + "/a.wrl", given.empty() ? World("b.wrl", "1 0 0") : Wrapped(given, "b.wrl")) ||
      !WriteFile(dir + "/b.wrl", given.empty() ? World("a.wrl", "0 0 1") : Wrapped(given, "a.wrl")))
    return 1;

  PalixOptions options;
  options.headless = true;
  options.width = 320;
  options.height = 276;
  options.module = PALIX_MODULE;
  options.world = dir + "/a.wrl";
  double before = ResidentKb();
  PalixBrowser browser(options);
  std::string error;
  if (!browser.Start(error)) {
    std::fprintf(stderr, "bench_replace: %s\n", error.c_str());
    return 1;
  }
  // Memory measured on a half-built page would mean nothing.
  if (!browser.RunUntilSettled(200, 60000)) {
    std::fprintf(stderr, "bench_replace: the first page did not settle within 60 s\n");
    return 1;
  }
  double first = ResidentKb();
  std::vector<double> resident, heap;
  for (int i = 0; i < replacements; ++i) {
    HWND view = GetWindow(browser.PluginWindow(), GW_CHILD);
    RECT r;
    GetClientRect(view, &r);
    const std::string url = browser.WorldUrl();
    // The centre, else higher up: somewhere on the world's geometry.
    for (int k = 0; k < 4 && browser.WorldUrl() == url; ++k) {
      LPARAM point = MAKELPARAM(r.right / 2, r.bottom / 2 - k * r.bottom / 8);
      SendMessageA(view, WM_LBUTTONDOWN, MK_LBUTTON, point);
      SendMessageA(view, WM_LBUTTONUP, 0, point);
      if (!browser.RunUntilSettled(200, 60000)) {
        std::fprintf(stderr, "bench_replace: replacement %d did not settle within 60 s\n", i + 1);
        return 1;
      }
    }
    if (browser.WorldUrl() == url) {
      std::fprintf(stderr, "bench_replace: the click on the anchor replaced nothing (replacement %d)\n", i + 1);
      return 1;
    }
    resident.push_back(ResidentKb());
    heap.push_back(HeapInUseKb());
  }
  browser.Shutdown();
  cmd = "rm -rf " + dir;
  (void)std::system(cmd.c_str());

  const double warm = resident[kWarmUp - 1], mid = resident[size_t(replacements / 2) - 1], last = resident.back();
  const double perReplacement = (last - mid) / double(replacements - replacements / 2);
  std::printf("resident: %.1f MB before the browser, %.1f MB with the first world; after %d replacements %.1f MB,"
              " after %d %.1f MB, after %d %.1f MB\n",
              before / 1024, first / 1024, kWarmUp, warm / 1024, replacements / 2, mid / 1024, replacements,
              last / 1024);
  for (int i = 0; i < replacements; i += replacements / 10)
    std::printf("  after %3d: %.1f MB resident, %.1f MB of heap in use\n", i + 1, resident[size_t(i)] / 1024,
                heap[size_t(i)] / 1024);
  std::printf("growth over the second half: %.1f KB per replacement (target %.0f KB at most); %.4f of the first"
              " world's footprint\n",
              perReplacement, kFlatTargetKb, perReplacement / (first - before));
  bool met = perReplacement <= kFlatTargetKb;
  std::printf("target %s\n", met ? "met" : "MISSED");
  return met ? 0 : 2;
}
