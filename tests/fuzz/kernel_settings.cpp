// Feeds arbitrary bytes to the settings stores as the content of the
// registry store file and of an INI file: a damaged store is read as empty
// and nothing reads out of bounds. The first byte picks the store.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static const std::string& Root() {
  static std::string root = [] {
    char tmpl[] = "/tmp/palix-fuzz-settings-XXXXXX";
    std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    // Damaged stores are reported on stderr, which would only slow the run.
    if (!freopen("/dev/null", "w", stderr)) {
    }
    return dir;
  }();
  return root;
}

static void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(data, 1, size, f);
  fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string& root = Root();
  char buf[300];
  if (data[0] & 1) {
    WriteFile(root + "/palix/registry", data + 1, size - 1);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmire\\VR Palix Plug-In\\Graphics module", 0, KEY_READ,
                      &key) == ERROR_SUCCESS) {
      DWORD type = 0, len = sizeof buf;
      RegQueryValueExA(key, "Shading", nullptr, &type, reinterpret_cast<BYTE*>(buf), &len);
      RegCloseKey(key);
    }
  } else {
    std::string ini = root + "/fuzz.ini";
    WriteFile(ini, data + 1, size - 1);
    GetPrivateProfileStringA("Velmire//VR Palix Plug-In//Graphics module", "Viewer", "walk", buf, sizeof buf,
                             ini.c_str());
    GetPrivateProfileIntA("Velmire//VR Palix Plug-In//Graphics module", "Shading", 1, ini.c_str());
    WritePrivateProfileStringA("Velmire//VR Palix Plug-In//Graphics module", "Shading", "2", ini.c_str());
  }
  return 0;
}
