// The module's application object across dlopen and dlclose.
#include <afxwin.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(FrameworkModuleTest, StartsAfterTheStaticObjectsAndEndsBeforeThem) {
  std::string log = std::string(testing::TempDir()) + "/app_module_" + std::to_string(getpid()) + ".log";
  std::remove(log.c_str());
  // Set before dlopen, because the module's static constructors already write to the log while it
  // loads.
  setenv("PALIX_APP_MODULE_LOG", log.c_str(), 1);
  void* module = dlopen(PALIX_APP_MODULE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto title = reinterpret_cast<const char* (*)()>(dlsym(module, "AppModuleTitle"));
  ASSERT_NE(title, nullptr);
  // Constructed without a name: the title is string 57344.
  EXPECT_STREQ(title(), "VR Palix");
  // Unloading runs ExitInstance and the static destructors, so the log is complete only after
  // this. The title pointer must not be called any more.
  dlclose(module);

  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // InitInstance comes after both markers although the application object is constructed between
  // them. Destruction runs in reverse, so the marker built last goes first.
  const std::vector<std::string> expected = {
      "construct before the application",
      "construct after the application",
      "InitInstance title=VR Palix",
      "ExitInstance",
      "destroy after the application",
      "destroy before the application",
  };
  EXPECT_EQ(lines, expected);
  std::remove(log.c_str());
}

}  // namespace
