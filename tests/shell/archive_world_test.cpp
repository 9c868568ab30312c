// Compressed worlds, broken and sound, as data/make_archive_worlds.py makes
// them. Through palix headless: each one refused says why on standard error,
// leaves the page as a read error does and exits 1; each one shown exits 0
// with its picture; none leaves a file in the temporary folder or anything
// outside it. Through the plug-in: what the status line says of a world
// shown though its gzip trailer does not match, and of a refused inline.
#include "plugin_fixture.h"

#include <algorithm>
#include <filesystem>
#include <future>

#include "../host/png_read.h"
#include "../host/run_command.h"
#include "shell/VmCommands.h"
#include "vrml/QvNodes.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
  unsigned r, g, b;
};
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

// The page is 96x96 with the view embedded at (8, 8), 80x80, looking at
// x -2..2: a world's one cube (x -1..1) covers page x 28..68, a pair of
// cubes (x -1.5..-0.5 and 0.5..1.5) page x 18..38 and 58..78.
constexpr const char* kPage = "--size 96x96 --embed 80x80";
constexpr unsigned kMiddle = 48;

enum class Picture { kRefused, kOne, kPair };

struct Row {
  const char* world;  // in the fixtures' folder
  std::string box;    // the box's text (printed after "VR Palix: "), empty for a world shown
  Picture picture = Picture::kRefused;
  Rgb colour{};  // of the one cube
};

std::string Refused(const std::string& why) { return kVmTextCannotUnpack + why + "."; }
Row Shown(const char* world, Rgb colour) { return {world, "", Picture::kOne, colour}; }
Row ShownPair(const char* world) { return {world, "", Picture::kPair, {}}; }

