// Broken and odd worlds never crash or hang the viewer: palix with the real
// module shows each of a few hundred of them headless (truncated files,
// other viewers' nodes, huge and non-finite numbers, bad indices, missing
// textures and inline worlds, inline cycles, deep nesting, garbage, and the
// fuzz corpora) and must end normally with its picture written; a world the
// reader refuses gets its read-error box, which palix echoes; one that
// leaves nothing to show (unreadable, or not unpacked) ends with 1, as palix
// could not show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../host/run_command.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  std::string world;
  int status = -1;
  bool picture = false;
  bool errorBox = false;
  std::string output;
};

Outcome Show(const std::string& world, const std::string& out, size_t index) {
  Outcome o;
  o.world = world;
  std::string png = out + "/" + std::to_string(index) + "_" + fs::path(world).filename().string() + ".png";
  std::string settings = out + "/settings";
  // timeout ends a hang: a run that needs it has failed.
  std::string cmd = "XDG_CONFIG_HOME=" + settings + " PALIX_ECHO_MESSAGES=1 timeout 120 " PALIX_PROGRAM
                    " --headless --timeout 110000 --size 96x96 --module " PALIX_MODULE " --snapshot " + png + " '" + world + "'";
  CommandRun run = RunCommand(cmd, 4000);
  o.status = run.status;
  o.output = run.output;
  o.picture = fs::exists(png) && fs::file_size(png) > 0;
  o.errorBox = o.output.find("message box") != std::string::npos;
  return o;
}

std::vector<std::string> Worlds(const std::string& out) {
  std::string cmd = "python3 " PALIX_SOURCE "/tests/data/stress/make_worlds.py " + out + "/worlds";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<std::string> worlds;
  for (const auto& e : fs::directory_iterator(out + "/worlds")) worlds.push_back(e.path().string());
  for (const char* corpus : {"/tests/data/fuzz/vrml_reader", "/tests/data/fuzz/scene_build"})
    for (const auto& e : fs::directory_iterator(std::string(PALIX_SOURCE) + corpus))
      worlds.push_back(e.path().string());
  std::sort(worlds.begin(), worlds.end());
  return worlds;
}

// The worlds go in shards, each a test of its own: ctest runs them side by
// side, and each is a fraction of the whole on a loaded machine.
constexpr int kShards = 24;

class Stress : public testing::TestWithParam<int> {};

TEST_P(Stress, EveryBrokenWorldGivesAPictureOrAnErrorBox) {
  const int shard = GetParam();
  std::string out = std::string(PALIX_STRESS_OUT) + "_" + std::to_string(shard);
  fs::remove_all(out);
  fs::create_directories(out + "/settings");
  const std::vector<std::string> all = Worlds(out);
  ASSERT_GT(all.size(), 150u);
  std::vector<std::string> worlds;
  for (size_t i = size_t(shard); i < all.size(); i += kShards) worlds.push_back(all[i]);
  std::vector<Outcome> outcomes(worlds.size());
  std::atomic<size_t> next{0};
  const unsigned n = 2;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < n; ++t)
    pool.emplace_back([&] {
      for (size_t i = next++; i < worlds.size(); i = next++) outcomes[i] = Show(worlds[i], out, i);
    });
  for (std::thread& t : pool) t.join();
  int boxes = 0;
  for (const Outcome& o : outcomes) {
    EXPECT_TRUE(o.status == 0 || o.status == 1) << o.world << ": status " << o.status << "\n" << o.output;
    EXPECT_TRUE(o.picture) << o.world << ": no picture\n" << o.output;
    boxes += o.errorBox;
  }
  // The truncated and garbage worlds are refused with a read error: more
  // than 20 of them in all, their share in each shard.
  EXPECT_GT(boxes * kShards, 20) << boxes << " boxes";
}

INSTANTIATE_TEST_SUITE_P(Shards, Stress, testing::Range(0, kShards));

}  // namespace
