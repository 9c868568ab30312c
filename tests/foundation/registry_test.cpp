/*
 * Checks that settings survive a round trip through VmRegistry and that bad or missing ones fall
 * back to the caller's default. Tests write either through the class or straight through the
 * registry calls, then read with a fresh object and look at both the returned flag and the output
 * argument. The store lies under the config root that SetUp points at the scratch folder, so this
 * must happen before a VmRegistry is made. The flavour that selects registry or INI file is fixed
 * once per process, so the tests for other flavours run their bodies in a fresh process.
 */
#include "foundation/VmRegistry.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../kernel/kernel_fixture.h"
#include "fresh_process.h"

namespace {

const char kCompany[] = "Velmire";
const char kProduct[] = "VR Palix Plug-In";
const char kSection[] = "Graphics module";
const char kVersion[] = "1.2";
// Company, product and section joined by backslashes. It must stay in step with the constants
// above, because SetRaw writes here and the VmRegistry objects are expected to find the values.
// The version is not part of this path.
const char kKeyPath[] = "Software\\Velmire\\VR Palix Plug-In\\Graphics module";

// Each test keeps its settings in a config root of its own.
class SettingsStore : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    // Drops earlier records, so that Beeps counts only those of the current test.
    PalixClearMessageLog();
  }

  // Stores a raw value straight through the registry interface.
  static void SetRaw(const char* name, DWORD type, const void* data, DWORD size, HKEY root = HKEY_CURRENT_USER,
                     const char* path = kKeyPath) {
    // Type and size are passed on as given, so a test can store values that do not fit together. A
    // failed ASSERT here leaves only this helper; the calling test runs on.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(root, path, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }

  static int Beeps() {
    int n = 0;
    for (const auto& r : PalixGetMessageLog()) n += r.kind == PalixMessageRecord::kBeep;
    return n;
  }

};

TEST_F(SettingsStore, ValuesRoundTripThroughTheRegistry) {
  {
    // This object is gone before the next one is made, so the values read below must come from the
    // store and not from memory.
    VmRegistry reg(kCompany, kProduct, kSection, kVersion);
    EXPECT_TRUE(reg.WriteLong("Dither", -123456));
    EXPECT_TRUE(reg.WriteLong("Quality", 0x12345));
    EXPECT_TRUE(reg.WriteString("Viewer", "fly"));
    EXPECT_TRUE(reg.WriteBool("Headlight", TRUE));
    EXPECT_TRUE(reg.WriteBool("Collision Alarm", FALSE));
  }
  VmRegistry reg(kCompany, kProduct, kSection, kVersion);
  LONG l = 0;
  EXPECT_TRUE(reg.ReadLong("Dither", l, 7));
  EXPECT_EQ(l, -123456);
  SHORT s = 0;
  // A value too wide for a SHORT still counts as found: the read reports true and the default 7 is
  // not used.
  EXPECT_TRUE(reg.ReadShort("Quality", s, 7));
  EXPECT_EQ(s, SHORT(0x2345));  // cut to 16 bits
  CString text;
  EXPECT_TRUE(reg.ReadString("Viewer", text, "walk"));
  EXPECT_STREQ(text, "fly");
  BOOL flag = FALSE;
  // Each default is the opposite of the stored value, so a read that fell back to its default
  // would be noticed.
  EXPECT_TRUE(reg.ReadBool("Headlight", flag, FALSE));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(reg.ReadBool("Collision Alarm", flag, TRUE));
  EXPECT_FALSE(flag);
}

