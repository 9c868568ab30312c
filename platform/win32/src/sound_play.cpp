// sndPlaySound: the log of requests and, on a desktop display, playback on
// the default ALSA device from a player thread of its own.
#include <alsa/asoundlib.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "ctl_display.h"
#include "ctl_log.h"
#include "sound_wave.h"
#include "win/sound.h"

namespace ctl {
namespace {

// Plays one sound at a time: a new request replaces the one playing, as
// sounds started with SND_ASYNC do.
class SoundPlayer {
 public:
  ~SoundPlayer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
      ++generation_;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // Queues `wave` (copied); waits for its end when `wait` is set.
  void Play(const WaveImage& wave, bool wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    pending_.assign(wave.data, wave.data + wave.data_bytes);
    format_ = wave;
    format_.data = nullptr;
    has_pending_ = true;
    uint64_t mine = ++generation_;
    wake_.notify_all();
    if (wait) done_.wait(lock, [&] { return finished_ >= mine || quit_; });
  }

  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    has_pending_ = false;
    ++generation_;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return quit_ || has_pending_; });
      if (quit_) return;
      std::vector<uint8_t> samples;
      samples.swap(pending_);
      WaveImage format = format_;
      has_pending_ = false;
      uint64_t mine = generation_;
      lock.unlock();
      Output(format, samples, mine);
      lock.lock();
      finished_ = mine;
      done_.notify_all();
    }
  }

  bool Superseded(uint64_t mine) {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_ != mine;
  }

  // No device (or a device that refuses the format) means silence, and
  // one line on stderr the first time, instead of the lines ALSA's own
  // error reporting would print at every sound.
  void Output(const WaveImage& format, const std::vector<uint8_t>& samples, uint64_t mine) {
    std::call_once(quiet_, [] { snd_lib_error_set_handler(IgnoreAlsaError); });
    snd_pcm_t* pcm = nullptr;
    int opened = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
    if (opened < 0) {
      if (!told_) std::fprintf(stderr, "palix: no sound device (%s); sounds are silent\n", snd_strerror(opened));
      told_ = true;
      return;
    }
    snd_pcm_format_t sample_format = format.bits_per_sample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    constexpr unsigned kLatencyMicroseconds = 100000;
    if (snd_pcm_set_params(pcm, sample_format, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                           format.samples_per_second, 1, kLatencyMicroseconds) == 0) {
      size_t frame_bytes = size_t(format.channels) * (format.bits_per_sample / 8);
      size_t frames = samples.size() / frame_bytes;
      size_t done = 0;
      constexpr size_t kChunkFrames = 1024;  // small steps so a new sound cuts in quickly
      while (done < frames && !Superseded(mine)) {
        size_t n = std::min(kChunkFrames, frames - done);
        snd_pcm_sframes_t w = snd_pcm_writei(pcm, samples.data() + done * frame_bytes, n);
        if (w < 0) w = snd_pcm_recover(pcm, int(w), 1);
        if (w < 0) break;
        done += size_t(w);
      }
      if (!Superseded(mine)) snd_pcm_drain(pcm);
    }
    snd_pcm_close(pcm);
  }

  static void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

  std::once_flag quiet_;
  bool told_ = false;  // the player thread only
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::thread thread_;
  std::vector<uint8_t> pending_;
  WaveImage format_;
  bool has_pending_ = false;
  bool quit_ = false;
  uint64_t generation_ = 0, finished_ = 0;
};

RequestLog<PALIXSOUNDRECORD>& Log() {
  static RequestLog<PALIXSOUNDRECORD> log;
  return log;
}

SoundPlayer& Player() {
  static SoundPlayer player;
  return player;
}

}  // namespace
}  // namespace ctl

WIN32_API BOOL sndPlaySoundA(LPCSTR sound, UINT flags) {
  using namespace ctl;
  if (!sound) {
    if (!Headless()) Player().Stop();
    return TRUE;
  }
  PALIXSOUNDRECORD record{};
  record.flags = flags;
  WaveImage wave;
  // Only memory images are played: the program never names a sound file or
  // a system sound, and with SND_NODEFAULT nothing plays in their place.
  if (flags & SND_MEMORY) {
    auto image = reinterpret_cast<const uint8_t*>(sound);
    size_t size = WaveImageSize(image);
    if (size && ParseWave(image, size, &wave)) {
      record.format_ok = TRUE;
      record.channels = wave.channels;
      record.bits_per_sample = wave.bits_per_sample;
      record.samples_per_second = wave.samples_per_second;
      record.data_bytes = wave.data_bytes;
    }
  }
  Log().Add(record);
  if (!record.format_ok) return FALSE;
  if (!Headless()) Player().Play(wave, !(flags & SND_ASYNC));
  return TRUE;
}

WIN32_API UINT PalixSoundLogCount(void) { return ctl::Log().Count(); }
WIN32_API BOOL PalixSoundLogEntry(UINT index, PALIXSOUNDRECORD* record) { return ctl::Log().Entry(index, record); }
WIN32_API void PalixSoundLogClear(void) { ctl::Log().Clear(); }
