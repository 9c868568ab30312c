// sndPlaySound of a memory WAVE: parsed, logged, never played headless.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "sound_wave.h"
#include "win/sound.h"

namespace {

void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Tag(std::vector<uint8_t>& v, const char* t) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(t[i]));
}

// A WAVE image as the click sound resource holds one: PCM, mono, 22050 Hz,
// 8 bits, `samples` bytes of samples.
std::vector<uint8_t> Wave(uint16_t format, uint16_t channels, uint16_t bits, uint32_t samples,
                          bool extra_chunk = false) {
  std::vector<uint8_t> v;
  Tag(v, "RIFF");
  Put32(v, 0);
  Tag(v, "WAVE");
  if (extra_chunk) {
    Tag(v, "LIST");
    Put32(v, 3);
    v.insert(v.end(), {1, 2, 3, 0});  // odd length, padded
  }
  Tag(v, "fmt ");
  Put32(v, 16);
  Put16(v, format);
  Put16(v, channels);
  Put32(v, 22050);
  Put32(v, 22050 * channels * bits / 8);
  Put16(v, uint16_t(channels * bits / 8));
  Put16(v, bits);
  Tag(v, "data");
  Put32(v, samples);
  for (uint32_t i = 0; i < samples; ++i) v.push_back(uint8_t(128 + (i % 16)));
  uint32_t riff = uint32_t(v.size() - 8);
  std::memcpy(&v[4], &riff, 4);
  return v;
}

TEST(Wave, ParsesPcmAndRefusesOtherFormats) {
  struct Row {
    std::vector<uint8_t> image;
    bool ok;
    const char* what;
  } rows[] = {
      {Wave(1, 1, 8, 1518), true, "mono 8-bit"},
      {Wave(1, 2, 16, 400), true, "stereo 16-bit"},
      {Wave(1, 1, 8, 10, true), true, "with a padded chunk before the format"},
      {Wave(2, 1, 8, 10), false, "ADPCM"},
      {Wave(1, 3, 8, 10), false, "three channels"},
      {Wave(1, 1, 12, 10), false, "12 bits"},
  };
  for (const Row& r : rows) {
    ctl::WaveImage w;
    EXPECT_EQ(ctl::ParseWave(r.image.data(), r.image.size(), &w), r.ok) << r.what;
  }
  auto click = Wave(1, 1, 8, 1518);
  ctl::WaveImage w;
  ASSERT_TRUE(ctl::ParseWave(click.data(), click.size(), &w));
  EXPECT_EQ(w.data_bytes, 1518u);
  EXPECT_EQ(w.samples_per_second, 22050u);
  EXPECT_EQ(ctl::WaveImageSize(click.data()), click.size());
}

TEST(Wave, TruncatedImagesAreRefusedAtEveryLength) {
  auto click = Wave(1, 1, 8, 64);
  for (size_t n = 0; n < click.size(); ++n) {
    ctl::WaveImage w;
    EXPECT_FALSE(ctl::ParseWave(click.data(), n, &w)) << "length " << n;
  }
}

TEST(Sound, MemorySoundsAreLoggedHeadless) {
  PalixSoundLogClear();
  auto click = Wave(1, 1, 8, 1518);
  EXPECT_TRUE(sndPlaySoundA(reinterpret_cast<LPCSTR>(click.data()), SND_ASYNC | SND_NODEFAULT | SND_MEMORY));
  auto bad = Wave(2, 1, 8, 10);
  EXPECT_FALSE(sndPlaySoundA(reinterpret_cast<LPCSTR>(bad.data()), SND_MEMORY));
  ASSERT_EQ(PalixSoundLogCount(), 2u);
  PALIXSOUNDRECORD r;
  ASSERT_TRUE(PalixSoundLogEntry(0, &r));
  EXPECT_EQ(r.flags, UINT(SND_ASYNC | SND_NODEFAULT | SND_MEMORY));
  EXPECT_TRUE(r.format_ok);
  EXPECT_EQ(r.channels, 1);
  EXPECT_EQ(r.bits_per_sample, 8);
  EXPECT_EQ(r.samples_per_second, 22050u);
  EXPECT_EQ(r.data_bytes, 1518u);
  ASSERT_TRUE(PalixSoundLogEntry(1, &r));
  EXPECT_FALSE(r.format_ok);
  EXPECT_FALSE(PalixSoundLogEntry(2, &r));
  PalixSoundLogClear();
  EXPECT_EQ(PalixSoundLogCount(), 0u);
}

// Runs in the child process of the test below: eight clicks, as on a
// desktop, with ALSA's configuration at `config`. Exits 0 when every click
// was taken and stderr got exactly one line saying there is no device.
[[noreturn]] void ClickEightTimesOnADesktop(const std::string& config) {
  setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  unsetenv("PALIX_DISPLAY");
  setenv("DISPLAY", ":palix-test", 1);  // a desktop, as far as sounds go
  auto click = Wave(1, 1, 8, 1518);
  testing::internal::CaptureStderr();
  int played = 0;
  for (int i = 0; i < 8; ++i)  // each waits for the player (no SND_ASYNC)
    played += sndPlaySoundA(reinterpret_cast<LPCSTR>(click.data()), SND_NODEFAULT | SND_MEMORY) != FALSE;
  std::string err = testing::internal::GetCapturedStderr();
  const std::string head = "palix: no sound device (", tail = "); sounds are silent\n";
  bool one_line = !err.empty() && err.find('\n') == err.size() - 1;
  bool ok = played == 8 && one_line && err.rfind(head, 0) == 0 && err.size() > head.size() + tail.size() &&
            err.compare(err.size() - tail.size(), tail.size(), tail) == 0;
  if (!ok) std::fprintf(stderr, "played %d, stderr:\n%s", played, err.c_str());
  std::fflush(stderr);
  _exit(ok ? 0 : 1);
}

// On a desktop without a sound device a sound is silent, and the only
// word of it is one line, the first time: ALSA's own reports (eight lines
// per sound, "ALSA lib ... Unknown PCM default") are not printed. An empty
// ALSA configuration stands in for a machine without a device. It runs in
// a process of its own, as ALSA reads its configuration once per process.
TEST(Sound, WithoutADeviceSoundsAreSilentAndSayItOnce) {
  std::string config = testing::TempDir() + "/palix_empty_asound_" + std::to_string(getpid()) + ".conf";
  FILE* f = std::fopen(config.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ClickEightTimesOnADesktop(config), testing::ExitedWithCode(0), "");
  std::remove(config.c_str());
}

}  // namespace
