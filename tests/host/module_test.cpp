/*
 * Checks both ends of loading a plug-in module through PalixModule: a table of paths that must
 * fail, each with its own reason in the error, and one good module whose entry points are set
 * after Load and whose Shutdown pointer is null again after Unload.
 */
#include "PalixModule.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct LoadRow {
  const char* path;
  const char* message;  // part of the error
};

TEST(PalixModuleTest, ExplainsWhyAModuleDoesNotLoad) {
  const std::string garbage = std::string(testing::TempDir()) + "/garbage.so";
  FILE* f = std::fopen(garbage.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // The file exists but holds plain text, so its row expects the load error and not the "not
  // found" of the first row.
  std::fputs("not a shared object", f);
  std::fclose(f);
  const LoadRow rows[] = {
      {"/nonexistent/NPPalix.so", "plug-in module /nonexistent/NPPalix.so not found"},
      {PALIX_NEEDS_LIBRARY_MODULE, "libpalix_test_dependency.so: cannot open shared object file"},
      {PALIX_NO_SHUTDOWN_MODULE, "does not export NP_Shutdown"},
      {garbage.c_str(), "cannot load plug-in module"},
  };
  for (const LoadRow& r : rows) {
    PalixModule m;
    std::string error;
    EXPECT_FALSE(m.Load(r.path, error)) << r.path;
    EXPECT_NE(error.find(r.message), std::string::npos) << r.path << ": " << error;
    EXPECT_FALSE(m.IsLoaded());
  }
  std::remove(garbage.c_str());
}

TEST(PalixModuleTest, FindsTheThreeEntryPoints) {
  PalixModule m;
  std::string error;
  ASSERT_TRUE(m.Load(PALIX_TEST_MODULE, error)) << error;
  EXPECT_NE(m.GetEntryPoints, nullptr);
  EXPECT_NE(m.Initialize, nullptr);
  EXPECT_NE(m.Shutdown, nullptr);
  m.Unload();
  EXPECT_FALSE(m.IsLoaded());
  EXPECT_EQ(m.Shutdown, nullptr);
}

}  // namespace
