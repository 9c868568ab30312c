// Extraction of gzip files and zip archives into plain files.
//
// The viewer shell asks SniffArchiveType what a delivered file is and, for a
// gzip file or a zip archive, has Extract decompress it into a temporary
// world file. One object serves one extraction and lives on the caller's
// stack; every failure is a result code, never a message box: what went
// wrong is kept as a phrase (FaultText) for the caller to tell the user.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "media/VmCrc32.h"
#include "media/VmHuffman.h"

#include "win/types.h"

class VmUnzip {
public:
  // Options word.
  enum : DWORD {
    kOptTextConvert = 0x1,       // zip members marked as text get CR LF line ends
    kOptFreshen = 0x4,           // skip members whose output does not exist; no directories
    kOptNeverOverwrite = 0x10,   // never overwrite an existing output file
    kOptOverwriteNewer = 0x20,   // overwrite an output file as new as the member or newer
    kOptOverwriteAll = 0x40,     // overwrite an output file whatever its age
    kOptTestOnly = 0x80,         // decompress and check, write nothing
    kOptUpdate = 0x100,          // skip members whose output is as new or newer
    kOptKeepPaths = 0x200,       // keep the directory part of member names
    kOptListOnly = 0x400,        // read the directory, extract nothing
    kOptKeepVersion = 0x800,     // keep a ";digits" version suffix
    kOptCommentOnly = 0x1000,    // read the archive comment, extract nothing
    kOptAllMembers = 0x2000,     // no name patterns (set by Extract)
    kOptKeepSpaces = 0x4000,     // keep spaces in names (set by Extract)
    kOptReportDirs = 0x8000,     // a directory created for a member gives 77
    kOptNoOutputFile = 0x10000,  // no output file is opened or closed
    kOptTargetDir = 0x20000,     // a target directory was given
    kOptOutputName = 0x40000,    // an output name was given
    kOptGzip = 0x80000,          // the archive is a gzip file
  };

  // Results of the extraction workers.
  enum : int {
    kOk = 0,
    kWarning = 1,
    kErrArchive = 2,
    kErrSevere = 3,
    kErrMemory = 5,
    kErrMemory2 = 6,
    kErrNoArchive = 9,
    kErrNothing = 11,
    kErrDiskFull = 50,
    kErrEndOfArchive = 51,
    kErrCreateOutput = -1,
    kDirCreated = 77,
    kVolumeLabel = 78,
  };

  // Archive kinds from SniffArchiveType.
  enum : int { kNotArchive = 0, kGzipFile = 1, kZipArchive = 2 };

  // A decompression bomb stops here unless a test sets another limit.
  static constexpr uint64_t kDefaultOutputLimit = uint64_t(256) << 20;

  VmUnzip();
  ~VmUnzip();
  VmUnzip(const VmUnzip&) = delete;
  VmUnzip& operator=(const VmUnzip&) = delete;

  static int SniffArchiveType(const char* path);

  // 1 when the archive was extracted whole: no error, and no warning that
  // costs data (extra bytes before a zip archive, or members skipped that
  // this extractor cannot read, still count as extracted). 0 otherwise,
  // with FaultText saying why.
  BOOL Extract(const char* path, DWORD options, const char* targetDir, const char* outputName);

  // Why the last extraction failed, as a phrase that completes "This world
  // cannot be shown: " ("its gzip header is cut short"); empty when it did
  // not fail.
  const std::string& FaultText() const { return m_fault; }
  // What was wrong with an archive that was extracted all the same: a gzip
  // trailer (CRC-32 or length) that does not match the data, which decoded
  // whole; a phrase like FaultText's, or empty.
  const std::string& NoteText() const { return m_note; }

  // The worker of Extract on an archive already open (a file or memory);
  // returns the worker's result code.
  int ExtractStream(std::unique_ptr<std::istream> archive, uint64_t size, DWORD options,
                    const char* targetDir, const char* outputName);

