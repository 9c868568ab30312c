// The module's lifetime in one browser process: palix's browser loads
// NPPalix.so, shows a gzip world, unloads it, then loads it again for a zip
// world. Each time the module unpacks its world into a temporary .wrl file,
// which goes once it has been read; and each unload (dlclose) runs the
// module's static destructors, which delete any still listed: nothing is
// left in the temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "PalixBrowser.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> WorldFiles(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".wrl") out.push_back(e.path().filename().string());
  return out;
}

TEST(ModuleLifetime, LoadedTwiceInOneProcessLeavesNoTemporaryWorlds) {
  std::string temp = std::string(PALIX_STRESS_OUT) + "_tmp";
  fs::remove_all(temp);
  fs::create_directories(temp);
  setenv("TMPDIR", temp.c_str(), 1);
  for (const char* world : {"cube.wrl.gz", "cube.zip", "cube.wrl.gz"}) {
    PalixOptions options;
    options.headless = true;
    options.width = 96;
    options.height = 96;
    options.module = PALIX_MODULE;
    options.world = std::string(PALIX_SOURCE) + "/tests/shell/data/" + world;
    PalixBrowser browser(options);
    std::string error;
    ASSERT_TRUE(browser.Start(error)) << world << ": " << error;
    browser.RunUntilSettled(200, 30000);
    // The unpacked world went as soon as it was read.
    EXPECT_NE(browser.StatusText().find("complete"), std::string::npos) << world << ": " << browser.StatusText();
    EXPECT_TRUE(WorldFiles(temp).empty()) << world << ": the unpacked world stayed after it was read";
    browser.Shutdown();  // destroys the instance and unloads the module
    EXPECT_TRUE(WorldFiles(temp).empty()) << world << ": temporary worlds left after the unload";
  }
  unsetenv("TMPDIR");
}

}  // namespace