TEST_F(SettingsStore, MissingValuesGiveTheirDefaults) {
  VmRegistry reg(kCompany, kProduct, kSection, kVersion);
  LONG l = 0;
  SHORT s = 0;
  // The variables start with something other than the default, which shows that a failed read
  // still writes its output argument.
  CString text = "stale";
  BOOL flag = FALSE;
  EXPECT_FALSE(reg.ReadLong("Nothing", l, 42));
  EXPECT_EQ(l, 42);
  EXPECT_FALSE(reg.ReadShort("Nothing", s, -3));
  EXPECT_EQ(s, -3);
  EXPECT_FALSE(reg.ReadString("Nothing", text, "walk"));
  EXPECT_STREQ(text, "walk");
  EXPECT_FALSE(reg.ReadBool("Nothing", flag, TRUE));
  EXPECT_TRUE(flag);
}

// Values of the wrong type or size read as the default and report false.
TEST_F(SettingsStore, MistypedValuesRows) {
  DWORD dword = 5;
  struct Row {
    const char* what;
    DWORD type;
    const void* data;
    DWORD size;
    // The two flags say which reader accepts the row. The 4-byte text and the 4-byte binary value
    // show that the right size alone does not make a LONG; the type must be REG_DWORD too.
    bool longFound;
    bool textFound;
  } rows[] = {
      {"short REG_SZ", REG_SZ, "1", 2, false, true},
      {"4-byte REG_SZ", REG_SZ, "123", 4, false, true},
      {"REG_BINARY of 4 bytes", REG_BINARY, &dword, 4, false, false},
      {"REG_DWORD", REG_DWORD, &dword, 4, true, false},
  };
  for (const Row& row : rows) {
    // Every row overwrites the same value name, replacing its type as well as its data.
    SetRaw("Value", row.type, row.data, row.size);
    VmRegistry reg(kCompany, kProduct, kSection, kVersion);
    LONG l = 0;
    EXPECT_EQ(bool(reg.ReadLong("Value", l, 99)), row.longFound) << row.what;
    EXPECT_EQ(l, row.longFound ? 5 : 99) << row.what;
    CString text;
    EXPECT_EQ(bool(reg.ReadString("Value", text, "dflt")), row.textFound) << row.what;
    if (!row.textFound) {
      EXPECT_STREQ(text, "dflt") << row.what;
    }
  }
}

TEST_F(SettingsStore, StringsEndAtTheirStoredSize) {
  SetRaw("Unterminated", REG_SZ, "abcdef", 3);  // "abc" without its terminator
  // The six bytes are a, b, a zero, c, d and the closing zero. All are stored, but the text read
  // back ends at the first zero.
  SetRaw("Embedded", REG_SZ, "ab\0cd", 6);
  VmRegistry reg(kCompany, kProduct, kSection, kVersion);
  CString text;
  EXPECT_TRUE(reg.ReadString("Unterminated", text, "x"));
  EXPECT_STREQ(text, "abc");
  // The length shows that the reader closed the text after the three stored bytes and did not run
  // past them.
  EXPECT_EQ(text.GetLength(), 3);
  EXPECT_TRUE(reg.ReadString("Embedded", text, "x"));
  EXPECT_STREQ(text, "ab");
}

TEST_F(SettingsStore, BooleansAreExactlyTrueOrFalse) {
  struct Row {
    const char* stored;
    BOOL def;
    bool found;
    // Where found is false, flag equals def. "TRUE" is tried with both defaults, which shows that
    // the result follows the default and that the comparison is case-sensitive.
    BOOL flag;
  } rows[] = {{"true", FALSE, true, TRUE}, {"false", TRUE, true, FALSE}, {"TRUE", FALSE, false, FALSE},
              {"TRUE", TRUE, false, TRUE}, {"1", FALSE, false, FALSE},   {"", TRUE, false, TRUE}};
  for (const Row& row : rows) {
    SetRaw("Flag", REG_SZ, row.stored, DWORD(strlen(row.stored) + 1));
    VmRegistry reg(kCompany, kProduct, kSection, kVersion);
    // Starts as the opposite of the expected result, so ReadBool has to write it even when it
    // reports false.
    BOOL flag = !row.flag;
    EXPECT_EQ(bool(reg.ReadBool("Flag", flag, row.def)), row.found) << '"' << row.stored << '"';
    EXPECT_EQ(flag, row.flag) << '"' << row.stored << '"';
  }
}

