// Compressed worlds, broken and sound, as data/make_archive_worlds.py makes
// them (once per build, into ARCHIVE_WORLDS). Through the plug-in, row by
// row: each one refused says why in its box and leaves the page as a read
// error does; each one shown has its picture; none leaves a file in the
// temporary folder or anything outside it; and what the status line says of
// a world shown though its gzip trailer does not match, and of a refused
// inline. Through palix headless, once for each way it ends: a world refused
// exits 1 with its box echoed on standard error, one shown exits 0 with its
// picture.
#include "plugin_fixture.h"

#include <algorithm>
#include <filesystem>
#include <future>

#include "../host/png_read.h"
#include "../host/run_command.h"
#include "../host/temp_dir.h"
#include "shell/VmCommands.h"
#include "vrml/QvNodes.h"

namespace {

namespace fs = std::filesystem;

const std::string kWorlds = ARCHIVE_WORLDS;

struct Rgb {
  unsigned r, g, b;
};
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

Rgb FromPixel(DWORD p) { return {(p >> 16) & 255, (p >> 8) & 255, p & 255}; }
bool Near(Rgb a, Rgb b) {
  auto d = [](unsigned p, unsigned q) { return p > q ? p - q : q - p; };
  return d(a.r, b.r) <= 8 && d(a.g, b.g) <= 8 && d(a.b, b.b) <= 8;
}
std::string Text(Rgb c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

// The view is 80x80, looking at x -2..2: a world's one cube (x -1..1)
// covers view x 20..60, a pair of cubes (x -1.5..-0.5 and 0.5..1.5) view x
// 10..30 and 50..70.
constexpr int kView = 80, kMiddle = 40;

enum class Picture { kRefused, kOne, kPair };

struct Row {
  const char* world;  // in the fixtures' folder
  std::string box;    // the box's text, empty for a world shown
  Picture picture = Picture::kRefused;
  Rgb colour{};  // of the one cube
};

std::string Refused(const std::string& why) { return kVmTextCannotUnpack + why + "."; }
Row Shown(const char* world, Rgb colour) { return {world, "", Picture::kOne, colour}; }
Row ShownPair(const char* world) { return {world, "", Picture::kPair, {}}; }

// Where a picture is told by: three points across its middle and the
// colours they must have.
struct Probe {
  int x[3];
  Rgb want[3];
};
Probe ProbeOf(const Row& row) {
  if (row.picture == Picture::kPair) return {{20, kMiddle, 60}, {kRed, kBlack, kGreen}};
  return {{28, kMiddle, 52}, {row.colour, row.colour, row.colour}};
}

class ArchiveWorldTest : public FreshInstanceTest {
 protected:
  void Reopen() { FreshInstanceTest::Reopen(NP_EMBED, kView, kView); }
  void Show(const std::string& world) {
    Stream("file://" + kWorlds + "/" + world, kWorlds + "/" + world, "x-world/x-vrml");
    SettleWithFiles();
  }

  // Shows each row in an instance of its own and checks its box (or none),
  // its picture and the temporary folder.
  void Check(const std::vector<Row>& rows) {
    // The page of a world with a read error.
    Reopen();
    Write("broken.wrl", "#VRML V1.0 ascii\nSeparator { Cube { colour 1 } }\n");
    Stream(Url("broken.wrl"), m_dir + "/broken.wrl", "x-world/x-vrml");
    SettleWithFiles();
    ASSERT_TRUE(Instance()->IsWorldMissing());
    const Rgb empty = FromPixel(Pixel(kMiddle, kMiddle));

    for (const Row& row : rows) {
      SCOPED_TRACE(row.world);
      Reopen();
      Show(row.world);
      EXPECT_EQ(FilesLeft(), 0u) << "files left in the temporary folder";
      for (const std::string& s : m_status) EXPECT_EQ(s.find("read error"), std::string::npos) << s;
      const std::vector<std::string> boxes = Boxes();
      if (row.picture == Picture::kRefused) {
        EXPECT_EQ(boxes, std::vector<std::string>{row.box});
        EXPECT_EQ(View()->GetScene(), nullptr);
        EXPECT_TRUE(Instance()->IsWorldMissing());
        const Rgb middle = FromPixel(Pixel(kMiddle, kMiddle));
        EXPECT_TRUE(Near(middle, empty)) << Text(middle) << ": not the page of a missing world";
        continue;
      }
      EXPECT_TRUE(boxes.empty()) << "a box for a world shown: " << boxes[0];
      ASSERT_NE(View()->GetScene(), nullptr);
      EXPECT_FALSE(Instance()->IsWorldMissing());
      const Probe probe = ProbeOf(row);
      for (int k = 0; k < 3; ++k) {
        const Rgb at = FromPixel(Pixel(probe.x[k], kMiddle));
        EXPECT_TRUE(Near(at, probe.want[k])) << "at x " << probe.x[k] << ": " << Text(at) << ", not "
                                             << Text(probe.want[k]);
      }
    }
  }
};

TEST_F(ArchiveWorldTest, BrokenGzipWorldsAreRefusedSayingWhy) {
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
  for (const std::string& dir : {m_dir, kWorlds})
    for (auto& e : fs::recursive_directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find("evil"), std::string::npos) << e.path();
  EXPECT_FALSE(fs::exists("/tmp/palix_evil.wrl"));
}

// Archives of many entries and a bomb: the most entries a plain zip holds
// decode only the member that becomes the world; more need zip64 and are
// refused at once; 300 MB stop at the world's bound.
TEST_F(ArchiveWorldTest, ManyEntriesAndBombsEndInOrder) {
  Check({
      Shown("zip_most_entries.zip", kGreen),
      {"zip64_entries.zip", Refused("it is a zip64 archive (for more than 65535 files or more than 4 GB), which this "
                                    "viewer does not read")},
      {"zip_bomb.zip", kVmTextUnpackedTooLarge},
  });
}

// Through the plug-in, what the status line and the boxes say.
class ArchiveNoteTest : public ArchiveWorldTest {};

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
  for (const char* name : {"zip_crypto.zip", "gz_padded.wrl.gz"}) fs::copy_file(kWorlds + "/" + name, m_dir + "/" + name);
  Write("inlines.wrl", "#VRML V1.0 ascii\nSeparator { WWWInline { name \"zip_crypto.zip\" }\n"
                       "WWWInline { name \"gz_padded.wrl.gz\" } }\n");
  Stream(Url("inlines.wrl"), m_dir + "/inlines.wrl", "x-world/x-vrml");
  SettleWithFiles();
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

// palix headless over a world, from a folder of its own, with a temporary
// folder of its own: what it printed, its exit status, what it left in the
// temporary folder and its snapshot.
struct PalixRun {
  CommandRun run;
  size_t left = 0;
  std::vector<png_byte> rgb;
  unsigned w = 0, h = 0;

  Rgb At(unsigned x, unsigned y) const {
    const size_t i = (size_t(y) * w + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

PalixRun Palix(const std::string& dir, const std::string& world) {
  const std::string name = fs::path(world).filename().string();
  // Two levels down, so that a member named "../../x" would land in `dir`.
  const std::string run = dir + "/run/" + name, temp = dir + "/tmp/" + name, png = dir + "/" + name + ".png";
  fs::create_directories(run);
  fs::create_directories(temp);
  PalixRun r;
  // The page is 96x96 with the view embedded at (8, 8), 80x80.
  r.run = RunCommand("cd '" + run + "' && TMPDIR='" + temp + "' " PALIX_PROGRAM " --headless --module " PALIX_MODULE
                     " --size 96x96 --embed 80x80 --snapshot '" + png + "' '" + world + "'");
  for (auto it = fs::directory_iterator(temp); it != fs::directory_iterator(); ++it) ++r.left;
  r.rgb = ReadPngRgb(png, r.w, r.h);
  return r;
}

// One world refused and one shown, both at once: the first exits 1 with
// its box echoed and the page of a missing world in its picture, the second
// exits 0 with its picture and no box; neither leaves a file behind, and
// the shown one's hostile member names lead nowhere.
TEST(ArchivePalixTest, ARefusedArchiveExitsOneSayingWhyAndAShownOneZeroWithItsPicture) {
  const std::string dir = MakeTestTempDir("palix_archives");
  ASSERT_FALSE(dir.empty());
  const std::string broken = dir + "/broken.wrl";
  std::ofstream(broken) << "#VRML V1.0 ascii\nSeparator { Cube { colour 1 } }\n";
  const Row refused = {"gz_type3.wrl.gz", Refused("its compressed data is corrupt (a block of the reserved type 3)")};
  const Row shown = Shown("zip_hostile_names.zip", kGreen);
  auto missing = std::async(std::launch::async, [&] { return Palix(dir, broken); });
  auto no = std::async(std::launch::async, [&] { return Palix(dir, kWorlds + "/" + refused.world); });
  const PalixRun yes = Palix(dir, kWorlds + "/" + shown.world);
  const PalixRun page = missing.get(), r = no.get();

  // Page coordinates are the view's moved by (8, 8).
  constexpr unsigned kAt = 8;
  ASSERT_EQ(page.rgb.size(), 96u * 96u * 3u) << page.run.output;
  const Rgb empty = page.At(kAt + kMiddle, kAt + kMiddle);
  {
    SCOPED_TRACE(std::string(refused.world) + "\n" + r.run.output);
    EXPECT_EQ(r.run.status, 1);
    EXPECT_NE(r.run.output.find("VR Palix: " + refused.box + "\n"), std::string::npos) << "expected the box";
    EXPECT_EQ(r.left, 0u) << "files left in the temporary folder";
    ASSERT_EQ(r.rgb.size(), 96u * 96u * 3u) << "no snapshot";
    const Rgb middle = r.At(kAt + kMiddle, kAt + kMiddle);
    EXPECT_TRUE(Near(middle, empty)) << Text(middle) << ": not the page of a missing world";
  }
  {
    SCOPED_TRACE(std::string(shown.world) + "\n" + yes.run.output);
    EXPECT_EQ(yes.run.status, 0);
    EXPECT_EQ(yes.run.output.find("VR Palix:"), std::string::npos) << "a box for a world shown";
    EXPECT_EQ(yes.left, 0u) << "files left in the temporary folder";
    ASSERT_EQ(yes.rgb.size(), 96u * 96u * 3u) << "no snapshot";
    const Probe probe = ProbeOf(shown);
    for (int k = 0; k < 3; ++k) {
      const Rgb at = yes.At(kAt + probe.x[k], kAt + kMiddle);
      EXPECT_TRUE(Near(at, probe.want[k])) << "at x " << probe.x[k] << ": " << Text(at);
    }
    // Kept to be looked at.
    fs::copy_file(dir + "/" + shown.world + std::string(".png"),
                  std::string(PALIX_SCREENSHOT_DIR) + "/archive_" + shown.world + ".png",
                  fs::copy_options::overwrite_existing);
  }
  for (auto& e : fs::recursive_directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find("evil"), std::string::npos) << e.path();
  EXPECT_FALSE(fs::exists("/tmp/palix_evil.wrl"));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
