// palix: plays the browser for the plug-in module.
#include "PalixBrowser.h"
#include "PalixOptions.h"

#include <cstdio>
#include <cstdlib>

namespace {

// For a module that cannot say when its page is ready: how long the page
// must stay quiet before a snapshot is taken. And how long palix waits for
// the page at most.
constexpr DWORD kSnapshotQuietMs = 1000;
constexpr DWORD kSnapshotLimitMs = 60000;

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  PalixOptions options;
  std::string error;
  if (!ParsePalixOptions(args, options, error)) {
    if (options.help) {
      std::printf("%s", kPalixHelp);
      return 0;
    }
    std::fprintf(stderr, "palix: %s\n%s\n", error.c_str(), kPalixUsage);
    return 2;
  }
  // Without a display, or when asked, the window system keeps its windows
  // in memory only.
  const char* display = std::getenv("DISPLAY");
  if (options.headless || !display || !*display) {
    options.headless = true;
    setenv("PALIX_DISPLAY", "headless", 1);
  }
  PalixBrowser browser(options);
  if (!browser.Start(error)) {
    std::fprintf(stderr, "palix: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  if (options.snapshot.empty() && !options.headless) {
    // On a desktop: until the window is closed.
    status = browser.Run();
  } else {
    // Headless, or for a snapshot: once the world and everything it asked
    // for have arrived and are built and drawn.
    if (!browser.RunUntilSettled(kSnapshotQuietMs, kSnapshotLimitMs))
      std::fprintf(stderr, "palix: the page did not settle within %u ms\n", (unsigned)kSnapshotLimitMs);
    if (!options.snapshot.empty() && !browser.WriteSnapshot(options.snapshot, error)) {
      std::fprintf(stderr, "palix: %s\n", error.c_str());
      status = 1;
    }
  }
  browser.Shutdown();
  return status;
}