class ArchiveWorldTest : public testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/palix_archives_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    fs::create_directories(m_dir + "/run");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }

  void Make(bool large = false) {
    std::string cmd = "python3 " SHELL_TEST_DATA "/make_archive_worlds.py " + m_dir + "/w" + (large ? " --large" : "");
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }

  struct Run {
    CommandRun run;
    size_t left = 0;  // files in its temporary folder afterwards
    std::vector<png_byte> rgb;
    unsigned w = 0, h = 0;
  };

  // palix headless over one world, from a folder of its own, with a
  // temporary folder of its own.
  Run Palix(const std::string& world) {
    const std::string name = fs::path(world).filename().string();
    const std::string temp = m_dir + "/tmp_" + name, png = m_dir + "/" + name + ".png";
    fs::create_directories(temp);
    Run r;
    r.run = RunCommand("cd '" + m_dir + "/run' && TMPDIR='" + temp + "' " PALIX_PROGRAM " --headless --module " PALIX_MODULE
                       " " + kPage + " --snapshot '" + png + "' '" + world + "'");
    for (auto it = fs::directory_iterator(temp); it != fs::directory_iterator(); ++it) ++r.left;
    r.rgb = ReadPngRgb(png, r.w, r.h);
    return r;
  }

  Rgb At(const Run& r, unsigned x) const {
    size_t i = (size_t(kMiddle) * r.w + x) * 3;
    return {r.rgb[i], r.rgb[i + 1], r.rgb[i + 2]};
  }
  static bool Near(Rgb a, Rgb b) {
    auto d = [](unsigned p, unsigned q) { return p > q ? p - q : q - p; };
    return d(a.r, b.r) <= 8 && d(a.g, b.g) <= 8 && d(a.b, b.b) <= 8;
  }
  static std::string Text(Rgb c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  }

  // Runs the rows, a few palix at a time, and checks each: its exit
  // status, its box (or none), its picture, its temporary folder.
  void Check(const std::vector<Row>& rows) {
    // A page without a world, as a read error leaves it.
    const std::string broken = m_dir + "/broken.wrl";
    std::ofstream(broken) << "#VRML V1.0 ascii\nSeparator { Cube { colour 1 } }\n";
    const Run missing = Palix(broken);
    ASSERT_EQ(missing.rgb.size(), 96u * 96u * 3u) << missing.run.output;
    const Rgb empty = At(missing, kMiddle);

    std::vector<Run> runs(rows.size());
    constexpr size_t kAtOnce = 4;
    for (size_t first = 0; first < rows.size(); first += kAtOnce) {
      std::vector<std::future<Run>> batch;
      for (size_t i = first; i < std::min(rows.size(), first + kAtOnce); ++i)
        batch.push_back(std::async(std::launch::async, [this, &rows, i] { return Palix(m_dir + "/w/" + rows[i].world); }));
      for (size_t i = 0; i < batch.size(); ++i) runs[first + i] = batch[i].get();
    }
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& row = rows[i];
      const Run& r = runs[i];
      SCOPED_TRACE(std::string(row.world) + "\n" + r.run.output);
      EXPECT_EQ(r.left, 0u) << "files left in the temporary folder";
      ASSERT_EQ(r.rgb.size(), 96u * 96u * 3u) << "no snapshot";
      if (row.picture == Picture::kRefused) {
        EXPECT_EQ(r.run.status, 1);
        EXPECT_NE(r.run.output.find("VR Palix: " + row.box + "\n"), std::string::npos) << "expected the box: " << row.box;
        EXPECT_TRUE(Near(At(r, kMiddle), empty)) << Text(At(r, kMiddle)) << ": not the page of a missing world";
        continue;
      }
      EXPECT_EQ(r.run.status, 0);
      // Kept to be looked at.
      std::string kept = row.world;
      std::replace(kept.begin(), kept.end(), '/', '_');
      fs::copy_file(m_dir + "/" + fs::path(row.world).filename().string() + ".png",
                    std::string(PALIX_SCREENSHOT_DIR) + "/archive_" + kept + ".png", fs::copy_options::overwrite_existing);
      EXPECT_EQ(r.run.output.find("VR Palix:"), std::string::npos) << "a box for a world shown";
      EXPECT_EQ(r.run.output.find("read error"), std::string::npos);
      const unsigned xs[3] = {row.picture == Picture::kPair ? 28u : 36u, kMiddle, row.picture == Picture::kPair ? 68u : 60u};
      const Rgb want[3] = {row.picture == Picture::kPair ? kRed : row.colour,
                           row.picture == Picture::kPair ? kBlack : row.colour,
                           row.picture == Picture::kPair ? kGreen : row.colour};
      for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(Near(At(r, xs[k]), want[k])) << "at x " << xs[k] << ": " << Text(At(r, xs[k])) << ", not "
                                                 << Text(want[k]);
    }
  }

  std::string m_dir;
};

TEST_F(ArchiveWorldTest, BrokenGzipWorldsAreRefusedSayingWhy) {
  Make();
  Check({
      {"gz_header_short.wrl.gz", Refused("its gzip header is cut short")},
      {"gz_reserved.wrl.gz", Refused("its gzip header sets flags that gzip reserves")},
      {"gz_method7.wrl.gz", Refused("its data is compressed with method 7, which gzip does not define (only 8, deflate)")},
      {"gz_farback.wrl.gz", Refused("its compressed data is corrupt (a copy reaches back before the start of the data)")},
      {"gz_type3.wrl.gz", Refused("its compressed data is corrupt (a block of the reserved type 3)")},
      {"gz_stored_check.wrl.gz", Refused("its compressed data is corrupt (a stored block's length does not match its check)")},
      {"gz_stored_long.wrl.gz", Refused("its compressed data ends before its last block (the file is cut short)")},
      {"gz_bad_tree.wrl.gz", Refused("its compressed data is corrupt (a block's code table is invalid)")},
      {"gz_no_final.wrl.gz", Refused("its compressed data ends before its last block (the file is cut short)")},
      {"gz_cut.wrl.gz", Refused("its compressed data ends before its last block (the file is cut short)")},
      {"gz_second_bad.wrl.gz", Refused("the header of a later gzip member sets flags that gzip reserves")},
  });
}

