// Settings of the 3D view kept in a config root of each test's own
// (XDG_CONFIG_HOME), with helpers that look at the store underneath.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/fresh_process.h"
#include "kernel/kernel_fixture.h"

namespace prefstest {

constexpr const char* kKeyPath = "Software\\Velmire\\VR Palix Plug-In\\Graphics module";
constexpr const char* kIniSection = "[Velmire//VR Palix Plug-In//Graphics module]";

class ViewSettings : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    PalixScriptReset();
  }
  void TearDown() override {
    PalixScriptReset();
    ScratchFolder::TearDown();
  }

  static HKEY OpenKey(const char* path = kKeyPath) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path, &key), ERROR_SUCCESS);
    return key;
  }
  // Whether the store holds a value of that name, of any type.
  static bool Stored(const char* name, const char* path = kKeyPath) {
    HKEY key = OpenKey(path);
    DWORD type = 0, size = 0;
    bool found = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return found;
  }
  static LONG StoredLong(const char* name, const char* path = kKeyPath) {
    HKEY key = OpenKey(path);
    DWORD type = 0, data = 0xDEAD, size = sizeof data;
    RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
    EXPECT_EQ(type, DWORD(REG_DWORD)) << name;
    return LONG(data);
  }
  static std::string StoredText(const char* name, const char* path = kKeyPath) {
    HKEY key = OpenKey(path);
    char text[64] = "";
    DWORD type = 0, size = sizeof text - 1;
    RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    EXPECT_EQ(type, DWORD(REG_SZ)) << name;
    return text;
  }
  static void StoreLong(const char* name, LONG value) {
    HKEY key = OpenKey();
    DWORD data = DWORD(value);
    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static void StoreText(const char* name, const char* text) {
    HKEY key = OpenKey();
    EXPECT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(strlen(text) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static void Forget(const char* name) {
    HKEY key = OpenKey();
    RegDeleteValueA(key, name);
    RegCloseKey(key);
  }

  // The Win32s INI file: its text, and the "name=value" lines of the view's
  // section in file order (new names are appended, so this is the order in
  // which they were first written).
  std::string IniText() const {
    std::ifstream in(dir_ + "/palix/windows/Tarnis.ini");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::pair<std::string, std::string>> IniValues() const {
    std::vector<std::pair<std::string, std::string>> out;
    std::ifstream in(dir_ + "/palix/windows/Tarnis.ini");
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] == '[') {
        inSection = line == kIniSection;
        continue;
      }
      size_t eq = line.find('=');
      if (inSection && eq != std::string::npos) out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
  }
};

}  // namespace prefstest
