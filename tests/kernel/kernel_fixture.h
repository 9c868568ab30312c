// A fresh scratch folder per test (dir_), removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../host/temp_dir.h"

class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTestTempDir("palix-kernel");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The same path written the Windows way.
  std::string WinPath(const std::string& name) const {
    std::string p = Path(name);
    for (char& c : p)
      if (c == '/') c = '\\';
    return p;
  }
  std::string dir_;
};