  // Runs one decompression method (zip method number, general purpose
  // flags) over a buffer; `out` receives what the method produced.
  static int Decompress(int method, WORD flags, const uint8_t* data, size_t size,
                        uint64_t uncompressedSize, std::vector<uint8_t>& out,
                        uint64_t limit = kDefaultOutputLimit);

  void SetOutputLimit(uint64_t bytes) { m_outputLimit = bytes; }
  // Bounds the bytes written by the whole extraction, all members together
  // (each member of a zip archive replaces the last, so the per-member limit
  // bounds the disk but not the work). Past it the extraction fails.
  void SetTotalLimit(uint64_t bytes) { m_totalLimit = bytes; }
  // Bytes handed to the output writer so far, all members together, and
  // whether the total limit stopped the extraction.
  uint64_t TotalOutput() const { return m_allTotal; }
  bool TotalLimitReached() const { return m_totalOver; }
  // Sees every piece handed to the output writer, before it is written.
  void SetOutputObserver(std::function<void(const uint8_t*, size_t)> observer) {
    m_observer = std::move(observer);
  }
  // Result of the last gzip member or zip member (for tests).
  int LastMethodResult() const { return m_lastMethodResult; }

  static constexpr unsigned kWindowSize = 0x8000;
  static constexpr unsigned kInBufSize = 0x2000;

private:
  struct MemberInfo {
    bool encrypted = false, dataDescriptor = false, text = false, textMode = false;
    bool lowerCase = false, volumeLabel = false, nameCut = false;
    int host = 0;
    uint8_t fileAttr = 0;
    uint32_t crc = 0;
    uint64_t csize = 0, usize = 0, offset = 0;
    uint32_t dosDateTime = 0;
  };
  struct LocalHeader {
    uint16_t versionNeeded = 0, flags = 0, method = 0;
    uint32_t dosDateTime = 0, crc = 0, csize = 0, usize = 0;
    uint16_t nameLength = 0, extraLength = 0;
  };
  struct CentralHeader {
    uint8_t versionMade = 0, hostMade = 0, versionNeeded = 0, hostNeeded = 0;
    uint16_t flags = 0, method = 0;
    uint32_t dosDateTime = 0, crc = 0, csize = 0, usize = 0;
    uint16_t nameLength = 0, extraLength = 0, commentLength = 0, disk = 0, internalAttr = 0;
    uint32_t externalAttr = 0, localOffset = 0;
  };
  struct EndRecord {
    uint16_t thisDisk = 0, directoryDisk = 0, entriesHere = 0, totalEntries = 0;
    uint32_t directorySize = 0, directoryOffset = 0;
    uint16_t commentLength = 0;
  };

  // Archive input through the 8 KB buffer.
  static int64_t FindEndSignature(std::istream& in, uint64_t size);
  // Records the first fault of the extraction (later ones follow from it)
  // and gives the result code.
  int Fail(int code, const std::string& why);
  // Whole bytes the bit buffer holds beyond what a method used go back to
  // the input (a gzip trailer, or the next member, starts there).
  void ReturnBufferedBytes();
  bool SeekArchive(int64_t position);
  int FillBuffer();
  int ReadArchive(uint8_t* out, unsigned count);  // bytes read (short at the end)
  int SkipArchive(uint64_t count);                // 0, or 51 at the end
  int ReadByte();                                 // member data byte, -1 at its end
  int64_t ArchivePosition() const;

  // Bits of member data, least significant first.
  bool NeedBits(int n);
  // On a byte boundary: the next byte, from the bit buffer first; -1 at the end.
  int NextAlignedByte();
  uint32_t PeekBits(int n) const { return uint32_t(m_bitBuf) & ((1u << n) - 1); }
  void DumpBits(int n) {
    m_bitBuf >>= n;
    m_bitCount -= n;
  }