TEST_F(SettingsStore, UnusableStoreGivesDefaultsAndFailedWrites) {
  // A config root that cannot be made: the section key cannot be created.
  setenv("XDG_CONFIG_HOME", "/dev/null/palix-none", 1);
  // Keeps messages about the failing store out of the test output. The captured text is dropped at
  // the end, but the capture must be closed there.
  testing::internal::CaptureStderr();
  VmRegistry reg(kCompany, kProduct, kSection, kVersion);
  LONG l = 0;
  EXPECT_FALSE(reg.ReadLong("Dither", l, 3));
  EXPECT_EQ(l, 3);
  EXPECT_FALSE(reg.WriteLong("Dither", 1));
  EXPECT_FALSE(reg.WriteString("Viewer", "fly"));
  EXPECT_FALSE(reg.WriteBool("Headlight", TRUE));
  testing::internal::GetCapturedStderr();
}

TEST_F(SettingsStore, HelpFilesPathRows) {
  // Unlike the settings, this key lies under HKEY_LOCAL_MACHINE and has the version where the
  // section would be.
  const char kPath[] = "Software\\Velmire\\VR Palix Plug-In\\1.2\\path";
  DWORD dword = 1;
  std::string longText(300, 'x');
  struct Row {
    const char* what;
    DWORD type;
    const void* data;
    DWORD size;
    bool found;
    // A missing or too long path beeps once, while a value of the wrong type fails without a
    // sound. The long text takes 301 bytes with its terminator.
    int beeps;
  } rows[] = {
      {"missing", REG_NONE, nullptr, 0, false, 1},
      {"folder", REG_SZ, "/usr/share/palix/help", 22, true, 0},
      {"number", REG_DWORD, &dword, 4, false, 0},
      {"too long", REG_SZ, longText.c_str(), DWORD(longText.size() + 1), false, 1},
  };
  for (const Row& row : rows) {
    // Deletes the whole store, so that no row sees the value of the row before. The "missing" row
    // has null data and therefore writes nothing.
    std::filesystem::remove(dir_ + "/palix/registry");
    if (row.data) SetRaw("HelpFiles", row.type, row.data, row.size, HKEY_LOCAL_MACHINE, kPath);
    PalixClearMessageLog();
    VmRegistry reg(kCompany, kProduct, kSection, kVersion);
    CString folder = "unchanged";
    EXPECT_EQ(bool(reg.GetHelpFilesPath(folder)), row.found) << row.what;
    if (row.found) {
      EXPECT_STREQ(folder, static_cast<const char*>(row.data)) << row.what;
    }
    EXPECT_EQ(Beeps(), row.beeps) << row.what;
  }
}

// ---- Win32s: one INI file in the Windows directory ----------------------------

