// Command line of palix, the browser stand-in:
//   palix --help
//   palix [--embed WxH] [--size WxH] [--headless] [--snapshot OUT.png] [--timeout MS] [--module PATH] WORLD
#pragma once

#include <string>
#include <vector>

struct PalixOptions {
  bool embed = false;  // an EMBED instance of embedWidth x embedHeight instead of a full page
  int embedWidth = 0;
  int embedHeight = 0;
  int width = 640;  // size of the page area
  int height = 480;
  bool headless = false;
  std::string snapshot;  // PNG to write once the world has arrived; empty for none
  unsigned timeoutMs = 60000;  // headless: how long palix waits at most for the page to settle
  std::string module;    // the plug-in module; empty for NPPalix.so next to palix
  std::string world;
  bool help = false;  // --help: print kPalixHelp and do nothing else
};

// Reads the arguments after the program name. Returns false with a message
// for the user in `error` when they are not understood, and false with
// `help` set (and no error) for --help or -h.
bool ParsePalixOptions(const std::vector<std::string>& args, PalixOptions& options, std::string& error);

// "WxH" with both sides from 1 to 4096.
bool ParseSize(const std::string& text, int& width, int& height);

extern const char* const kPalixUsage;
// The usage line with a word on each option, for --help.
extern const char* const kPalixHelp;

// palix's exit statuses.
constexpr int kPalixExitOk = 0;
constexpr int kPalixExitFailed = 1;      // could not start, show the world (headless) or write the snapshot
constexpr int kPalixExitUsage = 2;       // the command line was not understood
constexpr int kPalixExitUnsettled = 3;   // the page did not settle within the timeout
