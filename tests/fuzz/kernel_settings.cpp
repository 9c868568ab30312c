// Feeds arbitrary bytes to the settings stores as the content of the
// registry store file and of an INI file: a damaged store is read as empty
// and nothing reads out of bounds. The first byte picks the store.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

static void Quiet(const char*) {}

// The scratch folder's name; plain storage, so it is still there when the
// exit handler removes the folder.
static char gRoot[] = "/tmp/palix-fuzz-settings-XXXXXX";

static const std::string& Root() {
  static std::string root = [] {
    if (!mkdtemp(gRoot)) return std::string();
    setenv("XDG_CONFIG_HOME", gRoot, 1);
    std::atexit([] { std::filesystem::remove_all(gRoot); });
    // Damaged stores are reported, which would only slow the run; the
    // fuzzer's own reports still reach stderr.
    PalixSetRegistryReportHook(Quiet);
    return std::string(gRoot);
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
  if (root.empty()) return 0;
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