TEST_F(ArchiveWorldTest, BrokenAndUnreadableZipWorldsAreRefusedSayingWhy) {
  Make();
  Check({
      {"zip_crypto.zip", Refused("its member \"w.wrl\" is encrypted, which this viewer cannot read")},
      {"zip_encrypted_flag.zip", Refused("its member \"w.wrl\" is encrypted, which this viewer cannot read")},
      {"zip_lying_offset.zip",
       Refused("its zip directory does not match its contents (member \"w.wrl\" is not where the directory says)")},
      {"zip_lying_size.zip", Refused("its member \"w.wrl\" ends before its last block (the file is cut short)")},
      {"zip_lying_count.zip", Refused("its zip directory holds fewer entries than its end record counts")},
      {"zip_bad_end.zip", Refused("its zip directory does not fit where its end record says")},
      {"zip_shrink_noise.zip", Refused("its member \"shrunk.wrl\" is corrupt")},
      {"zip_reduce_noise.zip", Refused("its member \"reduced.wrl\" is corrupt")},
      {"zip_implode_noise.zip", Refused("its member \"imploded.wrl\" is corrupt")},
      {"zip_method9.zip",
       Refused("its member \"w.wrl\" is compressed with method 9 (Deflate64), which this viewer does not read")},
      {"zip_bzip2.zip", Refused("its member \"w.wrl\" is compressed with method 12 (bzip2), which this viewer does not read")},
      {"zip_version.zip", Refused("its member \"w.wrl\" needs version 6.3 of the zip format; this viewer reads up to 2.0")},
      {"zip_empty.zip", Refused("it is an empty zip archive")},
      {"zip_folders.zip", Refused("it holds only folders, no file")},
      {"zip_multidisk.zip",
       Refused("it is part of a zip archive spread over several disks, which this viewer does not read")},
      // What Python's zipfile and Info-ZIP write for streamed members.
      {"zip64_member.zip", Refused("its member \"w.wrl\" uses zip64 extensions, which this viewer does not read")},
  });
}

TEST_F(ArchiveWorldTest, SoundArchivesAreShown) {
  Make();
  Check({
      ShownPair("gz_multi.wrl.gz"),  // two members, read as one stream
      Shown("gz_ftext.wrl.gz", kGreen),
      Shown("gz_padded.wrl.gz", kGreen),
      // Only the trailer does not match: shown (the status line says so).
      Shown("gz_no_trailer.wrl.gz", kBlue),
      Shown("gz_bad_crc.wrl.gz", kBlue),
      Shown("gz_bad_isize.wrl.gz", kBlue),
      Shown("zip_prefix.zip", kBlue),           // offsets counted from the archive
      Shown("zip_prefix_absolute.zip", kBlue),  // offsets counted from the file
      Shown("zip_after_encrypted.zip", kGreen),
      Shown("zip_hostile_names.zip", kGreen),
      Shown("zip_folder_last.zip", kGreen),
      ShownPair("case/world.wrl"),  // inlines a.wrl (red) and A.wrl (green)
  });
  // The members' names led nowhere.
  for (auto& e : fs::recursive_directory_iterator(m_dir))
    EXPECT_EQ(e.path().filename().string().find("evil"), std::string::npos) << e.path();
  EXPECT_FALSE(fs::exists("/tmp/palix_evil.wrl"));
}

// Archives of many entries and a bomb: the most entries a plain zip holds
// decode only the member that becomes the world; more need zip64 and are
// refused at once; 300 MB stop at the world's bound.
TEST_F(ArchiveWorldTest, ManyEntriesAndBombsEndInOrder) {
  Make(true);
  Check({
      Shown("zip_most_entries.zip", kGreen),
      {"zip64_entries.zip", Refused("it is a zip64 archive (for more than 65535 files or more than 4 GB), which this "
                                    "viewer does not read")},
      {"zip_bomb.zip", kVmTextUnpackedTooLarge},
  });
}

