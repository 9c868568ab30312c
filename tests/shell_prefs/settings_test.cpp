// The view settings record: defaults, the checks applied when loading, the
// encodings written back, and the Win32s INI file.
#include "scene/VmMazeSettings.h"

#include <cmath>
#include <functional>

#include "foundation/VmRegistry.h"
#include "prefs_fixture.h"

namespace {

using prefstest::ViewSettings;

// Gives a new record filled from the default key. Tests put values in the store first, or leave it
// empty to get the defaults, and then call this.
VmMazeSettings Loaded() {
  VmMazeSettings s;
  s.Load(kVmSettingsCompany, kVmSettingsProduct, kVmSettingsSection);
  return s;
}

// Opens the same company, product and section that Loaded reads, so a change made through this
// store shows up in the next Loaded().
VmRegistry OpenStore() { return VmRegistry(kVmSettingsCompany, kVmSettingsProduct, kVmSettingsSection, ""); }

TEST_F(ViewSettings, NothingStoredLoadsTheDefaults) {
  VmMazeSettings s;
  // Without a value other than the default here, the check for 0 below could not tell a load that
  // sets the field from one that leaves it alone.
  s.m_movementMode = 2;  // replaced by the load
  s.Load(kVmSettingsCompany, kVmSettingsProduct, kVmSettingsSection);
  EXPECT_EQ(s.m_lineDrawing, 1);
  EXPECT_EQ(s.m_scaleLargePatterns, 1);
  EXPECT_EQ(s.m_qualityNormal, 0);
  EXPECT_EQ(s.m_qualityMoving, 2);
  EXPECT_EQ(s.m_headlightBrightness, 1.0f);
  EXPECT_EQ(s.m_movementMode, 0);
  EXPECT_EQ(s.m_movementOverride, 0);
  EXPECT_EQ(s.m_headlightOn, 1);
  EXPECT_EQ(s.m_collisionMode, 1);
  EXPECT_EQ(s.m_collisionAlarm, 0);
  EXPECT_EQ(s.m_collisionOverride, 0);
  EXPECT_EQ(s.m_asciiTextQuality, 1);
  // Load also keeps the three names it was given; the SetHeadlightOn overload without a store
  // needs them to find the key again.
  EXPECT_STREQ(s.m_company, "Velmire");
  EXPECT_STREQ(s.m_product, "VR Palix Plug-In");
  EXPECT_STREQ(s.m_section, "Graphics module");
  // Loading writes nothing.
  EXPECT_FALSE(Stored(kVmKeyViewerMode));
  EXPECT_FALSE(Stored(kVmKeyBrightness));
}

TEST_F(ViewSettings, AFreshRecordHoldsTheDefaultsAlready) {
  VmMazeSettings fresh;
  VmMazeSettings loaded = Loaded();
  // SetAll returns 0 only when none of its values differs from the record, so this one call
  // compares what the constructor sets with what an empty store loads. The arguments go by
  // position, and text quality comes before the collision values.
  EXPECT_EQ(fresh.SetAll(loaded.m_lineDrawing, loaded.m_scaleLargePatterns, loaded.m_qualityNormal,
                         loaded.m_qualityMoving, loaded.m_headlightBrightness, loaded.m_movementMode,
                         loaded.m_movementOverride, loaded.m_asciiTextQuality, loaded.m_collisionMode,
                         loaded.m_collisionAlarm, loaded.m_collisionOverride),
            0);
  // The headlight switch is not an argument of SetAll, so it needs a comparison of its own.
  EXPECT_EQ(fresh.m_headlightOn, loaded.m_headlightOn);
}

TEST_F(ViewSettings, EmptyCompanyAndProductFallBack) {
  VmMazeSettings s;
  // The fallback product differs from the one the other tests load with. The section has no
  // fallback: an empty one stays empty, as the second call shows.
  s.SetKeys("", "", "Navigation");
  EXPECT_STREQ(s.m_company, "Velmire");
  EXPECT_STREQ(s.m_product, "Tarnis");
  EXPECT_STREQ(s.m_section, "Navigation");
  s.SetKeys("Maker", "Product", "");
  EXPECT_STREQ(s.m_company, "Maker");
  EXPECT_STREQ(s.m_product, "Product");
  EXPECT_STREQ(s.m_section, "");
}

// One stored value, and what the loaded record holds for it.
struct StoredRow {
  const char* what;
  const char* key;
  // Chooses the type the value is stored with, and so which of number and text is used; the other
  // one is ignored.
  bool isText;
  LONG number;
  const char* text;
  // Reads the field under test as a double, so that int and float fields fit one table. Both
  // convert without loss.
  std::function<double(const VmMazeSettings&)> field;
  // Compared exactly, so a fraction must be written as the float the record holds: double(0.94f),
  // not 0.94.
  double expected;
};

TEST_F(ViewSettings, StoredValuesAreCheckedAsTheyLoad) {
  auto bright = [](const VmMazeSettings& s) { return double(s.m_headlightBrightness); };
  auto normal = [](const VmMazeSettings& s) { return double(s.m_qualityNormal); };
  auto moving = [](const VmMazeSettings& s) { return double(s.m_qualityMoving); };
  auto mode = [](const VmMazeSettings& s) { return double(s.m_movementMode); };
  auto text = [](const VmMazeSettings& s) { return double(s.m_asciiTextQuality); };
  auto collide = [](const VmMazeSettings& s) { return double(s.m_collisionMode); };
  auto line = [](const VmMazeSettings& s) { return double(s.m_lineDrawing); };
  auto scale = [](const VmMazeSettings& s) { return double(s.m_scaleLargePatterns); };
  auto light = [](const VmMazeSettings& s) { return double(s.m_headlightOn); };
  auto alarm = [](const VmMazeSettings& s) { return double(s.m_collisionAlarm); };
  auto over = [](const VmMazeSettings& s) { return double(s.m_movementOverride); };
  auto cover = [](const VmMazeSettings& s) { return double(s.m_collisionOverride); };
  // Brightness is clamped to its ends, while a quality outside 0 to 4 falls back to its own
  // default, 0 for normal and 2 for moving. The modes and the text quality are cut to a signed
  // 16-bit number with no range check: 65537 gives 1 and 0xFFFF gives -1. Switches know only the
  // exact lower-case words; anything else leaves the default, so "FALSE" keeps line drawing at 1.
  // A value stored with the wrong type also counts as absent.
  const StoredRow rows[] = {
      {"brightness above full", kVmKeyBrightness, false, 250, nullptr, bright, 1.0},
      {"brightness below off", kVmKeyBrightness, false, -20, nullptr, bright, 0.0},
      {"brightness 94 percent", kVmKeyBrightness, false, 94, nullptr, bright, double(0.94f)},
      {"brightness 0", kVmKeyBrightness, false, 0, nullptr, bright, 0.0},
      {"normal quality 5", kVmKeyQualityNormal, false, 5, nullptr, normal, 0},
      {"normal quality 4", kVmKeyQualityNormal, false, 4, nullptr, normal, 4},
      {"normal quality -1", kVmKeyQualityNormal, false, -1, nullptr, normal, 0},
      {"moving quality -1", kVmKeyQualityMoving, false, -1, nullptr, moving, 2},
      {"moving quality 5", kVmKeyQualityMoving, false, 5, nullptr, moving, 2},
      {"moving quality 0", kVmKeyQualityMoving, false, 0, nullptr, moving, 0},
      {"viewer mode 65536 cut to 16 bits", kVmKeyViewerMode, false, 65536, nullptr, mode, 0},
      {"viewer mode 65537 cut to 16 bits", kVmKeyViewerMode, false, 65537, nullptr, mode, 1},
      {"viewer mode examine", kVmKeyViewerMode, false, 2, nullptr, mode, 2},
      {"viewer mode 9 taken as it is", kVmKeyViewerMode, false, 9, nullptr, mode, 9},
      {"text quality 7 taken as it is", kVmKeyTextQuality, false, 7, nullptr, text, 7},
      {"text quality 0xFFFF is -1", kVmKeyTextQuality, false, 0xFFFF, nullptr, text, -1},
      {"collision mode none", kVmKeyCollisionMode, false, 0, nullptr, collide, 0},
      {"collision mode as text", kVmKeyCollisionMode, true, 0, "0", collide, 1},
      {"brightness as text", kVmKeyBrightness, true, 0, "50", bright, 1.0},
      {"line drawing false", kVmKeyLineDrawing, true, 0, "false", line, 0},
      {"line drawing FALSE", kVmKeyLineDrawing, true, 0, "FALSE", line, 1},
      {"scaling false", kVmKeyScalePatterns, true, 0, "false", scale, 0},
      {"headlight TRUE", kVmKeyHeadlightOn, true, 0, "TRUE", light, 1},
      {"headlight off", kVmKeyHeadlightOn, true, 0, "false", light, 0},
      {"alarm True", kVmKeyCollisionAlarm, true, 0, "True", alarm, 0},
      {"alarm yes", kVmKeyCollisionAlarm, true, 0, "yes", alarm, 0},
      {"alarm true", kVmKeyCollisionAlarm, true, 0, "true", alarm, 1},
      {"alarm as number", kVmKeyCollisionAlarm, false, 1, nullptr, alarm, 0},
      {"viewer override true", kVmKeyViewerOverride, true, 0, "true", over, 1},
      {"collision override true", kVmKeyCollisionOverride, true, 0, "true", cover, 1},
  };
  for (const StoredRow& row : rows) {
    if (row.isText) StoreText(row.key, row.text);
    else StoreLong(row.key, row.number);
    VmMazeSettings s = Loaded();
    EXPECT_EQ(row.field(s), row.expected) << row.what;
    // Rows share keys, and some store text where others store a number, so each row has to start
    // from a store without the previous value.
    Forget(row.key);
  }
}

TEST_F(ViewSettings, ChangesRoundTripThroughTheStore) {
  VmMazeSettings s = Loaded();
  {
    // The inner block ends the store's life before the values are read back and loaded again.
    VmRegistry store = OpenStore();
    // The 94 expected below depends on precision: 0.949999988 times 100 is 94.9999988, which
    // truncates to 94, but the same product rounded to float would be 95.
    s.SetHeadlightBrightness(store, 0.95f);
    s.SetViewerMode(store, 1);
    s.SetHeadlightOn(store, 0);
  }
  EXPECT_EQ(s.m_headlightBrightness, 0.95f);
  EXPECT_EQ(s.m_movementMode, 1);
  EXPECT_EQ(s.m_headlightOn, 0);
  // 0.95 is the float 0.949999988: truncated to 94 percent.
  EXPECT_EQ(StoredLong(kVmKeyBrightness), 94);
  EXPECT_EQ(StoredLong(kVmKeyViewerMode), 1);
  EXPECT_EQ(StoredText(kVmKeyHeadlightOn), "false");
  VmMazeSettings again = Loaded();
  // The record that was changed still holds 0.95, while a new one gets 94 / 100 from the store;
  // the two differ until the first is loaded again.
  EXPECT_EQ(again.m_headlightBrightness, 0.94f);
  EXPECT_EQ(again.m_movementMode, 1);
  EXPECT_EQ(again.m_headlightOn, 0);
  // Nothing else was written.
  for (const char* key : {kVmKeyLineDrawing, kVmKeyScalePatterns, kVmKeyQualityNormal, kVmKeyQualityMoving,
                          kVmKeyViewerOverride, kVmKeyCollisionMode, kVmKeyCollisionAlarm,
                          kVmKeyCollisionOverride, kVmKeyTextQuality})
    EXPECT_FALSE(Stored(key)) << key;
}

TEST_F(ViewSettings, StoredBrightnessIsAPercentageWithinRange) {
  // The percentage is truncated, not rounded, so 0.999 is stored as 99. Values outside 0 to 1 are
  // limited on the way out: 1.05 is stored as 100 and -0.05 as 0.
  struct Row {
    float brightness;
    LONG stored;
  } rows[] = {{0.5f, 50}, {0.3f, 30}, {0.05f, 5}, {1.0f, 100}, {1.05f, 100}, {1.5f, 100},
              {-0.05f, 0}, {0.0f, 0},  {0.999f, 99}};
  for (const Row& row : rows) {
    VmMazeSettings s = Loaded();
    // A setter skips the write when the value equals the record's. The row for 1.0 would otherwise
    // match the loaded default and store nothing, and later rows load what the row before them
    // stored.
    s.m_headlightBrightness = 0.123f;  // differs from every row
    VmRegistry store = OpenStore();
    s.SetHeadlightBrightness(store, row.brightness);
    // Only the stored number is limited; the record itself can hold 1.5 or -0.05 until its next
    // load.
    EXPECT_EQ(s.m_headlightBrightness, row.brightness) << row.brightness;  // kept as given
    EXPECT_EQ(StoredLong(kVmKeyBrightness), row.stored) << row.brightness;
  }
}

// An unchanged value is not written: take the stored one away behind the
// record's back and set the same value again.
TEST_F(ViewSettings, SettingTheSameValueAgainWritesNothing) {
  VmMazeSettings s = Loaded();
  VmRegistry store = OpenStore();
  // All three values differ from the defaults 1.0, 0 and 1, so this first round has to write.
  s.SetHeadlightBrightness(store, 0.5f);
  s.SetViewerMode(store, 2);
  s.SetHeadlightOn(store, 0);
  // Shows that the first round did write; otherwise the checks for absent values further down
  // would pass for nothing.
  EXPECT_TRUE(Stored(kVmKeyBrightness));
  EXPECT_TRUE(Stored(kVmKeyViewerMode));
  EXPECT_TRUE(Stored(kVmKeyHeadlightOn));
  Forget(kVmKeyBrightness);
  Forget(kVmKeyViewerMode);
  Forget(kVmKeyHeadlightOn);
  s.SetHeadlightBrightness(store, 0.5f);
  s.SetViewerMode(store, 2);
  s.SetHeadlightOn(store, 0);
  EXPECT_FALSE(Stored(kVmKeyBrightness));
  EXPECT_FALSE(Stored(kVmKeyViewerMode));
  EXPECT_FALSE(Stored(kVmKeyHeadlightOn));
  // The defaults themselves are unchanged values too.
  VmMazeSettings d = Loaded();
  // This record was loaded after the keys were taken away, so it holds the defaults and these
  // calls change nothing. A default that was never changed therefore stays out of the store.
  d.SetHeadlightBrightness(store, 1.0f);
  d.SetViewerMode(store, 0);
  d.SetHeadlightOn(store, 1);
  EXPECT_FALSE(Stored(kVmKeyBrightness));
  EXPECT_FALSE(Stored(kVmKeyViewerMode));
  EXPECT_FALSE(Stored(kVmKeyHeadlightOn));
}

TEST_F(ViewSettings, HeadlightSwitchOpensTheRecordsOwnKey) {
  VmMazeSettings s;
  s.Load(kVmSettingsCompany, kVmSettingsProduct, "Other module");
  // This overload takes no store and opens one from the names kept by Load, here with a section
  // other than the default.
  s.SetHeadlightOn(0);
  EXPECT_EQ(s.m_headlightOn, 0);
  EXPECT_EQ(StoredText(kVmKeyHeadlightOn, "Software\\Velmire\\VR Palix Plug-In\\Other module"), "false");
  // The same value under the default section must stay absent, which shows that the record's own
  // section was used.
  EXPECT_FALSE(Stored(kVmKeyHeadlightOn));
  // 1 is the default, yet it is written, because the comparison is with the record's current 0 and
  // not with the default.
  s.SetHeadlightOn(1);
  EXPECT_EQ(StoredText(kVmKeyHeadlightOn, "Software\\Velmire\\VR Palix Plug-In\\Other module"), "true");
}

// SetAll reports whether any one of its eleven values differs.
TEST_F(ViewSettings, SetAllReportsAnyDifferenceAndWritesNothing) {
  // The members stand in the order of SetAll's parameters and start at the loaded defaults. Keep
  // that order: the list of eleven values further down fills them by position.
  struct Args {
    int line = 1, scale = 1, normal = 0, moving = 2;
    float bright = 1.0f;
    int mode = 0, over = 0, text = 1, collide = 1, alarm = 0, cover = 0;
  };
  // Each row changes one argument, so a value left out of SetAll's comparison fails under its own
  // name. The smallest step below 1.0f must count as a difference too, which rules out a tolerance
  // for brightness.
  struct Row {
    const char* what;
    std::function<void(Args&)> change;
  } rows[] = {
      {"line drawing", [](Args& a) { a.line = 0; }},
      {"scaling", [](Args& a) { a.scale = 0; }},
      {"normal quality", [](Args& a) { a.normal = 3; }},
      {"moving quality", [](Args& a) { a.moving = 1; }},
      {"brightness by one float step", [](Args& a) { a.bright = std::nextafter(1.0f, 0.0f); }},
      {"movement mode", [](Args& a) { a.mode = 2; }},
      {"movement override", [](Args& a) { a.over = 1; }},
      {"text quality", [](Args& a) { a.text = 2; }},
      {"collision mode", [](Args& a) { a.collide = 0; }},
      {"collision alarm", [](Args& a) { a.alarm = 1; }},
      {"collision override", [](Args& a) { a.cover = 1; }},
  };
  auto apply = [](VmMazeSettings& s, const Args& a) {
    return s.SetAll(a.line, a.scale, a.normal, a.moving, a.bright, a.mode, a.over, a.text, a.collide, a.alarm,
                    a.cover);
  };
  VmMazeSettings same = Loaded();
  EXPECT_EQ(apply(same, Args{}), 0);
  for (const Row& row : rows) {
    // Nothing reaches the store in this test, so every row starts from the defaults again.
    VmMazeSettings s = Loaded();
    Args a;
    row.change(a);
    EXPECT_EQ(apply(s, a), 1) << row.what;
    // The same arguments a second time give 0 only if the first call copied the changed value into
    // the record.
    EXPECT_EQ(apply(s, a), 0) << row.what << " taken over";
  }
  VmMazeSettings s = Loaded();
  // Every argument differs from its default, so a field that was not copied shows up below.
  apply(s, Args{0, 0, 4, 3, 0.25f, 1, 1, 2, 0, 1, 1});
  EXPECT_EQ(s.m_lineDrawing, 0);
  EXPECT_EQ(s.m_scaleLargePatterns, 0);
  EXPECT_EQ(s.m_qualityNormal, 4);
  EXPECT_EQ(s.m_qualityMoving, 3);
  EXPECT_EQ(s.m_headlightBrightness, 0.25f);
  EXPECT_EQ(s.m_movementMode, 1);
  EXPECT_EQ(s.m_movementOverride, 1);
  EXPECT_EQ(s.m_asciiTextQuality, 2);
  EXPECT_EQ(s.m_collisionMode, 0);
  EXPECT_EQ(s.m_collisionAlarm, 1);
  EXPECT_EQ(s.m_collisionOverride, 1);
  EXPECT_EQ(s.m_headlightOn, 1);  // not among SetAll's values
  EXPECT_FALSE(Stored(kVmKeyLineDrawing));
  EXPECT_FALSE(Stored(kVmKeyViewerMode));
  EXPECT_FALSE(Stored(kVmKeyBrightness));
}

// On Win32s the values live in the INI file in the Windows directory, as
// decimal numbers and the words true and false.
TEST_F(ViewSettings, Win32sKeepsTheSettingsInTheIniFile) {
  // Run in a fresh process: the Windows flavour is asked once per module.
  auto body = [&] {
    VmMazeSettings s = Loaded();
    // The body runs in another process and reports through FRESH_CHECK, whose second argument says
    // what was found.
    FRESH_CHECK(s.m_headlightBrightness == 1.0f && s.m_qualityMoving == 2 && s.m_asciiTextQuality == 1,
                "defaults from a missing INI file");
    {
      VmRegistry store = OpenStore();
      s.SetHeadlightBrightness(store, 0.95f);
      s.SetViewerMode(store, 1);
    }
    // Called after the block has closed the other store, since this overload opens one itself.
    s.SetHeadlightOn(0);
    std::string ini = IniText();
    FRESH_CHECK(ini.find(prefstest::kIniSection) != std::string::npos, ini);
    auto values = IniValues();
    decltype(values) expected = {{"Headlight Brightness", "94"}, {"Viewer Mode", "1"}, {"Headlight On", "false"}};
    // The whole set of values is compared, so an extra entry for a setting that was not changed
    // fails as well.
    FRESH_CHECK(values == expected, ini);
    FRESH_CHECK(!std::filesystem::exists(dir_ + "/palix/registry"), "the registry was used");

    // Stored out of range, as a user might edit the file.
    WritePrivateProfileStringA("Velmire//VR Palix Plug-In//Graphics module", "3D Rendering Quality (normal)", "5",
                               (dir_ + "/palix/windows/Tarnis.ini").c_str());
    VmRegistry store = OpenStore();
    store.WriteLong(kVmKeyQualityMoving, -1);
    // 65538 - 65536 = 2: the cut to 16 bits applies to the INI file as it does to the registry.
    store.WriteLong(kVmKeyTextQuality, 65538);
    // Not the exact word "true", so the alarm stays at its default 0, while "false" on the next
    // line does switch line drawing off from 1.
    store.WriteString(kVmKeyCollisionAlarm, "TRUE");
    store.WriteString(kVmKeyLineDrawing, "false");
    // One load sees both the values set through the record and those written past it, and applies
    // the same checks as for the registry: normal quality 5 becomes 0 and moving quality -1
    // becomes 2.
    VmMazeSettings back = Loaded();
    FRESH_CHECK(back.m_headlightBrightness == 0.94f, std::to_string(back.m_headlightBrightness));
    FRESH_CHECK(back.m_movementMode == 1, std::to_string(back.m_movementMode));
    FRESH_CHECK(back.m_headlightOn == 0, "headlight");
    FRESH_CHECK(back.m_qualityNormal == 0, std::to_string(back.m_qualityNormal));
    FRESH_CHECK(back.m_qualityMoving == 2, std::to_string(back.m_qualityMoving));
    FRESH_CHECK(back.m_asciiTextQuality == 2, std::to_string(back.m_asciiTextQuality));
    FRESH_CHECK(back.m_collisionAlarm == 0, "alarm");
    FRESH_CHECK(back.m_lineDrawing == 0, "line drawing");
    std::filesystem::remove_all(dir_);  // the fresh process's own folder
  };
  RUN_IN_FRESH_PROCESS("win32s", body());
}

}  // namespace
