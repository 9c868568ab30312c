// Zip archives: end record, directory walk, output names, member extraction.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <istream>

#include "media/VmUnzip.h"

namespace {

// Reads a zip archive from its tail forward: the end record locates the directory, the directory
// walk records members, and each recorded member is then reached through its local header, mapped
// to an output path, tested by age and decoded. RunZip must leave the input at the first directory
// entry before WalkDirectory starts, and ProcessMember must leave it at the member's data before
// ExtractMember runs. The steps share the archive position, m_extraBytes (the shift added to
// stored offsets) and m_name, which every name read overwrites. Result codes are merged with
// std::max so the highest survives, while Fail keeps the first phrase.
const uint8_t kCentralSig[4] = {0x50, 0x4B, 0x01, 0x02};
const uint8_t kLocalSig[4] = {0x50, 0x4B, 0x03, 0x04};
const uint8_t kEndSig[4] = {0x50, 0x4B, 0x05, 0x06};
const uint8_t kZip64LocatorSig[4] = {0x50, 0x4B, 0x06, 0x07};
// The full records are 46, 30 and 22 bytes. The 4-byte signature is read and compared first, so
// field offsets in the code below count from the byte after it.
constexpr int kCentralSize = 42, kLocalSize = 26, kEndSize = 18;  // after the signature
// Entries are recorded in blocks before their members are extracted, which bounds the memory held:
// 130 entries make blocks of 64, 64 and 2.
constexpr int kBlockEntries = 64;
constexpr size_t kNameMax = 259;      // bytes of a member name kept, and of an output path
constexpr size_t kDirPathMax = 258;   // characters of a directory's path
constexpr uint8_t kQuoteByte = 0x16;  // takes the next character literally

// Host systems of the "version made by" field.
enum { kHostFat = 0, kHostVms = 2, kHostVmCms = 4, kHostAtari = 5, kHostHpfs = 6, kHostCpm = 9,
       kHostNtfs = 11 };

// General purpose flags.
constexpr uint16_t kFlagEncrypted = 0x1, kFlagDescriptor = 0x8;

// What this extractor does not read, to say so by name.
constexpr uint8_t kVersionZip64 = 45;  // version 4.5 needed: zip64 extensions
constexpr uint16_t kExtraZip64 = 0x0001;
// Told to the user as encryption, even when the member's encrypted flag is clear.
constexpr uint16_t kMethodAes = 99;
struct MethodName {
  uint16_t method;
  const char* name;
};
// Used only to word a message; a method missing here is reported by its number alone.
constexpr MethodName kMethodNames[] = {
    {7, "tokenizing"}, {9, "Deflate64"}, {10, "PKWARE DCL implode"}, {12, "bzip2"}, {14, "LZMA"},
    {18, "IBM TERSE"}, {19, "IBM LZ77"}, {93, "Zstandard"}, {94, "MP3"}, {95, "xz"},
    {96, "JPEG"}, {97, "WavPack"}, {98, "PPMd"},
};

// Zip numbers are stored low byte first: the bytes 0x34 0x12 give 0x1234.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The top byte is made unsigned before its shift, because a value of 0x80 or more shifted by 24
// would not fit a signed int.
uint32_t Get32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// MS-DOS date and time (date in the high word) as seconds since 1970 UTC.
int64_t DosToUnix(uint32_t dosDateTime) {
  static const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // Seven bits count from 1980, so the year lies between 1980 and 2107.
  int year = static_cast<int>((dosDateTime >> 25) & 0x7F) + 1980;
  int month = static_cast<int>((dosDateTime >> 21) & 0x0F);
  int day = static_cast<int>((dosDateTime >> 16) & 0x1F);
  int hour = static_cast<int>((dosDateTime >> 11) & 0x1F);
  int minute = static_cast<int>((dosDateTime >> 5) & 0x3F);
  int twoSeconds = static_cast<int>(dosDateTime & 0x1F);
  // The four-bit month can hold 0 or 13 to 15, which would index outside kDaysBefore.
  month = std::clamp(month, 1, 12);
  // (year - 1969) / 4 counts the leap days of the years already past. For January 1980 that is 11
  // / 4 = 2 (1972 and 1976), giving 3650 + 2 = 3652 days.
  int64_t days = int64_t(year - 1970) * 365 + (year - 1969) / 4 + kDaysBefore[month - 1];
  // The year's own leap day counts only from March on.
  if (month > 2 && year % 4 == 0 && year != 2100) days++;
  // A day field of 0 is taken as the first of the month.
  days += std::max(day, 1) - 1;
  return ((days * 24 + hour) * 60 + minute) * 60 + twoSeconds * 2;
}

// Decides which bytes of a member name reach the output path. Control characters other than tab
// are dropped; bytes from 0x80 up, except 0xFF, pass before the ctype tests, whose answer for them
// would depend on the locale.
bool KeptChar(uint8_t c) {
  if (c & 0x80) return c != 0xFF;
  return std::isalnum(c) || std::ispunct(c) || c == ' ' || c == '\t';
}

}  // namespace

