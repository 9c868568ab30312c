// palix: plays the browser for the plug-in module.
#include "PalixBrowser.h"
#include "PalixOptions.h"
#include "PalixTempFolder.h"
#include "PalixUrl.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// For a module that cannot say when its page is ready: how long the page
// must stay quiet before a snapshot is taken. (How long palix waits for the
// page at most is --timeout.)
constexpr DWORD kSnapshotQuietMs = 1000;

// SIGTERM, SIGHUP and SIGINT end palix the way closing its window does: the
// instance and the module go in order, so the module deletes its temporary
// files. The signals are blocked in every thread (before any is started)
// and taken by a thread of palix's own with sigwait, which then asks the
// frame window to close: nothing runs in a signal handler at all.
std::atomic<HWND> g_frame{NULL};  // while the browser runs
std::atomic<bool> g_closing{false};  // the browser is shutting down already
std::atomic<int> g_signal{0};

void BlockEndingSignals(sigset_t& set) {
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void* WaitForEndingSignals(void* argument) {
  const sigset_t* set = static_cast<const sigset_t*>(argument);
  for (;;) {
    int signal = 0;
    if (sigwait(set, &signal) != 0) continue;
    if (g_signal.exchange(signal) != 0) {
      // Asked twice: palix did not get round to closing; it ends now, and
      // takes what the module unpacked with it.
      RemovePalixTempFolder();
      std::_Exit(128 + signal);
    }
    if (g_closing) continue;  // on its way out in order already
    HWND frame = g_frame.load();
    // Before the browser runs nothing of the module's is on disk yet.
    if (!frame) {
      RemovePalixTempFolder();
      std::_Exit(128 + signal);
    }
    // A frame that takes no more messages is being closed already: palix
    // is on its way out in order, and says the signal when it ends.
    PostMessageA(frame, WM_CLOSE, 0, 0);
    // Said once it is asked, so that whoever sent it knows a second
    // signal now ends palix at once.
    std::fprintf(stderr, "palix: closing on signal %d; a second signal ends it at once\n", signal);
  }
  return nullptr;
}

// A headless snapshot run whose page settled has nothing left to do once
// its picture is written: the settings are written as they change, nothing
// is still being fetched or built, and the module's temporary files lie in
// palix's own folder. Destroying the instance and unloading the module would
// only free memory the process is about to give back (on the generated 3 MB
// city a twentieth of its processor time, and a tenth of a second between
// the picture and the end on a loaded machine), so palix removes its folder
// and ends at once.
// ThreadSanitizer says whether it found races only as the process exits in
// order, so its builds still do; under AddressSanitizer the leak check runs
// here, as it would at exit (what the world still holds is reachable, no
// leak).
bool MayEndAtOnce(const PalixOptions& options, bool settled) {
#if defined(__SANITIZE_THREAD__)
  (void)options;
  (void)settled;
  return false;
#else
  return options.headless && !options.snapshot.empty() && settled && !g_signal;
#endif
}

[[noreturn]] void EndAtOnce(int status) {
  RemovePalixTempFolder();
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  // What exit's handlers would have done that the end itself needs (the
  // engine ends its OpenGL display, whose driver's threads would otherwise
  // be the last to end). After the leak check: the driver it unloads takes
  // the names of its leftovers' callers with it.
  PalixRunEndAtOnceWork();
  _exit(status);
}

}  // namespace

// palix's program (launch.cpp) runs it, once the heap's terms are taken.
extern "C" __attribute__((visibility("default"))) int PalixMain(int argc, char** argv) {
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
  static sigset_t endingSignals;
  BlockEndingSignals(endingSignals);
  pthread_t signalThread;
  if (pthread_create(&signalThread, nullptr, WaitForEndingSignals, &endingSignals) == 0) pthread_detach(signalThread);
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
  } else if (!PalixOpenDisplay()) {
    // Windows no one could see, and boxes no one could answer.
    std::fprintf(stderr,
                 "palix: cannot open the display %s (no X server answers there); --headless runs without one\n",
                 display);
    return kPalixExitFailed;
  }
  // palix's own temporary folder for the module (made once it is asked
  // for), gone however main ends (after the browser, which unloads the
  // module first); what killed palix processes left is removed first.
  UsePalixTempFolder();
  struct TempFolderGuard {
    ~TempFolderGuard() { RemovePalixTempFolder(); }
  } tempFolder;
  PalixBrowser browser(options);
  if (!browser.Start(error)) {
    std::fprintf(stderr, "palix: %s\n", error.c_str());
    return kPalixExitFailed;
  }
  g_frame = browser.FrameWindow();
  int status = kPalixExitOk;
  bool settled = false;
  if (options.snapshot.empty() && !options.headless) {
    // On a desktop: until the window is closed.
    status = browser.Run();
  } else {
    // Headless, or for a snapshot: once the world and everything it asked
    // for have arrived and are built and drawn.
    settled = browser.RunUntilSettled(kSnapshotQuietMs, options.timeoutMs);
    if (!settled && !g_signal) {
      std::fprintf(stderr, "palix: the page did not settle within %u ms\n", options.timeoutMs);
      status = kPalixExitUnsettled;
    } else if (browser.IsWorldMissing()) {
      // Why has been said; the snapshot still shows the page as it is.
      status = kPalixExitFailed;
    }
    if (!g_signal && !options.snapshot.empty() && !browser.WriteSnapshot(options.snapshot, error)) {
      std::fprintf(stderr, "palix: %s\n", error.c_str());
      status = kPalixExitFailed;
    }
  }
  g_closing = true;
  g_frame = NULL;
  if (MayEndAtOnce(options, settled)) EndAtOnce(status);
  browser.Shutdown();
  // Ended by a signal: the exit status says which, as if it had killed us.
  if (int signal = g_signal.load()) return 128 + signal;
  return status;
}
