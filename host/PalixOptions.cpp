/*
 * Reads palix's arguments in one pass from left to right and holds the two texts that explain
 * them. Sizes go from ParsePalixOptions through ParseSize to ParseSide, which checks one side at a
 * time. What was read before a failing argument stays in the options, so only the return value
 * tells whether they are complete.
 */
#include "PalixOptions.h"

#include <cstdlib>

const char* const kPalixUsage =
    "usage: palix [--embed WxH] [--size WxH] [--headless] [--snapshot OUT.png] [--timeout MS] [--module PATH] "
    "WORLD";

const char* const kPalixHelp =
    "usage: palix [--embed WxH] [--size WxH] [--headless] [--snapshot OUT.png] [--timeout MS] [--module PATH] "
    "WORLD\n"
    "       palix --help\n"
    "Shows a VRML world through the plug-in module NPPalix.so, as a browser would.\n"
    "  WORLD             the world file (.wrl, plain, gzip or zip), or its file: URL\n"
    "  --embed WxH       an embedded instance of that size instead of a full page\n"
    "  --size WxH        the size of the page area (default 640x480)\n"
    "  --headless        no window on the display (also without DISPLAY); message boxes\n"
    "                    are printed on standard error\n"
    "  --snapshot OUT    write the page as PNG once the world and its files are built and drawn\n"
    "  --timeout MS      headless: wait at most MS milliseconds for that (default 60000)\n"
    "  --module PATH     the plug-in module (default: NPPalix.so next to palix)\n"
    "  --help, -h        this text\n"
    "Exit status: 0 the world was shown (and the snapshot written); 1 palix could not\n"
    "start or write the snapshot, or, headless, could not show the world (it is no VRML\n"
    "world, or it could not be read, unpacked or held in memory: the reason is printed);\n"
    "2 the command line was not understood;\n"
    "3 headless, the page did not settle within the timeout (a snapshot then shows what\n"
    "was drawn by then).\n";

namespace {

// The size message in ParsePalixOptions and the four-digit limit in ParseSide both repeat this
// bound and must change with it.
constexpr int kMaxSide = 4096;

bool ParseSide(const std::string& text, int& value) {
  // Four digits keep atoi far from overflow. "5000" passes here and fails the range below; "0480"
  // gives 480, while a sign or blank is refused.
  if (text.empty() || text.size() > 4) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  value = std::atoi(text.c_str());
  return value >= 1 && value <= kMaxSide;
}

}  // namespace

bool ParseSize(const std::string& text, int& width, int& height) {
  // The first 'x' splits the text, so "640x480x2" leaves "480x2" as the second side, which fails
  // on its 'x'. A capital X does not split.
  size_t x = text.find('x');
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  if (!ParseSide(text.substr(0, x), w) || !ParseSide(text.substr(x + 1), h)) return false;
  // Stored only after both sides passed, so a failure leaves the caller's values alone.
  width = w;
  height = h;
  return true;
}

bool ParsePalixOptions(const std::vector<std::string>& args, PalixOptions& options, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves the loop's own index past the value, while `a` still refers to the option for
    // messages. The value may begin with a dash: "--snapshot --headless" names a file.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    // An error in an earlier argument has already returned by now; later arguments are not looked
    // at.
    if (a == "--help" || a == "-h") {
      options.help = true;
      error.clear();
      return false;
    }
    if (a == "--embed" || a == "--size") {
      if (!value(v)) return false;
      int w = 0, h = 0;
      if (!ParseSize(v, w, h)) {
        error = a + " takes WxH (1 to 4096 each), not \"" + v + "\"";
        return false;
      }
      if (a == "--embed") {
        options.embed = true;
        options.embedWidth = w;
        options.embedHeight = h;
      } else {
        options.width = w;
        options.height = h;
      }
    } else if (a == "--headless") {
      options.headless = true;
    } else if (a == "--snapshot") {
      if (!value(options.snapshot)) return false;
    } else if (a == "--timeout") {
      if (!value(v)) return false;
      // Seven digits at most fit the conversion below, and 0 is accepted.
      if (v.empty() || v.size() > 7 || v.find_first_not_of("0123456789") != std::string::npos) {
        error = "--timeout takes a number of milliseconds (0 to 9999999), not \"" + v + "\"";
        return false;
      }
      options.timeoutMs = (unsigned)std::atol(v.c_str());
    } else if (a == "--module") {
      if (!value(options.module)) return false;
    } else if (a.size() > 1 && a[0] == '-' && a != "--") {
      error = "unknown option " + a;
      return false;
    } else {
      // The argument after "--" is the world even when it begins with a dash, as in "-- -a.wrl".
      if (a == "--") {
        if (++i >= args.size()) break;
      }
      // The world must come last: "a.wrl --headless" ends here too.
      if (!options.world.empty() || i + 1 < args.size()) {
        error = "exactly one WORLD expected";
        return false;
      }
      options.world = args[i];
    }
  }
  // Also reached when the world was given as an empty argument.
  if (options.world.empty()) {
    error = "no WORLD given";
    return false;
  }
  return true;
}
