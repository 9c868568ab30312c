// Broken and odd worlds never crash or hang the plug-in: each of about two
// hundred of them (tests/data/stress/make_worlds.py's truncated files, other
// viewers' nodes, huge and non-finite numbers, bad indices, missing textures
// and inline worlds, inline cycles, deep nesting and garbage, and the fuzz
// corpora) is shown through the plug-in, in a fresh instance of a full page
// as palix makes one, every file it asks for delivered. Each page settles
// with its view alive and its pixels to be read; a world whose read fails
// has its box, which says why, and is missing (what makes palix end with
// 1), and a world shown has no box; none leaves a file in the temporary
// folder. A process dying or hanging on a world names it.
//
// palix itself runs over two of these worlds, one for each way it ends, in
// test_stress (stress_test.cpp).
#include "../shell/plugin_fixture.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/VmCommands.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

namespace fs = std::filesystem;

// palix's --size for these runs: the page is as large as the view.
constexpr int kPage = 96;
// How long a world may take to settle, and how long it may be shown before
// the watch ends the process (a hang inside the module never comes back to
// the settling loop): generous for a sanitizer build on a machine loaded to
// five times its cores.
constexpr int kSettleSeconds = 240;
constexpr auto kHangDeadline = std::chrono::seconds(300);

// What palix hands the plug-in: the world types of its file extensions (the
// corpora's seed scripts are no worlds).
bool IsWorldFile(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".wrl" || ext == ".gz";
}

// make_worlds.py's worlds (made once per build) and the fuzz corpora's, in
// name order.
std::vector<std::string> Worlds() {
  std::vector<std::string> worlds;
  for (const std::string& dir : {std::string(BROKEN_WORLDS), std::string(PALIX_SOURCE) + "/tests/data/fuzz/vrml_reader",
                                std::string(PALIX_SOURCE) + "/tests/data/fuzz/scene_build"})
    for (const auto& e : fs::directory_iterator(dir))
      if (IsWorldFile(e.path())) worlds.push_back(e.path().string());
  std::sort(worlds.begin(), worlds.end());
  return worlds;
}

// The world being shown, named when the process dies or hangs on it: a
// crash ends the shard's test at once, and a call into the module that
// never returns would hold it until ctest's limit. Each world is named
// before it is shown, so the last name in the output is that of a world
// any death came on; what AddressSanitizer catches (a bad access, a
// segmentation fault) names it once more after its report (UBSan's halt
// calls no callback), and a world shown for longer than the deadline ends
// the process, named.
class WorldWatch {
 public:
  WorldWatch() : m_thread([this] { Watch(); }) {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(SayWhichWorld);
#endif
  }
  ~WorldWatch() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(nullptr);
#endif
  }

  void Showing(const std::string& world) {
    std::printf("[ world    ] %s\n", world.c_str());
    std::fflush(stdout);
    std::lock_guard<std::mutex> lock(m_mutex);
    std::snprintf(s_world, sizeof s_world, "%s", world.c_str());
    m_since = std::chrono::steady_clock::now();
    m_showing = true;
  }
  void Shown() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_showing = false;
  }

 private:
  static void SayWhichWorld() { std::fprintf(stderr, "the test process died showing %s\n", s_world); }

  void Watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
      m_wake.wait_for(lock, std::chrono::seconds(1));
      if (m_showing && std::chrono::steady_clock::now() - m_since > kHangDeadline) {
        std::fprintf(stderr, "%s has been shown for %lld s without an end: the plug-in hangs on it\n", s_world,
                     (long long)kHangDeadline.count());
        std::abort();
      }
    }
  }

  // A plain array, for the death callback to read as the process dies.
  static inline char s_world[4096] = "";
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::chrono::steady_clock::time_point m_since;
  bool m_showing = false, m_stop = false;
  std::thread m_thread;
};

class BrokenWorldTest : public FreshInstanceTest, public testing::WithParamInterface<int> {
 protected:
  // On a full page, as palix shows a world.
  void Show(const std::string& world) {
    Reopen(NP_FULL, kPage, kPage);
    Stream("file://" + world, world, "x-world/x-vrml");
    SettleWithFiles(kSettleSeconds);
  }
};

// Whether a box says why a world is not shown: the reader's read error, or
// why the world could not be unpacked.
bool SaysWhyNotShown(const std::string& box) {
  return box.rfind("VRML read error: ", 0) == 0 || box.rfind(kVmTextCannotUnpack, 0) == 0;
}

// The worlds go in shards, each a test of its own: ctest runs them side by
// side on a machine of two cores.
constexpr int kShards = 2;

TEST_P(BrokenWorldTest, EveryBrokenWorldGivesAPictureOrAnErrorBox) {
  const std::vector<std::string> all = Worlds();
  ASSERT_GT(all.size(), 150u);
  WorldWatch watch;
  int refused = 0;
  for (size_t i = size_t(GetParam()); i < all.size(); i += kShards) {
    const std::string& world = all[i];
    SCOPED_TRACE(world);
    watch.Showing(world);
    Show(world);
    ASSERT_NE(View(), nullptr) << "the plug-in's view is gone";
    std::vector<DWORD> pixels(size_t(kPage) * kPage);
    EXPECT_TRUE(PalixReadWindowPixels(View()->m_hWnd, 0, 0, kPage, kPage, pixels.data())) << "no picture";
    const std::vector<std::string> boxes = Boxes();
    if (Instance()->IsWorldMissing()) {
      // What palix ends with 1 for, having said why.
      if (boxes.empty()) {
        ADD_FAILURE() << "a world missing without a box to say why";
      } else {
        EXPECT_TRUE(SaysWhyNotShown(boxes[0])) << boxes[0];
      }
      ++refused;
    } else {
      EXPECT_TRUE(boxes.empty()) << "a box for a world shown: " << boxes[0];
    }
    // Closed while watched: a close that waits forever on the world's
    // build names it too.
    Close();
    watch.Shown();
    EXPECT_EQ(FilesLeft(), 0u) << "files left in the temporary folder";
  }
  // The truncated and garbage worlds are refused with a read error: more
  // than 20 of them in all, their share in each shard.
  EXPECT_GT(refused * kShards, 20) << refused << " refused";
}

INSTANTIATE_TEST_SUITE_P(Shards, BrokenWorldTest, testing::Range(0, kShards));

}  // namespace
