/*
 * Checks the archive extractor from the inside out: the CRC, the decoders on raw streams, the
 * sniffing of file types, then whole gzip and zip files written into a scratch folder.
 * ExtractStream gives a numeric result code, while Extract gives success or failure with a text to
 * go with it, and the zip tests run several of the same fixtures through both. SetOutputObserver
 * lets a test count decoded bytes without looking at files. One test moves the process into its
 * scratch folder and back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "media/VmCrc32.h"
#include "media/VmUnzip.h"
#include "media_test_util.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kShellZip = 0xE260;
constexpr DWORD kShellGzip = VmUnzip::kOptGzip;

// Runs the extractor over a fixture and gives its result code.
int ExtractCode(const std::string& fixture, DWORD options, const char* dir, const char* out) {
  // The size is taken from the path, since the stream itself is moved into the extractor.
  std::string path = MediaData(fixture);
  auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
  VmUnzip z;
  // file_size throws when the fixture is missing, so a lost file shows as an exception and cannot
  // be mistaken for a result code.
  return z.ExtractStream(std::move(in), fs::file_size(path), options, dir, out);
}

}  // namespace

TEST(VmCrc32, MatchesTheCheckValue) {
  // The published check value of CRC-32 for these nine digits; an empty input gives 0.
  EXPECT_EQ(VmCrc32::Of("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(VmCrc32::Of("", 0), 0u);
}

struct MethodRow {
  const char* stream;
  // The method number as zip files store it: 1 is shrink, 2 to 5 are the four levels of reduce, 6
  // is implode and 8 is deflate.
  int method;
  // The member's general purpose flags, which matter here for implode: 2 selects the 8K window and
  // 4 adds a tree for literals, so implode_lit.bin has 6.
  WORD flags;
  const char* expectedFile;  // or null: expectedBytes
  const char* expectedBytes;
  // Given apart from the bytes because some expected outputs contain zeros, where a C string would
  // end.
  size_t expectedLength;
  int result;
};

// A copy from before the start of the output is treated differently by method: reduce and implode
// read zeros there, as in "ab", four zeros, "c", while deflate refuses the stream with 1.
TEST(VmUnzipMethods, DecodeHandBuiltAndZlibStreams) {
  static const MethodRow rows[] = {
      {"stored.deflate", 8, 0, "content.wrl", nullptr, 0, 0},
      {"fixed.deflate", 8, 0, "content.wrl", nullptr, 0, 0},
      {"dynamic.deflate", 8, 0, "content4.wrl", nullptr, 0, 0},
      {"big.deflate", 8, 0, "big.bin", nullptr, 0, 0},
      {"hlit29.deflate", 8, 0, nullptr, "abcabcabcabc", 12, 0},
      {"hlit31.deflate", 8, 0, nullptr, "abcabcabcabc", 12, 0},
      {"badnlen.deflate", 8, 0, nullptr, "", 0, 1},
      {"type3.deflate", 8, 0, nullptr, "", 0, 2},
      {"farback.deflate", 8, 0, nullptr, "", 0, 1},
      {"nodist.deflate", 8, 0, nullptr, "", 0, 1},
      {"shrink.bin", 1, 0, "methods.bin", nullptr, 0, 0},
      {"shrink_clear.bin", 1, 0, "methods.bin", nullptr, 0, 0},
      {"shrink_big.shrunk", 1, 0, "shrink_big.bin", nullptr, 0, 0},
      {"reduce1.bin", 2, 0, "methods.bin", nullptr, 0, 0},
      {"reduce2.bin", 3, 0, "methods.bin", nullptr, 0, 0},
      {"reduce3.bin", 4, 0, "methods.bin", nullptr, 0, 0},
      {"reduce4.bin", 5, 0, "methods.bin", nullptr, 0, 0},
      {"reduce_back.bin", 2, 0, nullptr, "xyz\0\0\0\0\0q", 9, 0},
      {"reduce_follow.bin", 2, 0, nullptr, "abacabx", 7, 0},
      {"reduce_badset.bin", 2, 0, nullptr, "", 0, 2},
      {"implode4k.bin", 6, 0, "methods.bin", nullptr, 0, 0},
      {"implode8k.bin", 6, 2, "methods.bin", nullptr, 0, 0},
      {"implode_lit.bin", 6, 6, "methods.bin", nullptr, 0, 0},
      {"implode_back.bin", 6, 0, nullptr, "ab\0\0\0\0c", 7, 0},
      {"implode_badtree.bin", 6, 0, nullptr, "", 0, 4},
  };
  for (const MethodRow& row : rows) {
    SCOPED_TRACE(row.stream);
    std::vector<uint8_t> in = ReadBytes(MediaData(row.stream));
    // ReadBytes gives an empty vector for a missing file, and this stops that from being taken for
    // a decoder's answer.
    ASSERT_FALSE(in.empty());
    std::vector<uint8_t> expected =
        row.expectedFile ? ReadBytes(MediaData(row.expectedFile))
                         : std::vector<uint8_t>(row.expectedBytes, row.expectedBytes + row.expectedLength);
    std::vector<uint8_t> out;
    // The expected length is passed as the member's size, since the older methods have no end mark
    // in their data. Rows that fail pass 0 and still expect their code, so a decoder must not
    // report success early just because no output is wanted.
    int r = VmUnzip::Decompress(row.method, row.flags, in.data(), in.size(), expected.size(), out);
    EXPECT_EQ(r, row.result);
    // Output left by a failed decode is not compared, so callers should not count on its content.
    if (row.result == 0) {
      EXPECT_EQ(out, expected);
    }
  }
}

TEST(VmUnzipMethods, EveryMethodStopsAtTheOutputLimit) {
  struct Row {
    const char* stream;
    int method;
    WORD flags;
    // Far above the limit of 500 passed below, so it is the limit that stops the decoder and not
    // the declared size.
    uint64_t size;
  } rows[] = {
      {"big.deflate", 8, 0, 100000}, {"shrink_big.shrunk", 1, 0, 30000},
      {"reduce1.bin", 2, 0, 1000000}, {"implode4k.bin", 6, 0, 1000000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stream);
    std::vector<uint8_t> in = ReadBytes(MediaData(row.stream)), out;
    int r = VmUnzip::Decompress(row.method, row.flags, in.data(), in.size(), row.size, out, 500);
    EXPECT_NE(r, 0);
    // The output may stop short of the limit but must not pass it, even by the tail of a copy that
    // began below it.
    EXPECT_LE(out.size(), 500u);
  }
}

TEST(VmUnzipMethods, OutputLeavesInWholeWindows) {
  std::vector<size_t> pieces;
  std::string path = MediaData("big.gz");
  VmUnzip z;
  // The observer gets each piece as it leaves the decoder, and the lengths are kept in order.
  z.SetOutputObserver([&](const uint8_t*, size_t n) { pieces.push_back(n); });
  // Test mode still decodes everything, so the pieces can be counted without an output file being
  // written.
  ASSERT_EQ(z.ExtractStream(std::make_unique<std::ifstream>(path, std::ios::binary), fs::file_size(path),
                            kShellGzip | VmUnzip::kOptTestOnly, nullptr, "unused.wrl"),
            0);
  ASSERT_EQ(pieces.size(), 4u);  // 100000 bytes
  EXPECT_EQ(pieces[0], 32768u);
  EXPECT_EQ(pieces[1], 32768u);
  EXPECT_EQ(pieces[2], 32768u);
  // Three windows of 32768 make 98304, which leaves 1696 bytes for the last piece.
  EXPECT_EQ(pieces[3], 100000u - 3 * 32768u);
}

TEST(VmUnzipSniff, TellsGzipZipAndOtherFiles) {
  ScratchDir dir;
  std::ofstream(dir.Path("empty")).close();
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before it is sniffed.
  std::ofstream(dir.Path("text")) << "#VRML V1.0 ascii\n";
  struct Row {
    std::string path;
    int type;
  } rows[] = {
      {MediaData("plain.wrl.gz"), 1},    {MediaData("two.zip"), 2},
      {MediaData("sniff_both.gz"), 1},   {MediaData("comment.zip"), 2},
      {MediaData("boundary.zip"), 2},    {MediaData("prepended.zip"), 2},
      {dir.Path("empty"), 0},            {dir.Path("text"), 0},
      {dir.Path("missing"), 0},
  };
  // A missing file gives 0 like a file of another kind, so the result does not tell a caller which
  // of the two it was.
  for (const Row& row : rows) EXPECT_EQ(VmUnzip::SniffArchiveType(row.path.c_str()), row.type) << row.path;
}

struct GzipRow {
  const char* fixture;
  // Chooses which of Extract's last two arguments is given; the other is null.
  bool giveOutputName;  // else a target directory
  const char* writtenName;
  BOOL ok;
  const char* expectedFile;
  const char* expectedText;
  const char* said;  // what FaultText (refused) or NoteText (extracted) says, in part; "" for nothing
};

TEST(VmUnzipGzip, ExtractsEachHeaderForm) {
  static const GzipRow rows[] = {
      {"plain.wrl.gz", true, "out.wrl", TRUE, "content.wrl", nullptr, ""},
      {"name.wrl.gz", true, "out.wrl", TRUE, "content.wrl", nullptr, ""},
      {"name.wrl.gz", false, "inner.wrl", TRUE, "content.wrl", nullptr, ""},
      {"extra.wrl.gz", true, "out.wrl", TRUE, "content.wrl", nullptr, ""},
      {"comment.wrl.gz", true, "out.wrl", TRUE, "content.wrl", nullptr, ""},
      {"hcrc.wrl.gz", false, "x.wrl", TRUE, "content.wrl", nullptr, ""},
      // FTEXT changes nothing: the bytes are written as they are.
      {"text.wrl.gz", true, "out.wrl", TRUE, nullptr, "line one\nline two\r\nthree\rfour\n", ""},
      // Members one after another read as one stream.
      {"multi.wrl.gz", true, "out.wrl", TRUE, "content.wrl", nullptr, ""},
      {"multi.wrl.gz", false, "out.wrl", FALSE, nullptr, nullptr, "names no usable file"},
      {"reserved.wrl.gz", true, "out.wrl", FALSE, nullptr, nullptr, "its gzip header sets flags that gzip reserves"},
      // The data decoded whole; only the trailer does not match it.
      {"badcrc.wrl.gz", true, "out.wrl", TRUE, "content.wrl", nullptr, "trailer's CRC-32 does not match its data"},
      {"badsize.wrl.gz", true, "out.wrl", TRUE, "content.wrl", nullptr, "trailer's length does not match its data"},
      {"truncated.wrl.gz", true, "out.wrl", FALSE, nullptr, nullptr, "its compressed data ends before its last block"},
      {"longname.wrl.gz", false, "", FALSE, nullptr, nullptr, "names no usable file"},
      {"longname.wrl.gz", true, "out.wrl", TRUE, "content.wrl", nullptr, ""},
      {"dotdot.wrl.gz", false, "", FALSE, nullptr, nullptr, "names no usable file"},
  };
  for (const GzipRow& row : rows) {
    SCOPED_TRACE(row.fixture);
    ScratchDir dir;
    std::string out = dir.Path("out.wrl");
    std::string target = dir.Path();
    VmUnzip z;
    BOOL ok = z.Extract(MediaData(row.fixture).c_str(), kShellGzip,
                        row.giveOutputName ? nullptr : target.c_str(),
                        row.giveOutputName ? out.c_str() : nullptr);
    EXPECT_EQ(ok, row.ok);
    // Success can carry a note and a refusal carries a fault, so the outcome decides which text to
    // read.
    const std::string said = ok ? z.NoteText() : z.FaultText();
    if (*row.said) {
      EXPECT_NE(said.find(row.said), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
    if (row.ok) {
      std::string expected = row.expectedFile ? ReadText(MediaData(row.expectedFile)) : row.expectedText;
      // With a folder as target, finding the file under writtenName also checks the name taken
      // from the header.
      EXPECT_EQ(ReadText(dir.Path(row.writtenName)), expected);
    }
    // Nothing lands outside the scratch folder's own files.
    for (auto& e : fs::directory_iterator(dir.Path())) EXPECT_TRUE(e.is_regular_file()) << e.path();
  }
}

TEST(VmUnzipGzip, TriesTheNameWithGzAppended) {
  ScratchDir dir;
  // The file exists just as world.gz, so opening "world" has to fail before the longer name is
  // tried.
  fs::copy_file(MediaData("plain.wrl.gz"), dir.Path("world.gz"));
  std::string out = dir.Path("out.wrl");
  VmUnzip z;
  EXPECT_TRUE(z.Extract(dir.Path("world").c_str(), kShellGzip, nullptr, out.c_str()));
  EXPECT_EQ(ReadText(out), ReadText(MediaData("content.wrl")));
  VmUnzip missing;
  // Neither "nothing" nor "nothing.gz" exists, so the second attempt must fail as well.
  EXPECT_FALSE(missing.Extract(dir.Path("nothing").c_str(), kShellGzip, nullptr, out.c_str()));
}

struct ZipRow {
  const char* fixture;
  DWORD options;
  int result;
  const char* expectedFile;  // content of the output file, when checked
  const char* expectedText;
};

// Result 1 does not mean the output is missing: prepended.zip, mixed.zip and longname.zip give it
// and still write the whole content, while empty.zip gives it with nothing to write. The two
// text.zip rows differ by the conversion option alone, which turns each line feed into a carriage
// return and line feed, so 8 bytes become 10.
TEST(VmUnzipZip, ExtractsWithTheShellOptions) {
  static const ZipRow rows[] = {
      {"two.zip", kShellZip, 0, "content.wrl", nullptr},
      {"stored.zip", kShellZip, 0, "content.wrl", nullptr},
      {"descriptor.zip", kShellZip, 0, "content.wrl", nullptr},
      {"prepended.zip", kShellZip, 1, "content.wrl", nullptr},
      {"encrypted.zip", kShellZip, 11, nullptr, nullptr},
      {"method9.zip", kShellZip, 11, nullptr, nullptr},
      {"mixed.zip", kShellZip, 1, "content.wrl", nullptr},
      {"badcrc.zip", kShellZip, 2, nullptr, nullptr},
      {"multidisk.zip", kShellZip, 11, nullptr, nullptr},
      {"empty.zip", kShellZip, 1, nullptr, nullptr},
      {"text.zip", kShellZip, 0, nullptr, "one\ntwo\n"},
      {"text.zip", kShellZip | VmUnzip::kOptTextConvert, 0, nullptr, "one\r\ntwo\r\n"},
      {"comment.zip", kShellZip, 0, nullptr, "#VRML V1.0 ascii\nCube {}\n"},
      {"boundary.zip", kShellZip, 0, nullptr, "#VRML V1.0 ascii\nCube {}\n"},
      {"methods.zip", kShellZip, 0, "methods.bin", nullptr},
      {"longname.zip", kShellZip, 1, nullptr, "#VRML V1.0 ascii\nCube {}\n"},
  };
  // A row with neither a file nor a text checks the result code alone.
  for (const ZipRow& row : rows) {
    SCOPED_TRACE(row.fixture);
    ScratchDir dir;
    std::string out = dir.Path("world.wrl");
    EXPECT_EQ(ExtractCode(row.fixture, row.options, nullptr, out.c_str()), row.result);
    if (row.expectedFile) {
      EXPECT_EQ(ReadText(out), ReadText(MediaData(row.expectedFile)));
    }
    if (row.expectedText) {
      EXPECT_EQ(ReadText(out), row.expectedText);
    }
  }
}

// Success means the world is whole: bytes in front of the archive and
// members that cannot be read beside the world cost nothing of it.
TEST(VmUnzipZip, ExtractReportsSuccessForAWholeWorldAndSaysWhyOtherwise) {
  // prepended.zip, mixed.zip and longname.zip are the fixtures that give code 1 from ExtractStream
  // above; here they must count as success with no fault text.
  struct Row {
    const char* fixture;
    BOOL ok;
    const char* fault;
  } rows[] = {
      {"two.zip", TRUE, ""},
      {"prepended.zip", TRUE, ""},
      {"mixed.zip", TRUE, ""},
      {"longname.zip", TRUE, ""},
      {"badcrc.zip", FALSE, "its member \"c.wrl\" is damaged (its CRC-32 does not match its data)"},
      {"encrypted.zip", FALSE, "its member \"e.wrl\" is encrypted"},
      {"method9.zip", FALSE, "its member \"m.wrl\" is compressed with method 9 (Deflate64)"},
      {"multidisk.zip", FALSE, "spread over several disks"},
      {"empty.zip", FALSE, "it is an empty zip archive"},
  };
  for (const Row& row : rows) {
    ScratchDir dir;
    std::string out = dir.Path("world.wrl");
    VmUnzip z;
    EXPECT_EQ(z.Extract(MediaData(row.fixture).c_str(), kShellZip, nullptr, out.c_str()), row.ok) << row.fixture;
    if (*row.fault) {
      // The texts are matched as parts of the message, so the words around them may change without
      // breaking the test.
      EXPECT_NE(z.FaultText().find(row.fault), std::string::npos) << row.fixture << ": " << z.FaultText();
    } else {
      EXPECT_EQ(z.FaultText(), "") << row.fixture;
      // One side is a std::string so that the text is compared and not two pointers.
      const bool small = row.fixture == std::string("longname.zip");
      EXPECT_EQ(ReadText(out), small ? "#VRML V1.0 ascii\nCube {}\n" : ReadText(MediaData("content.wrl"))) << row.fixture;
    }
  }
}

// Every member written over the one output file leaves the last in it: only
// that one is decoded, however many come before it. Test mode still checks
// them all.
TEST(VmUnzipZip, OnlyTheMemberThatBecomesTheWorldIsDecoded) {
  ScratchDir dir;
  std::string out = dir.Path("world.wrl");
  const std::string path = MediaData("many.zip");
  // The same archive is run twice, first writing and then in test mode, with a fresh extractor and
  // count each time.
  for (DWORD options : {kShellZip, kShellZip | VmUnzip::kOptTestOnly}) {
    size_t decoded = 0;
    VmUnzip z;
    z.SetOutputObserver([&](const uint8_t*, size_t n) { decoded += n; });
    EXPECT_EQ(z.ExtractStream(std::make_unique<std::ifstream>(path, std::ios::binary), fs::file_size(path), options,
                              nullptr, out.c_str()),
              0);
    size_t world = ReadText(MediaData("content.wrl")).size();
    if (options & VmUnzip::kOptTestOnly) {
      // In test mode the members before the last must be decoded too, which adds more than 300 * 9
      // = 2700 bytes to the world's own.
      EXPECT_GT(decoded, world + 300 * 9);
    } else {
      // Equality is the point: a single byte decoded from an earlier member would make the count
      // too large.
      EXPECT_EQ(decoded, world);
      EXPECT_EQ(ReadText(out), ReadText(MediaData("content.wrl")));
    }
  }
}

TEST(VmUnzipZip, EachMethodIntoATargetDirectory) {
  ScratchDir dir;
  std::string target = dir.Path();
  // A folder and no output file, so each member is written under its own name. Here the members do
  // not replace one another, and the result of each method can be compared.
  EXPECT_EQ(ExtractCode("methods.zip", 0x60, target.c_str(), nullptr), 0);
  std::string expected = ReadText(MediaData("methods.bin"));
  for (const char* name : {"shrunk.wrl", "reduced.wrl", "imploded.wrl", "imploded8.wrl"})
    EXPECT_EQ(ReadText(dir.Path(name)), expected) << name;
}

// Three archives are extracted one after another into the same folder, and the list at the end
// covers what they wrote together.
TEST(VmUnzipZip, MemberNamesStayInsideTheFolder) {
  ScratchDir dir;
  // Extraction runs one level below the scratch folder, so a member that climbed out with ".."
  // would still land where the listing finds it, and would be removed with the rest.
  fs::create_directories(dir.Path("inner"));
  fs::path old = fs::current_path();
  // With no folder or file given, members go to the current directory. That belongs to the whole
  // process, and fixture paths must be absolute to be found from here.
  fs::current_path(dir.Path("inner"));
  int r = ExtractCode("traversal.zip", 0x60 | VmUnzip::kOptKeepPaths, nullptr, nullptr);
  int longName = ExtractCode("longname.zip", 0x60 | VmUnzip::kOptKeepPaths, nullptr, nullptr);
  int dirs = ExtractCode("dirs.zip", 0x60 | VmUnzip::kOptKeepPaths | VmUnzip::kOptReportDirs, nullptr, nullptr);
  // Put back before the first check and before the scratch folder is removed, so later tests do
  // not start in a deleted directory.
  fs::current_path(old);
  EXPECT_EQ(r, 0);
  std::vector<std::string> files;
  for (auto& e : fs::recursive_directory_iterator(dir.Path()))
    if (e.is_regular_file()) files.push_back(fs::relative(e.path(), dir.Path()).string());
  // Directory iteration has no fixed order, so the names are sorted to match the sorted list
  // below.
  std::sort(files.begin(), files.end());
  std::vector<std::string> expected = {"inner/abs/evil2.wrl", "inner/d1/d2/f.wrl", "inner/evil.wrl",
                                       "inner/qxyz.wrl", "inner/sp ace_colon", "inner/sub/evil3.wrl"};
  // The whole list is compared, so a stray file fails the test just as a missing one does.
  EXPECT_EQ(files, expected);
  // A name too long to keep is refused rather than cut to another name.
  EXPECT_EQ(longName, 2);
  EXPECT_EQ(dirs, 0);
}
