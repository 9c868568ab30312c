// palix with the real module over two of the broken worlds that
// test_broken_worlds shows through the plug-in in one process
// (tests/broken_worlds), one for each way palix ends on them, both at once,
// so that the real process path stays covered: a world whose inline worlds
// form a cycle, each one fetched by palix's browser, ends normally (exit 0)
// with its picture written; a gzip world cut short, unpacked into palix's
// temporary folder and refused by the reader, ends with 1, as palix could
// not show it, its read-error box echoed on standard error and its picture
// written all the same. Neither leaves a file in its temporary folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../host/png_read.h"
#include "palix_process.h"

namespace {

TEST(Stress, PalixEndsOnABrokenWorldWithItsPictureAndItsBoxEchoed) {
  const std::string out = Fresh(std::string(PALIX_STRESS_OUT) + "_broken");
  const struct {
    const char* world;  // in BROKEN_WORLDS
    int status;
    const char* box;  // the box palix echoes, null for none
  } rows[] = {
      {"cycle_a.wrl", 0, nullptr},
      {"cut_welcome_04.wrl.gz", 1, "VRML read error: Expected '}'; got EOF"},
  };
  std::vector<std::string> worlds;
  for (const auto& r : rows) worlds.push_back(std::string(BROKEN_WORLDS) + "/" + r.world);
  const std::vector<PalixEnded> ended = ShowInPalix(out, worlds);
  for (size_t i = 0; i < ended.size(); ++i) {
    const PalixEnded& e = ended[i];
    const std::string world = rows[i].world;
    SCOPED_TRACE(world + "\n" + e.output.substr(0, 4000));
    EXPECT_TRUE(e.ended) << "palix did not end, after " << e.cpu << " s of processor time";
    EXPECT_EQ(e.status, rows[i].status);
    const size_t echoed = e.output.find("palix: message box");
    if (rows[i].box)
      EXPECT_TRUE(echoed != std::string::npos && e.output.find(rows[i].box, echoed) != std::string::npos)
          << "expected its box";
    else
      EXPECT_EQ(echoed, std::string::npos) << "a box for a world shown";
    unsigned w = 0, h = 0;
    EXPECT_EQ(ReadPngRgb(out + "/" + world + ".png", w, h).size(), size_t(kShowPage) * kShowPage * 3) << "no picture";
    EXPECT_EQ(Entries(out + "/tmp_" + world), 0u) << "temporary files left";
  }
}

}  // namespace
