// A fresh scratch folder per test (dir_), removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/palix-kernel-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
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
