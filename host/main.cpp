// palix: plays the browser for the plug-in module.
#include "PalixOptions.h"

#include <cstdio>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  PalixOptions options;
  std::string error;
  if (!ParsePalixOptions(args, options, error)) {
    std::fprintf(stderr, "palix: %s\n%s\n", error.c_str(), kPalixUsage);
    return 2;
  }
  return 0;
}