// Checks the end record, settles where the directory starts and how far stored offsets are
// shifted, then starts the walk. A fault noted on the way does not end the run if the directory is
// still found, but it makes Extract return FALSE even when the members come out.
int VmUnzip::RunZip() {
  if (!m_archive || !*m_archive) return Fail(kErrNoArchive, "the file cannot be read");
  int64_t endPos = FindEndSignature(*m_archive, m_archiveSize);
  if (endPos < 0) return Fail(kErrArchive, "its zip end record cannot be found");
  SeekArchive(endPos + 4);
  uint8_t e[kEndSize];
  if (ReadArchive(e, kEndSize) != kEndSize) return Fail(kErrEndOfArchive, "its zip end record is cut short");
  m_end.thisDisk = Get16(e);
  m_end.directoryDisk = Get16(e + 2);
  m_end.entriesHere = Get16(e + 4);
  m_end.totalEntries = Get16(e + 6);
  m_end.directorySize = Get32(e + 8);
  m_end.directoryOffset = Get32(e + 12);
  m_end.commentLength = Get16(e + 16);
  // Returns before the directory is looked at, so this mode succeeds even where the directory is
  // damaged.
  if (m_options & kOptCommentOnly) {
    SkipArchive(m_end.commentLength);
    return kOk;
  }
  if (m_end.thisDisk != 0)
    return Fail(kErrNothing, "it is part of a zip archive spread over several disks, which this viewer does not read");
  if (IsZip64(endPos))
    return Fail(kErrNothing, "it is a zip64 archive (for more than 65535 files or more than 4 GB), which this "
                             "viewer does not read");

  int result = kOk;
  int64_t dirOffset = m_end.directoryOffset;
  // The directory should end where the end record starts, and any gap is the shift. With the end
  // record at 1500 and a directory of 200 bytes at 1000, the shift is 1500 - 1200 = 300.
  m_extraBytes = endPos - (dirOffset + int64_t(m_end.directorySize));
  if (m_extraBytes < 0) {
    // The negative shift is kept and still tried below; the plain offset is the second choice.
    result = Fail(kErrArchive, "its zip directory does not fit where its end record says");
  } else if (m_extraBytes > 0) {
    // With offset 0 the gap is taken as the directory's own place, not as bytes in front: an end
    // record at 1200 and a size of 200 put the directory at 1000 with no shift.
    if (dirOffset == 0 && m_end.directorySize != 0) {
      dirOffset = m_extraBytes;
      m_extraBytes = 0;
      result = Fail(kErrArchive, "its zip end record gives no place for its directory");
    } else {
      // Bytes in front of the archive (a self-extracting program, say):
      // every offset is counted from the archive's own start.
      result = kWarning;
    }
  }
  // The cast gives std::max two arguments of one type. Even as a warning this makes Extract return
  // FALSE, since a phrase is recorded.
  if (dirOffset == 0 && m_end.directorySize == 0) return Fail(std::max(result, int(kWarning)), "it is an empty zip archive");

  uint8_t sig[4];
  // The shifted place is tried first, then the stored offset alone. SeekArchive refuses a negative
  // position, which also leads to the second try.
  if (!SeekArchive(dirOffset + m_extraBytes) || ReadArchive(sig, 4) != 4 ||
      std::memcmp(sig, kCentralSig, 4) != 0) {
    // The shift is dropped for good here, so member offsets will be taken as stored too.
    m_extraBytes = 0;
    if (!SeekArchive(dirOffset) || ReadArchive(sig, 4) != 4 || std::memcmp(sig, kCentralSig, 4) != 0)
      return Fail(kErrSevere, "its zip directory is not where its end record says");
    result = std::max(result, Fail(kErrArchive, "its zip directory is not where its end record says"));
  }
  // Steps back over the signature just read: WalkDirectory reads it again and measures the
  // directory's end from this position.
  SeekArchive(ArchivePosition() - 4);
  if (!(m_options & kOptListOnly)) result = std::max(result, WalkDirectory());
  return result;
}

