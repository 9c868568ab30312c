// palix: plays the browser for the plug-in module.
#include "PalixBrowser.h"
#include "PalixOptions.h"
#include "PalixUrl.h"

#include <cstdio>
#include <cstdlib>

namespace {

// For a module that cannot say when its page is ready: how long the page
// must stay quiet before a snapshot is taken. (How long palix waits for the
// page at most is --timeout.)
constexpr DWORD kSnapshotQuietMs = 1000;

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
    return kPalixExitUsage;
  }
  std::string worldPath;
  if (!WorldPathForArgument(options.world, worldPath, error)) {
    std::fprintf(stderr, "palix: %s\n", error.c_str());
    return kPalixExitFailed;
  }
  // Without a display, or when asked, the window system keeps its windows
  // in memory only.
  const char* display = std::getenv("DISPLAY");
  if (options.headless || !display || !*display) {
    if (!options.headless && options.snapshot.empty()) {
      std::fprintf(stderr,
                   "palix: no display to show %s on (DISPLAY is not set); give --snapshot OUT.png for a "
                   "picture of it, or --headless to only load it\n",
                   options.world.c_str());
      return kPalixExitFailed;
    }
    options.headless = true;
    setenv("PALIX_DISPLAY", "headless", 1);
  }
  PalixBrowser browser(options);
  if (!browser.Start(error)) {
    std::fprintf(stderr, "palix: %s\n", error.c_str());
    return kPalixExitFailed;
  }
  int status = kPalixExitOk;
  if (options.snapshot.empty() && !options.headless) {
    // On a desktop: until the window is closed.
    status = browser.Run();
  } else {
    // Headless, or for a snapshot: once the world and everything it asked
    // for have arrived and are built and drawn.
    if (!browser.RunUntilSettled(kSnapshotQuietMs, options.timeoutMs)) {
      std::fprintf(stderr, "palix: the page did not settle within %u ms\n", options.timeoutMs);
      status = kPalixExitUnsettled;
    }
    if (!options.snapshot.empty() && !browser.WriteSnapshot(options.snapshot, error)) {
      std::fprintf(stderr, "palix: %s\n", error.c_str());
      status = kPalixExitFailed;
    }
  }
  browser.Shutdown();
  return status;
}