std::string IniText(const std::string& root) {
  // A file that cannot be opened gives an empty string, which the Windows 95 test uses to show
  // that no INI file was written.
  std::ifstream in(root + "/palix/windows/Tarnis.ini");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SettingsStore, Win32sKeepsEverySectionInOneIniFile) {
  // The parent sees only the exit status and stderr of the new process, so checks in the body use
  // FRESH_CHECK. The body is a macro argument: a comma outside parentheses would split it, even
  // inside braces. Both sections store "Dither", as -5 and 9, and reading each back shows that
  // they do not overwrite each other in the shared file.
  RUN_IN_FRESH_PROCESS("win32s", {
    {
      VmRegistry graphics(kCompany, kProduct, kSection, kVersion);
      VmRegistry other(kCompany, kProduct, "Navigation", kVersion);
      FRESH_CHECK(graphics.WriteLong("Dither", -5), "WriteLong");
      FRESH_CHECK(other.WriteLong("Dither", 9), "WriteLong");
      FRESH_CHECK(graphics.WriteString("Viewer", "fly"), "WriteString");
      FRESH_CHECK(graphics.WriteBool("Headlight", TRUE), "WriteBool");
    }
    std::string ini = IniText(dir_);
    FRESH_CHECK(ini.find("[Velmire//VR Palix Plug-In//Graphics module]") != std::string::npos, ini);
    FRESH_CHECK(ini.find("[Velmire//VR Palix Plug-In//Navigation]") != std::string::npos, ini);
    FRESH_CHECK(ini.find("Dither=-5") != std::string::npos, ini);
    FRESH_CHECK(ini.find("Headlight=true") != std::string::npos, ini);
    FRESH_CHECK(!std::filesystem::exists(dir_ + "/palix/registry"), "no registry store in INI mode");

    VmRegistry graphics(kCompany, kProduct, kSection, kVersion);
    VmRegistry other(kCompany, kProduct, "Navigation", kVersion);
    LONG l = 0;
    graphics.ReadLong("Dither", l, 0);
    FRESH_CHECK(l == -5, std::to_string(l));
    other.ReadLong("Dither", l, 0);
    FRESH_CHECK(l == 9, std::to_string(l));
    SHORT s = 0;
    graphics.ReadShort("Dither", s, 0);
    FRESH_CHECK(s == -5, std::to_string(s));
    CString text;
    FRESH_CHECK(graphics.ReadString("Viewer", text, "walk") && text.Compare("fly") == 0, (LPCSTR)text);
    BOOL flag = FALSE;
    FRESH_CHECK(graphics.ReadBool("Headlight", flag, FALSE) && flag, "Headlight");
    std::filesystem::remove_all(dir_);  // the fresh process's own folder
  });
}

TEST_F(SettingsStore, Win32sReadsAlwaysReportAStoredValue) {
  // With the INI file a missing number reads as its default and still reports true, where the
  // registry reports false, so callers cannot use the result to tell whether it was stored.
  // ReadBool is the exception: it reports false for text that is neither "true" nor "false".
  RUN_IN_FRESH_PROCESS("win32s", {
    VmRegistry reg(kCompany, kProduct, kSection, kVersion);
    LONG l = 0;
    FRESH_CHECK(reg.ReadLong("Missing", l, 17) && l == 17, std::to_string(l));
    // An empty text reads back as the default, and still reports true.
    reg.WriteString("Empty", "");
    CString text;
    FRESH_CHECK(reg.ReadString("Empty", text, "walk") && text.Compare("walk") == 0, (LPCSTR)text);
    // A boolean stored as "TRUE" is no boolean: the default, and false.
    reg.WriteString("Flag", "TRUE");
    BOOL flag = TRUE;
    FRESH_CHECK(!reg.ReadBool("Flag", flag, FALSE) && !flag, "TRUE read as a boolean");
    // No help files on Win32s, and no registry or beep to find that out.
    CString folder = "unchanged";
    FRESH_CHECK(!reg.GetHelpFilesPath(folder) && folder.Compare("unchanged") == 0, (LPCSTR)folder);
    FRESH_CHECK(PalixGetMessageLog().empty(), "a beep");
    FRESH_CHECK(!std::filesystem::exists(dir_ + "/palix/registry"), "registry touched");
    std::filesystem::remove_all(dir_);  // the fresh process's own folder
  });
}

TEST_F(SettingsStore, Windows95UsesTheRegistry) {
  // Windows 95 takes the same path as the default flavour: after one write the registry store
  // exists and the INI text is empty.
  RUN_IN_FRESH_PROCESS("win95", {
    {
      VmRegistry reg(kCompany, kProduct, kSection, kVersion);
      FRESH_CHECK(reg.WriteLong("Dither", 3), "WriteLong");
    }
    FRESH_CHECK(std::filesystem::exists(dir_ + "/palix/registry"), "registry store");
    FRESH_CHECK(IniText(dir_).empty(), "INI file written");
    std::filesystem::remove_all(dir_);  // the fresh process's own folder
  });
}

}  // namespace
