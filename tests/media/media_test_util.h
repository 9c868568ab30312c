// Helpers shared by the media tests: fixture paths, whole-file reads and a
// scratch folder removed at the end of each test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// PALIX_TEST_DATA must be defined by the build as a string literal.
inline std::string MediaData(const std::string& name) {
  return std::string(PALIX_TEST_DATA) + "/media/" + name;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  // A file that cannot be opened gives an empty vector and no error, so a test that depends on the
  // content has to check for that.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The top byte is widened first, since shifting a value of 128 or more by 24 would not fit an int.
// Bytes 36 04 00 00 in hex give 1078.
inline uint32_t Get32Le(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ScratchDir {
public:
  ScratchDir() {
    std::random_device rd;
    m_path = std::filesystem::temp_directory_path() / ("palix-media-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(m_path);
  }
  ~ScratchDir() {
    // The overload taking an error code reports failure without throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  std::string Path(const std::string& name = "") const { return (m_path / name).string(); }

private:
  std::filesystem::path m_path;
};