// Format note: a zip64 archive ends with its classic end record preceded by
// a 20-byte locator of the zip64 end record; the classic record's counts and
// offsets are then only what fits in them (0xFFFF, 0xFFFFFFFF), or the true
// values where they fit, with the zip64 records between the directory and
// the locator.
bool VmUnzip::IsZip64(int64_t endPos) {
  constexpr int kLocatorSize = 20;
  if (endPos < kLocatorSize) return false;
  uint8_t sig[4];
  // This moves the input away from the end record, so a caller must seek before it reads on.
  SeekArchive(endPos - kLocatorSize);
  if (ReadArchive(sig, 4) != 4 || std::memcmp(sig, kZip64LocatorSig, 4) != 0) return false;
  const bool saturated = m_end.totalEntries == 0xFFFF || m_end.entriesHere == 0xFFFF ||
                         m_end.directorySize == 0xFFFFFFFFu || m_end.directoryOffset == 0xFFFFFFFFu;
  // Bytes that merely look like the locator lie inside the directory.
  return saturated || int64_t(m_end.directoryOffset) + int64_t(m_end.directorySize) <= endPos - kLocatorSize;
}

// Reads a name into m_name and leaves the input just after the whole name, even when only part is
// kept. A name of 300 bytes keeps 259, skips 41, sets `cut` and gives kWarning; an empty name is
// accepted.
int VmUnzip::ReadName(uint16_t length, bool lowerCase, bool& cut) {
  cut = false;
  size_t keep = std::min<size_t>(length, kNameMax);
  m_name.assign(keep, '\0');
  if (ReadArchive(reinterpret_cast<uint8_t*>(m_name.data()), static_cast<unsigned>(keep)) !=
      static_cast<int>(keep))
    return kErrEndOfArchive;
  int result = kOk;
  if (length > keep) {
    cut = true;
    result = kWarning;
    if (int r = SkipArchive(length - keep)) return r;
  }
  // The cast matters: std::tolower is undefined for the negative values a plain char can have.
  if (lowerCase)
    for (char& c : m_name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// Makes a name fit for a message: bytes outside printable ASCII become '?', and a name over 60
// bytes is shown as its first 60 and "...". The result must not be used as a path.
std::string VmUnzip::DisplayName(const std::string& name) {
  constexpr size_t kShown = 60;
  std::string shown;
  for (size_t i = 0; i < name.size() && i < kShown; i++) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    shown.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
  if (name.size() > kShown) shown += "...";
  return "\"" + shown + "\"";
}

// Expects a member the caller has already found unreadable. Tests run from the most telling reason
// to the least, so an encrypted zip64 member is reported as encrypted, and the needed version is
// the answer when nothing else applies.
std::string VmUnzip::UnsupportedReason(const CentralHeader& c, const std::vector<uint8_t>& extra,
                                       const std::string& name) {
  const std::string member = "its member " + DisplayName(name);
  if ((c.flags & kFlagEncrypted) || c.method == kMethodAes) return member + " is encrypted, which this viewer cannot read";
  // Format note: zip64 members need version 4.5 and carry their sizes and
  // offset in an extra field of ID 1, with 0xFFFFFFFF in the header.
  bool zip64 = c.versionNeeded == kVersionZip64 || c.csize == 0xFFFFFFFFu || c.usize == 0xFFFFFFFFu ||
               c.localOffset == 0xFFFFFFFFu;
  // An extra field is a row of blocks, each a 2-byte ID, a 2-byte length and its data. A block of
  // length 9 moves `at` by 13; the bound keeps both header reads inside the vector, and a step of
  // at least 4 ends the loop.
  for (size_t at = 0; !zip64 && at + 4 <= extra.size(); at += 4 + Get16(&extra[at + 2]))
    zip64 = Get16(&extra[at]) == kExtraZip64;
  if (zip64) return member + " uses zip64 extensions, which this viewer does not read";
  if (c.method == 7 || c.method > 8) {
    std::string method = "method " + std::to_string(c.method);
    for (const auto& known : kMethodNames)
      if (known.method == c.method) method += std::string(" (") + known.name + ")";
    return member + " is compressed with " + method + ", which this viewer does not read";
  }
  // Versions are stored as ten times their number: 63 reads as 6.3.
  return member + " needs version " + std::to_string(c.versionNeeded / 10) + "." +
         std::to_string(c.versionNeeded % 10) + " of the zip format; this viewer reads up to 2.0";
}

// Expects the input at the first entry's signature. Each round records a block of entries,
// extracts them and returns to the directory; when only the last member counts, the rounds just
// remember it and it is extracted after the walk. A damaged directory entry ends the walk, a
// failing member does not.
int VmUnzip::WalkDirectory() {
  int result = kOk;
  // `processed` counts members that got as far as decoding, `unsupported` those passed over.
  // `memberIndex` runs across blocks, so only the very first recorded member may correct
  // m_extraBytes.
  int processed = 0, unsupported = 0, memberIndex = 0;
  std::string lastUnsupported;
  unsigned remaining = m_end.totalEntries;
  std::vector<MemberInfo> block;
  std::vector<std::string> names;
  // When every member is written over the one output file, what is left in
  // it is the last member extracted: that member alone is decoded, so an
  // archive of many members costs the one that counts. (Test mode still
  // checks every member.) Folders and volume labels write nothing there.
  const bool onlyLast = (m_options & kOptOutputName) && (m_options & kOptOverwriteAll) &&
                        !(m_options & (kOptNeverOverwrite | kOptTestOnly | kOptNoOutputFile));
  MemberInfo last;
  std::string lastName;
  bool haveLast = false;
  // A file position, used after the walk to tell whether further entries lie inside the declared
  // directory size.
  const int64_t directoryEnd = ArchivePosition() + int64_t(m_end.directorySize);

  while (remaining > 0) {
    block.clear();
    names.clear();
    int inBlock = static_cast<int>(std::min<unsigned>(remaining, kBlockEntries));
    for (int i = 0; i < inBlock; i++, remaining--) {
      uint8_t sig[4], h[kCentralSize];
      if (ReadArchive(sig, 4) != 4) return std::max(result, Fail(kErrEndOfArchive, "its zip directory is cut short"));
      if (std::memcmp(sig, kCentralSig, 4) != 0)
        return std::max(result, Fail(kErrSevere, "its zip directory holds fewer entries than its end record counts"));
      if (ReadArchive(h, kCentralSize) != kCentralSize)
        return std::max(result, Fail(kErrEndOfArchive, "its zip directory is cut short"));
      CentralHeader c;
      c.versionMade = h[0];
      c.hostMade = h[1];
      c.versionNeeded = h[2];
      c.hostNeeded = h[3];
      c.flags = Get16(h + 4);
      c.method = Get16(h + 6);
      c.dosDateTime = Get32(h + 8);
      c.crc = Get32(h + 12);
      c.csize = Get32(h + 16);
      c.usize = Get32(h + 20);
      c.nameLength = Get16(h + 24);
      c.extraLength = Get16(h + 26);
      c.commentLength = Get16(h + 28);
      c.disk = Get16(h + 30);
      c.internalAttr = Get16(h + 32);
      c.externalAttr = Get32(h + 34);
      c.localOffset = Get32(h + 38);

      MemberInfo m;
      m.host = c.hostMade;
      // Kept in the record because ProcessMember reads the name again from the local header and
      // must treat it alike.
      m.lowerCase = (m_options & kOptKeepPaths) && (m.host == kHostVmCms || m.host == kHostCpm);
      bool cut;
      int r = ReadName(c.nameLength, m.lowerCase, cut);
      if (r > kWarning) return std::max(result, Fail(r, "its zip directory is cut short"));
      result = std::max(result, r);
      m.nameCut = cut;
      // Bit 0x08 is the DOS volume label attribute, so it is trusted only from hosts that use DOS
      // attributes.
      m.volumeLabel = (c.externalAttr & 0x08) &&
                      (m.host == kHostFat || m.host == kHostAtari || m.host == kHostHpfs ||
                       m.host == kHostNtfs);
      // A label is stored like an 8.3 file name, with a dot that is not part of it: "MY_DISK1.VOL"
      // becomes "MY_DISK1VOL".
      if (m.volumeLabel && m_name.size() > 8 && m_name[8] == '.') m_name.erase(8, 1);
      m_extraField.assign(c.extraLength, 0);
      // The comment must be skipped even though it is not used, or the next signature would be
      // read from inside it.
      if (ReadArchive(m_extraField.data(), c.extraLength) != c.extraLength ||
          (r = SkipArchive(c.commentLength)) > kWarning)
        return std::max(result, Fail(kErrEndOfArchive, "its zip directory is cut short"));

      // Versions are ten times their number, so 20 stands for 2.0; entries that need a VMS host
      // are let through up to 42.
      bool tooNew = c.versionNeeded > (c.hostNeeded == kHostVms ? 42 : 20);
      bool badMethod = c.method == 7 || c.method > 8;
      if (tooNew || badMethod || (c.flags & kFlagEncrypted)) {
        // The entry has been read to its end and the loop header still counts it off, so the walk
        // goes on with the next one.
        unsupported++;
        lastUnsupported = UnsupportedReason(c, m_extraField, m_name);
        continue;
      }
      m.encrypted = false;
      m.dataDescriptor = (c.flags & kFlagDescriptor) != 0;
      m.text = (c.internalAttr & 1) != 0;
      m.textMode = m.text && (m_options & kOptTextConvert);
      m.fileAttr = static_cast<uint8_t>((c.externalAttr & 0xFF) | 0x20);
      m.crc = c.crc;
      m.csize = c.csize;
      m.usize = c.usize;
      // Stored without m_extraBytes, because the first member may still change that shift.
      m.offset = c.localOffset;
      m.dosDateTime = c.dosDateTime;
      if (onlyLast) {
        const bool folder = !m_name.empty() && (m_name.back() == '/' || m_name.back() == '\\');
        if (!folder && !m.volumeLabel) {
          last = m;
          lastName = m_name;
          haveLast = true;
        }
        // Nothing enters the block in this mode, so the extraction loop below has no work.
        continue;
      }
      block.push_back(m);
      names.push_back(m_name);
    }
    // Extraction moves the same input, so the place in the directory is saved here and restored
    // after the block.
    int64_t directoryPos = ArchivePosition();
    for (size_t i = 0; i < block.size(); i++, memberIndex++)
      result = std::max(result, ProcessMember(block[i], names[i], memberIndex == 0, processed));
    SeekArchive(directoryPos);
  }

  // Format note: the directory ends where the end record (or, in a zip64
  // archive, its own end record) begins.
  uint8_t sig[4];
  if (ReadArchive(sig, 4) != 4) return std::max(result, Fail(kErrEndOfArchive, "its zip directory is cut short"));
  if (std::memcmp(sig, kEndSig, 4) != 0 && result == kOk) {
    result = kWarning;
    // More entries than the end record counts: which member is the world
    // cannot be told.
    if (onlyLast && ArchivePosition() - 4 < directoryEnd)
      result = Fail(kWarning, "its zip directory holds more entries than its end record counts");
  }
  // Passed as the first member because no other has been processed, which lets it correct
  // m_extraBytes.
  if (haveLast) result = std::max(result, ProcessMember(last, lastName, true, processed));
  // Nothing reached decoding and no worse error explains it; a member that could not be read is
  // the more useful reason, so it comes before the others.
  if (processed == 0 && result <= kWarning) {
    std::string why = !lastUnsupported.empty() ? lastUnsupported
                      : m_end.totalEntries   ? std::string("it holds only folders, no file")
                                             : std::string("it is an empty zip archive");
    return Fail(kErrNothing, why);
  }
  // Members passed over make the result a warning, which Extract still counts as success.
  if (unsupported && result == kOk) result = kWarning;
  return result;
}

// Finds the local header of one recorded member, settles its sizes and output path, and decodes
// it. Later members depend on the m_extraBytes the first one leaves behind.
int VmUnzip::ProcessMember(const MemberInfo& m, const std::string& name, bool first, int& processed) {
  const std::string misplaced = "its zip directory does not match its contents (member " + DisplayName(name) +
                                " is not where the directory says)";
  int result = kOk;
  int64_t position = int64_t(m.offset) + m_extraBytes;
  bool dropped = false;
  // The shift can be negative and larger than the offset. Only the first member may then drop it;
  // for a later one the place is simply wrong.
  if (position < 0) {
    result = kErrArchive;
    if (!first || m_extraBytes == 0) return Fail(kErrSevere, misplaced);
    m_extraBytes = 0;
    position = int64_t(m.offset);
    dropped = true;
  }
  uint8_t sig[4];
  SeekArchive(position);
  if (ReadArchive(sig, 4) != 4 || std::memcmp(sig, kLocalSig, 4) != 0) {
    // The first member may show that the extra bytes are not there after
    // all: look again at the offset alone.
    bool found = false;
    // With a shift of 300 and an offset of 0, a first member not found at 300 is looked for at 0.
    // If it is there, the shift becomes 0 for the members after it. `dropped` avoids trying the
    // same place twice.
    if (first && m_extraBytes != 0 && !dropped) {
      if (SeekArchive(int64_t(m.offset)) && ReadArchive(sig, 4) == 4 && std::memcmp(sig, kLocalSig, 4) == 0) {
        found = true;
        m_extraBytes = 0;
      }
      result = kErrArchive;
    }
    if (!found) return Fail(kErrSevere, misplaced);
  }
  // The member was found at its second place: the mismatch is recorded, and decoding goes ahead.
  if (result > kWarning) Fail(result, misplaced);
  uint8_t h[kLocalSize];
  if (ReadArchive(h, kLocalSize) != kLocalSize) return std::max(result, Fail(kErrEndOfArchive, "the file is cut short"));
  LocalHeader lh;
  lh.versionNeeded = Get16(h);
  lh.flags = Get16(h + 2);
  lh.method = Get16(h + 4);
  lh.dosDateTime = Get32(h + 6);
  lh.crc = Get32(h + 10);
  lh.csize = Get32(h + 14);
  lh.usize = Get32(h + 18);
  lh.nameLength = Get16(h + 22);
  lh.extraLength = Get16(h + 24);
  MemberInfo member = m;
  // With the descriptor flag set, the sizes and CRC follow the data and the local fields may be
  // zero, so the directory's values stay. Otherwise the local header's values replace them.
  if (!(lh.flags & kFlagDescriptor)) {
    member.crc = lh.crc;
    member.csize = lh.csize;
    member.usize = lh.usize;
  }
  bool cut;
  // Overwrites m_name with the local header's name, which is the one mapped to an output path
  // below.
  int r = ReadName(lh.nameLength, m.lowerCase, cut);
  if (r > kWarning) return std::max(result, Fail(r, "the file is cut short"));
  result = std::max(result, r);
  member.nameCut = member.nameCut || cut;
  // After this skip the input stands at the member's first data byte, where ExtractMember expects
  // it.
  if ((r = SkipArchive(lh.extraLength)) > kWarning) return std::max(result, Fail(r, "the file is cut short"));

  if (!(m_options & (kOptTestOnly | kOptNoOutputFile))) {
    int mr;
    // The caller's name is the whole path here, so the member's name is not passed and its being
    // cut does not matter.
    if (m_options & kOptOutputName) {
      mr = MapName(m_outputName, std::string(), false, member.volumeLabel, false);
    } else if (m_options & kOptTargetDir) {
      size_t cutAt = m_name.find_last_of("/\\");
      std::string base = cutAt == std::string::npos ? m_name : m_name.substr(cutAt + 1);
      mr = MapName(m_targetDir, base, false, member.volumeLabel, member.nameCut);
    } else {
      mr = MapName(std::string(), m_name, (m_options & kOptKeepPaths) != 0, member.volumeLabel, member.nameCut);
    }
    if (mr > kWarning) {
      // These three codes mean there is nothing to extract (a folder, a directory that freshening
      // may not create, a volume label). The member is left uncounted and adds no error; any other
      // code is a failure to name the file.
      if (mr != kErrArchive && mr != kDirCreated && mr != kVolumeLabel)
        result = std::max(result, Fail(kErrArchive, "its unpacked copy cannot be named"));
      return result;
    }
    result = std::max(result, mr);
    if (SkipByAge(member)) return result;
  }
  processed++;
  // The name given in the directory; the local header's may differ.
  return std::max(result, ExtractMember(member, lh, name));
}

// Joins the caller's path and the member's cleaned components, creates missing directories on the
// way and sets m_outputPath only when it returns kOk. Code 4 refuses a name that is cut or too
// long.
int VmUnzip::MapName(const std::string& given, const std::string& member, bool keepDirs,
                     bool volumeLabel, bool nameCut) {
  namespace fs = std::filesystem;
  // A member name that had to be cut names some other file: refused.
  if (nameCut) return 4;
  if (volumeLabel) return kVolumeLabel;

  std::string root;
  std::vector<std::string> parts;
  bool isDirectory = false;

  // The caller's own name: its root stays, its components are taken as
  // they are.
  std::string g = given;
  std::replace(g.begin(), g.end(), '\\', '/');
  size_t at = 0;
  if (!g.empty() && g[0] == '/') {
    root.assign(1, '/');
    at = 1;
  } else if (g.size() >= 2 && std::isalpha(static_cast<unsigned char>(g[0])) && g[1] == ':') {
    // A drive letter belongs to the root, with its slash if there is one: "C:/a" has the root
    // "C:/", while "C:a" keeps "C:" and stays relative to that drive.
    root = g.substr(0, 2);
    at = 2;
    if (g.size() > 2 && g[2] == '/') {
      root += '/';
      at = 3;
    }
  }
  while (at <= g.size()) {
    size_t slash = g.find('/', at);
    if (slash == std::string::npos) slash = g.size();
    // Empty components are dropped, so "a//b" gives "a" and "b".
    if (slash > at) parts.push_back(g.substr(at, slash - at));
    at = slash + 1;
  }
  if (member.empty() && !g.empty() && g.back() == '/') isDirectory = true;

  // The member's name: its directory part only when kept, each component
  // cleaned, and "." and ".." dropped so that it never leads elsewhere.
  if (!member.empty()) {
    std::string m = member;
    std::replace(m.begin(), m.end(), '\\', '/');
    isDirectory = m.back() == '/';
    if (!keepDirs) {
      // For a folder the search starts before its closing slash, so "a/b/" gives "b/" and not an
      // empty name. For "/" alone the start wraps to npos and finds index 0, which the size test
      // on the next line rules out.
      size_t slash = m.find_last_of('/', isDirectory ? m.size() - 2 : std::string::npos);
      if (slash != std::string::npos && !(isDirectory && m.size() < 2)) m = m.substr(slash + 1);
    }
    // A version suffix: ';' followed only by digits up to the end.
    size_t semi = m.rfind(';');
    // "A.WRL;12" becomes "A.WRL". The size test is needed because std::all_of holds for an empty
    // range, and "A;" would lose its semicolon.
    if (!(m_options & kOptKeepVersion) && semi != std::string::npos && semi + 1 < m.size() &&
        std::all_of(m.begin() + semi + 1, m.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      m.erase(semi);
    std::string comp;
    auto endComponent = [&] {
      // The test sees the component after cleaning, so ".." with a dropped control character
      // between its dots is caught too.
      if (!comp.empty() && comp != "." && comp != "..") parts.push_back(comp);
      comp.clear();
    };
    for (size_t i = 0; i < m.size(); i++) {
      uint8_t c = static_cast<uint8_t>(m[i]);
      if (c == '/') {
        endComponent();
        continue;
      }
      if (c == kQuoteByte) {
        // The quoted character is taken as it is, but never a separator or
        // a zero byte: those would change where the file goes.
        if (i + 1 < m.size()) {
          // Advancing `i` consumes the quoted character, so the loop does not handle it a second
          // time. A quote byte at the very end adds nothing.
          uint8_t q = static_cast<uint8_t>(m[++i]);
          if (q != '/' && q != '\\' && q != 0) comp.push_back(static_cast<char>(q));
        }
        continue;
      }
      // A colon becomes '_' because on Windows it would mark a drive or a stream.
      if (c == ' ') comp.push_back((m_options & kOptKeepSpaces) ? ' ' : '_');
      else if (c == ':') comp.push_back('_');
      else if (KeptChar(c)) comp.push_back(static_cast<char>(c));
    }
    endComponent();
  }

  if (isDirectory) {
    // Nothing is extracted for a directory entry; it is created when allowed.
    std::string path = root;
    for (size_t i = 0; i < parts.size(); i++) path += (i ? "/" : "") + parts[i];
    if (path.empty()) return kErrSevere;
    std::error_code ec;
    bool created = false;
    if (!fs::exists(path, ec) && !(m_options & kOptFreshen)) created = fs::create_directories(path, ec);
    // kErrArchive here only tells ProcessMember that no file is to be written; it does not report
    // damage.
    return (created && (m_options & kOptReportDirs)) ? kDirCreated : kErrArchive;
  }
  if (parts.empty()) return kErrSevere;

  bool givenName = !given.empty();
  std::string path = root;
  std::error_code ec;
  // The last component is the file and is left out; i + 1 avoids the wrap that size() - 1 would
  // give for an empty list.
  for (size_t i = 0; i + 1 < parts.size(); i++) {
    path += parts[i];
    if (path.size() > kDirPathMax) return 4;
    fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) {
      // Freshening creates no directories for a member's own path, but those of a path the caller
      // gave are still made.
      if ((m_options & kOptFreshen) && !givenName) return kErrArchive;
      // create_directory also returns false when the directory already exists; only an error code
      // means failure.
      if (!fs::create_directory(path, ec) && ec) return kErrSevere;
    } else if (!fs::is_directory(st)) {
      return kErrSevere;
    }
    path += '/';
  }
  path += parts.back();
  // Too long a path is refused rather than cut to another name.
  if (path.size() > kNameMax) return 4;
  m_outputPath = path;
  return kOk;
}

// True means the member is skipped. It reads m_outputPath, so MapName must have succeeded first.
bool VmUnzip::SkipByAge(const MemberInfo& m) {
  namespace fs = std::filesystem;
  std::error_code ec;
  bool named = (m_options & (kOptOutputName | kOptTargetDir)) != 0;
  // A missing file is nothing to protect; only freshening without a caller's name or directory
  // skips it.
  if (!fs::exists(m_outputPath, ec)) return (m_options & kOptFreshen) && !named;
  auto written = fs::last_write_time(m_outputPath, ec);
  if (ec) return false;
  int64_t fileTime = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::file_clock::to_sys(written).time_since_epoch())
                         .count();
  // An odd second is rounded up, so a file written at second 13 counts as 14 and is as new as a
  // member stored with 14.
  fileTime += fileTime & 1;  // DOS times count in two-second units
  bool asNew = fileTime >= DosToUnix(m.dosDateTime);
  // An older file is replaced only under kOptOverwriteAll, and kOptNeverOverwrite wins over that.
  if (!asNew) return !((m_options & kOptOverwriteAll) && !(m_options & kOptNeverOverwrite));
  if (m_options & kOptNeverOverwrite) return true;
  if ((m_options & kOptUpdate) && !named) return true;
  return !(m_options & (kOptOverwriteNewer | kOptOverwriteAll));
}

// Decodes one member from the current input position and turns the method's own result into an
// extraction result. The per-member state is reset first; m_allTotal and m_writeError are not, so
// the total limit spans members and a write error also holds for later ones.
int VmUnzip::ExtractMember(const MemberInfo& m, const LocalHeader& lh, const std::string& name) {
  m_bitBuf = 0;
  m_bitCount = 0;
  m_crc = 0xFFFFFFFFu;
  m_outTotal = 0;
  m_outputOver = false;
  m_textMode = m.textMode;
  m_lastCR = false;
  if (!(m_options & (kOptTestOnly | kOptNoOutputFile)) && !OpenOutput())
    return Fail(kErrDiskFull, "its unpacked copy cannot be created");
  // ReadByte counts this down and reports the end at 0, which keeps the bit-reading methods from
  // running into the next member.
  m_csize = static_cast<int64_t>(m.csize);
  int raw = RunMethod(lh.method, lh.flags, m.csize, m.usize);
  m_lastMethodResult = raw;
  int r;
  // The methods do not share one set of codes: 3 from Explode or Inflate means lack of memory,
  // while Unshrink already returns this class's codes.
  switch (lh.method) {
    case 0: case 2: case 3: case 4: case 5: r = raw ? kErrArchive : kOk; break;
    case 1: r = raw; break;
    case 6:
      // Result 5 is only a warning when the method used no more compressed bytes than the member
      // has.
      r = raw == 0 ? kOk : raw == 3 ? kErrMemory2 : raw == 5 ? (m_usedCompressed <= m.csize ? kWarning : kErrArchive) : kErrArchive;
      break;
    case 8: r = raw == 0 ? kOk : raw == 3 ? kErrMemory2 : kErrArchive; break;
    default: r = kErrArchive; break;
  }
  if (m_outputOver) r = kErrArchive;
  if (m_writeError && r < kWarning) r = kWarning;
  // Closing flushes the last bytes and can itself set m_writeError, so the test for it below has
  // to come later.
  CloseOutput();
  const std::string member = "its member " + DisplayName(name);
  if (m_outputOver) return Fail(r, "unpacked, it is larger than the limit");
  if (m_writeError) return Fail(r, "its unpacked copy cannot be written (the disk may be full)");
  if (r != kOk) return Fail(r, r == kErrMemory2 ? std::string("there is not enough memory to unpack it")
                                                : member + " " + MethodFault(lh.method, raw));
  // The running CRC starts at all ones and is complemented at the end. It covers the decoded bytes
  // before any line-end conversion; on a mismatch the written file stays in place.
  if (~m_crc != m.crc) return Fail(kErrArchive, member + " is damaged (its CRC-32 does not match its data)");
  return r;
}

std::string VmUnzip::MethodFault(int method, int raw) const {
  if (method == 8 && m_inflateFault) return m_inflateFault;
  // Stored data read short, and an imploded member whose data ran out.
  if ((method == 0 && raw == kErrEndOfArchive) || (method == 6 && raw == 5)) return "is cut short";
  return "is corrupt";
}

// Runs one method for both ExtractMember and Decompress. The caller must have allocated the
// window, set m_csize and cleared the bit buffer, with the input at the first data byte.
int VmUnzip::RunMethod(int method, WORD flags, uint64_t csize, uint64_t usize) {
  m_outTotal = 0;
  m_outputOver = false;
  switch (method) {
    case 0: {
      // Stored: the data as it stands, through the window.
      uint64_t left = csize;
      while (left) {
        // The minimum is taken in 64 bits before narrowing, so a large size is not cut. 100000
        // bytes go through as three pieces of 32768 and one of 1696.
        unsigned n = static_cast<unsigned>(std::min<uint64_t>(left, kWindowSize));
        if (ReadArchive(m_window.data(), n) != static_cast<int>(n)) return kErrEndOfArchive;
        // Nonzero when an output limit is passed or writing fails; the caller tells them apart by
        // m_outputOver and m_writeError.
        if (FlushOutput(m_window.data(), n)) return kErrArchive;
        left -= n;
      }
      return kOk;
    }
    case 1: return Unshrink();
    // Methods 2 to 5 are the reducing factors 1 to 4.
    case 2: case 3: case 4: case 5: return Unreduce(method - 1, usize);
    case 6: return Explode(flags, csize, usize);
    case 8: return Inflate();
    default: return kErrArchive;
  }
}