// Through the plug-in, what the status line and the boxes say.
class ArchiveNoteTest : public PlugInTest {
 protected:
  void SetUp() override {
    PlugInTest::SetUp();
    std::string cmd = "python3 " SHELL_TEST_DATA "/make_archive_worlds.py " + m_dir + "/w";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  void Show(const std::string& name) {
    Stream(Url("w/" + name), m_dir + "/w/" + name, "x-world/x-vrml");
    SettleWithFiles();
  }
};

TEST_F(ArchiveNoteTest, AWorldWhoseGzipTrailerAloneIsWrongIsShownAndTheStatusLineSaysSo) {
  Open(NP_EMBED, 80, 80);
  struct Row {
    const char* world;
    const char* why;
  } rows[] = {
      {"gz_no_trailer.wrl.gz", "its gzip trailer is missing or cut short, so its data could not be checked"},
      {"gz_bad_crc.wrl.gz", "its gzip trailer's CRC-32 does not match its data"},
      {"gz_bad_isize.wrl.gz", "its gzip trailer's length does not match its data"},
  };
  for (const Row& r : rows) {
    m_status.clear();
    Show(r.world);
    ASSERT_NE(View()->GetScene(), nullptr) << r.world;
    ASSERT_FALSE(m_status.empty()) << r.world;
    EXPECT_EQ(m_status.back(), std::string(kVmTextUnpackedDamaged) + r.why) << r.world;
    EXPECT_FALSE(Instance()->IsWorldMissing()) << r.world;
  }
  // The next world, sound, has nothing said of it.
  m_status.clear();
  Show("gz_padded.wrl.gz");
  ASSERT_FALSE(m_status.empty());
  EXPECT_EQ(m_status.back(), kVmTextComplete);
}

TEST_F(ArchiveNoteTest, ARefusedWorldHasItsBoxAndARefusedInlineItsStatusLine) {
  Open(NP_EMBED, 80, 80);
  Show("gz_type3.wrl.gz");
  // Its box (with the exclamation's beep before it).
  std::vector<PalixMessageRecord> log;
  for (const PalixMessageRecord& m : PalixGetMessageLog())
    if (m.kind == PalixMessageRecord::kMessageBox) log.push_back(m);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].text, Refused("its compressed data is corrupt (a block of the reserved type 3)"));
  EXPECT_EQ(log[0].caption, "VR Palix");
  EXPECT_EQ(View()->GetScene(), nullptr);
  EXPECT_TRUE(Instance()->IsWorldMissing());

  // A world that inlines a broken one and a sound one: the sound one is
  // shown, the status line names the other.
  PalixClearMessageLog();
  m_status.clear();
  Write("w/inlines.wrl", "#VRML V1.0 ascii\nSeparator { WWWInline { name \"zip_crypto.zip\" }\n"
                         "WWWInline { name \"gz_padded.wrl.gz\" } }\n");
  Show("inlines.wrl");
  EXPECT_FALSE(Instance()->IsWorldMissing());
  for (const PalixMessageRecord& m : PalixGetMessageLog())
    EXPECT_NE(m.kind, PalixMessageRecord::kMessageBox) << "a box for an inline: " << m.text;
  ASSERT_FALSE(m_status.empty());
  EXPECT_EQ(m_status.back(), std::string(kVmTextInline) + "zip_crypto.zip" + kVmTextInlineCannotUnpack +
                                 "its member \"w.wrl\" is encrypted, which this viewer cannot read");
  QvNodeChildren* top = View()->GetScene()->getChildList();
  ASSERT_EQ(top->getLength(), 2);
  EXPECT_EQ(static_cast<QvGroup*>((*top)[0])->childCount(), 0);
  EXPECT_EQ(static_cast<QvGroup*>((*top)[1])->childCount(), 1);
}

}  // namespace