  // Output writer shared by every method.
  int FlushOutput(const uint8_t* data, size_t count);
  int WriteRaw(const uint8_t* data, size_t count);
  bool OutputFull() const { return m_outputOver; }

  // gzip (RFC 1952) and zip archives.
  int RunGzip();
  int ReadGzipHeader(bool first, bool& storedPresent, bool& storedTooLong, std::string& stored);
  int RunGzipMembers();
  int RunZip();
  int FindEndRecord();
  int WalkDirectory();
  // Steps 3a to 3f of the walk for one recorded member: its local header,
  // output name, age test and extraction.
  int ProcessMember(const MemberInfo& m, const std::string& name, bool first, int& processed);
  // Why a member cannot be read by this extractor, or empty when it can.
  static std::string UnsupportedReason(const CentralHeader& c, const std::vector<uint8_t>& extra,
                                       const std::string& name);
  static std::string DisplayName(const std::string& name);
  static const char* GenericFault(int code);
  int ReadCentralHeader(CentralHeader& h);
  int ReadName(uint16_t length, bool lowerCase, bool& cut);
  int ExtractMember(const MemberInfo& m, const LocalHeader& lh, const std::string& name);
  bool IsZip64(int64_t endPos);
  int MapName(const std::string& given, const std::string& member, bool keepDirs,
              bool volumeLabel, bool nameCut);
  bool SkipByAge(const MemberInfo& m);
  bool OpenOutput();
  void CloseOutput();

  // Methods.
  int Inflate();
  int InflateStored();
  int InflateFixed();
  int InflateDynamic();
  int InflateCodes(const VmHuffTable& lit, const VmHuffTable& dist);
  int InflateFault(int result, const char* why);
  // The fault of a member's method, as a phrase completing "its ... ".
  std::string MethodFault(int method, int raw) const;
  int Unshrink();
  int Unreduce(int factor, uint64_t usize);
  int Explode(WORD flags, uint64_t csize, uint64_t usize);
  int RunMethod(int method, WORD flags, uint64_t csize, uint64_t usize);

  DWORD m_options = 0;
  uint64_t m_archiveSize = 0;
  std::unique_ptr<std::istream> m_archive;
  std::unique_ptr<std::ostream> m_output;
  std::string m_outputPath;  // mapped path of the member's output file
  std::string m_targetDir, m_outputName;
  std::string m_name;        // member name as read

  std::vector<uint8_t> m_window;  // 32 KB sliding window and output buffer
  std::vector<uint8_t> m_inBuf;   // 8 KB input buffer and 4 spare bytes
  uint8_t* m_inPtr = nullptr;
  int m_inCount = 0;
  int64_t m_bufStart = 0;  // file offset of the buffer's first byte
  int m_bufLen = 0;        // valid bytes in the buffer
  int64_t m_extraBytes = 0;
  int64_t m_csize = 0;     // member data bytes not yet taken
  uint64_t m_bitBuf = 0;
  int m_bitCount = 0;

  // Output writer.
  VmCrc32 m_crcTable;
  uint32_t m_crc = 0;
  bool m_textMode = false, m_lastCR = false, m_writeError = false, m_outputOver = false;
  uint64_t m_outTotal = 0, m_outputLimit = kDefaultOutputLimit;
  uint64_t m_allTotal = 0, m_totalLimit = UINT64_MAX;
  bool m_totalOver = false;
  std::vector<uint8_t> m_textBuf;
  std::function<void(const uint8_t*, size_t)> m_observer;

  // Inflate state: output position in the window and bytes already flushed.
  unsigned m_wp = 0;
  uint64_t m_flushed = 0;
  VmHuffTable m_fixedLit, m_fixedDist;
  bool m_fixedBuilt = false;

  EndRecord m_end;
  std::vector<uint8_t> m_extraField;
  std::string m_fault, m_note;
  const char* m_inflateFault = nullptr;  // why Inflate stopped, when it failed
  int m_lastMethodResult = 0;
  uint64_t m_usedCompressed = 0;
};
