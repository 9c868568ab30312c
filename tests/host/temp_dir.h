// A folder of a test's own in the temporary folder: TMPDIR's, as every
// program that makes temporary files honours it (/tmp without it).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

// Made with mkdtemp from `prefix` (mode 0700); empty if it could not be.
inline std::string MakeTestTempDir(const std::string& prefix) {
  std::string pattern = testing::TempDir();
  if (!pattern.empty() && pattern.back() != '/') pattern += '/';
  pattern += prefix + "_XXXXXX";
  return mkdtemp(pattern.data()) ? pattern : std::string();
}
