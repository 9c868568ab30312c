// Archive detection, the extractor's input and output, and gzip files.
#include "media/VmUnzip.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr uint8_t kGzipMagic0 = 0x1F, kGzipMagic1 = 0x8B;
constexpr int kGzipDeflate = 8;
// gzip header flags (RFC 1952).
enum : uint8_t {
  kGzText = 0x01, kGzHeaderCrc = 0x02, kGzExtra = 0x04, kGzName = 0x08, kGzComment = 0x10,
  kGzReserved = 0xE0,
};
constexpr size_t kMaxPath = 259;  // characters of a path, without its terminating zero

// Format note: the zip end record is 22 bytes plus a comment of at most
// 65535 bytes, so its signature lies within the last 65557 bytes.
constexpr uint64_t kEndRecordSize = 22;
constexpr uint64_t kEndSearchSpan = 65557;
const uint8_t kEndSignature[4] = {0x50, 0x4B, 0x05, 0x06};

}  // namespace

// Searches the tail of the archive backwards for the end-record signature;
// gives its file offset, or -1. Shared by detection and extraction.
int64_t VmUnzip::FindEndSignature(std::istream& in, uint64_t size) {
  if (size < 4) return -1;
  uint64_t span = std::min(size, kEndSearchSpan);
  std::vector<char> tail(span);
  in.clear();
  in.seekg(static_cast<std::streamoff>(size - span));
  if (!in.read(tail.data(), static_cast<std::streamsize>(span))) return -1;
  int64_t from = static_cast<int64_t>(span) - static_cast<int64_t>(kEndRecordSize);
  for (int64_t i = from; i >= 0; i--)
    if (std::memcmp(&tail[i], kEndSignature, 4) == 0) return static_cast<int64_t>(size - span) + i;
  return -1;
}

// What a result code means to the user when no step said more.
const char* VmUnzip::GenericFault(int code) {
  switch (code) {
    case kErrMemory: case kErrMemory2: return "there is not enough memory to unpack it";
    case kErrNoArchive: return "the file cannot be read";
    case kErrNothing: return "it holds nothing that can be shown";
    case kErrDiskFull: return "its unpacked copy cannot be written (the disk may be full)";
    case kErrEndOfArchive: return "the file is cut short";
    case kErrCreateOutput: return "its unpacked copy cannot be created";
    default: return "the archive is damaged";
  }
}

VmUnzip::VmUnzip() = default;
VmUnzip::~VmUnzip() = default;

int VmUnzip::SniffArchiveType(const char* path) {
  if (!path) return kNotArchive;
  std::ifstream in(path, std::ios::binary);
  if (!in) return kNotArchive;
  uint8_t magic[2];
  if (!in.read(reinterpret_cast<char*>(magic), 2)) return kNotArchive;
  if (magic[0] == kGzipMagic0 && magic[1] == kGzipMagic1) return kGzipFile;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return kNotArchive;
  return FindEndSignature(in, static_cast<uint64_t>(size)) >= 0 ? kZipArchive : kNotArchive;
}

BOOL VmUnzip::Extract(const char* path, DWORD options, const char* targetDir, const char* outputName) {
  if (!path || !*path) return FALSE;
  namespace fs = std::filesystem;
  std::string name = path;
  std::error_code ec;
  auto isFile = [&](const std::string& p) {
    fs::file_status st = fs::status(p, ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
  };
  m_fault.clear();
  m_note.clear();
  if (!isFile(name)) {
    name += (options & kOptGzip) ? ".gz" : ".zip";
    if (!isFile(name)) return Fail(FALSE, "the file cannot be found");
  }
  uint64_t size = fs::file_size(name, ec);
  if (ec) return Fail(FALSE, "the file cannot be read");
  auto in = std::make_unique<std::ifstream>(name, std::ios::binary);
  if (!*in) return Fail(FALSE, "the file cannot be read");
  const int result = ExtractStream(std::move(in), size, options, targetDir, outputName);
  if (result > kWarning && m_fault.empty()) Fail(result, GenericFault(result));
  return result <= kWarning && m_fault.empty();
}

int VmUnzip::ExtractStream(std::unique_ptr<std::istream> archive, uint64_t size, DWORD options,
                           const char* targetDir, const char* outputName) {
  m_options = options | kOptAllMembers | kOptKeepSpaces;
  m_fault.clear();
  m_note.clear();
  m_textMode = false;
  m_archive = std::move(archive);
  m_archiveSize = size;
  m_targetDir.clear();
  m_outputName.clear();
  if (targetDir) {
    m_options |= kOptTargetDir;
    m_targetDir = targetDir;
  }
  if (outputName) {
    m_options |= kOptOutputName;
    m_outputName = outputName;
  }
  try {
    m_window.assign(kWindowSize, 0);
    m_inBuf.assign(kInBufSize + 4, 0);
    m_textBuf.reserve(kInBufSize + 1);
  } catch (const std::bad_alloc&) {
    return Fail(kErrMemory, "there is not enough memory to unpack it");
  }
  m_inPtr = m_inBuf.data();
  m_inCount = 0;
  m_bufStart = 0;
  m_bufLen = 0;
  m_extraBytes = 0;
  m_fixedBuilt = false;
  int result = (m_options & kOptGzip) ? RunGzip() : RunZip();
  CloseOutput();
  m_window.clear();
  m_window.shrink_to_fit();
  m_inBuf.clear();
  m_inBuf.shrink_to_fit();
  return result;
}

// ---- Archive input --------------------------------------------------------

int64_t VmUnzip::ArchivePosition() const {
  return m_bufStart + (m_inPtr - m_inBuf.data());
}

bool VmUnzip::SeekArchive(int64_t position) {
  if (position < 0) return false;
  if (position >= m_bufStart && position < m_bufStart + m_bufLen) {
    m_inPtr = m_inBuf.data() + (position - m_bufStart);
    m_inCount = static_cast<int>(m_bufStart + m_bufLen - position);
    return true;
  }
  m_archive->clear();
  m_archive->seekg(static_cast<std::streamoff>(position));
  m_bufStart = position;
  m_bufLen = 0;
  m_inPtr = m_inBuf.data();
  m_inCount = 0;
  return true;
}

int VmUnzip::FillBuffer() {
  m_bufStart += m_bufLen;
  m_archive->clear();
  m_archive->seekg(static_cast<std::streamoff>(m_bufStart));
  m_archive->read(reinterpret_cast<char*>(m_inBuf.data()), kInBufSize);
  m_bufLen = static_cast<int>(m_archive->gcount());
  m_inPtr = m_inBuf.data();
  m_inCount = m_bufLen;
  return m_inCount;
}

int VmUnzip::ReadArchive(uint8_t* out, unsigned count) {
  unsigned done = 0;
  while (done < count) {
    if (m_inCount == 0 && FillBuffer() <= 0) break;
    unsigned n = std::min<unsigned>(count - done, static_cast<unsigned>(m_inCount));
    std::memcpy(out + done, m_inPtr, n);
    m_inPtr += n;
    m_inCount -= static_cast<int>(n);
    done += n;
  }
  return static_cast<int>(done);
}

int VmUnzip::SkipArchive(uint64_t count) {
  int64_t target = ArchivePosition() + static_cast<int64_t>(count);
  if (static_cast<uint64_t>(target) > m_archiveSize) {
    SeekArchive(static_cast<int64_t>(m_archiveSize));
    return kErrEndOfArchive;
  }
  SeekArchive(target);
  return kOk;
}

int VmUnzip::ReadByte() {
  if (m_csize <= 0) return -1;
  if (m_inCount == 0 && FillBuffer() <= 0) return -1;
  m_csize--;
  m_inCount--;
  return *m_inPtr++;
}

bool VmUnzip::NeedBits(int n) {
  while (m_bitCount < n) {
    int c = ReadByte();
    if (c < 0) return false;
    m_bitBuf |= uint64_t(c) << m_bitCount;
    m_bitCount += 8;
  }
  return true;
}

int VmUnzip::NextAlignedByte() {
  if (m_bitCount < 8) return ReadByte();
  int c = PeekBits(8);
  DumpBits(8);
  return c;
}

// ---- Output writer --------------------------------------------------------

int VmUnzip::FlushOutput(const uint8_t* data, size_t count) {
  // A decompression bomb stops at the limit instead of filling the disk.
  if (count > m_totalLimit - std::min(m_allTotal, m_totalLimit)) {
    m_outputOver = m_totalOver = true;
    return kErrArchive;
  }
  if (count > m_outputLimit - std::min(m_outTotal, m_outputLimit)) {
    m_outputOver = true;
    return kErrArchive;
  }
  m_outTotal += count;
  m_allTotal += count;
  m_crc = m_crcTable.Update(m_crc, data, count);
  if (m_observer && count) m_observer(data, count);
  if ((m_options & kOptTestOnly) || count == 0) return kOk;
  if (m_writeError) return kErrDiskFull;
  if (!m_textMode) return WriteRaw(data, count);

  // Text mode: every line end becomes CR LF. A CR ending one piece and an
  // LF starting the next make one line end.
  for (size_t i = 0; i < count; i++) {
    uint8_t c = data[i];
    if (c == '\n') {
      if (!m_lastCR) m_textBuf.push_back('\r');
      m_textBuf.push_back('\n');
      m_lastCR = false;
    } else {
      if (m_lastCR) m_textBuf.push_back('\n');
      m_lastCR = c == '\r';
      m_textBuf.push_back(c);
    }
    if (m_textBuf.size() > kInBufSize - 2) {
      if (int r = WriteRaw(m_textBuf.data(), m_textBuf.size())) return r;
      m_textBuf.clear();
    }
  }
  return kOk;
}

int VmUnzip::WriteRaw(const uint8_t* data, size_t count) {
  if (!m_output) return kOk;
  m_output->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(count));
  if (!*m_output) {
    m_writeError = true;
    return kErrDiskFull;
  }
  return kOk;
}

bool VmUnzip::OpenOutput() {
  m_output.reset();
  if (m_options & (kOptTestOnly | kOptNoOutputFile)) return true;
  auto out = std::make_unique<std::ofstream>(m_outputPath, std::ios::binary | std::ios::trunc);
  if (!*out) return false;
  m_output = std::move(out);
  return true;
}

void VmUnzip::CloseOutput() {
  // A CR at the very end of a text member still ends its line.
  if (m_textMode && m_lastCR) m_textBuf.push_back('\n');
  m_lastCR = false;
  if (!m_textBuf.empty() && !m_writeError && !(m_options & kOptTestOnly)) WriteRaw(m_textBuf.data(), m_textBuf.size());
  m_textBuf.clear();
  if (m_output) {
    m_output->flush();
    if (!*m_output) m_writeError = true;
    m_output.reset();
  }
}

// ---- gzip -----------------------------------------------------------------

// Reads one member header up to its compressed data; `first` takes the
// stored name for the output.
int VmUnzip::ReadGzipHeader(bool first, bool& storedPresent, bool& storedTooLong, std::string& stored) {
  const std::string header = first ? "its gzip header" : "the header of a later gzip member";
  uint8_t h[10];
  if (ReadArchive(h, 10) != 10) return Fail(kErrEndOfArchive, header + " is cut short");
  if (h[0] != kGzipMagic0 || h[1] != kGzipMagic1) return Fail(kErrEndOfArchive, header + " is not a gzip header");
  if (h[2] != kGzipDeflate)
    return Fail(kErrEndOfArchive, "its data is compressed with method " + std::to_string(h[2]) +
                                      ", which gzip does not define (only 8, deflate)");
  if (h[3] & kGzReserved) return Fail(kErrEndOfArchive, header + " sets flags that gzip reserves");
  const uint8_t flags = h[3];
  // FTEXT only says the data is probably text: the bytes are written as
  // they are (the reader takes LF, CR and CR LF line ends alike).
  if (flags & kGzExtra) {
    uint8_t x[2];
    if (ReadArchive(x, 2) != 2) return Fail(kErrEndOfArchive, header + " is cut short");
    if (int r = SkipArchive(x[0] | (x[1] << 8)); r > kWarning) return Fail(r, header + " is cut short");
  }
  // The stored name is read in full but kept only up to the longest path;
  // a longer one cannot name the output.
  for (uint8_t field : {kGzName, kGzComment}) {
    if (!(flags & field)) continue;
    const bool keep = first && field == kGzName;
    if (keep) storedPresent = true;
    for (;;) {
      uint8_t c;
      if (ReadArchive(&c, 1) != 1) return Fail(kErrEndOfArchive, header + " is cut short");
      if (c == 0) break;
      if (!keep) continue;
      if (stored.size() < kMaxPath) stored.push_back(static_cast<char>(c));
      else storedTooLong = true;
    }
  }
  if (flags & kGzHeaderCrc) {
    uint8_t x[2];
    if (ReadArchive(x, 2) != 2) return Fail(kErrEndOfArchive, header + " is cut short");
  }
  return kOk;
}

int VmUnzip::RunGzip() {
  if (!m_archive || !*m_archive) return Fail(kErrNoArchive, "the file cannot be read");
  bool storedPresent = false, storedTooLong = false;
  std::string stored;
  if (int r = ReadGzipHeader(true, storedPresent, storedTooLong, stored)) return r;

  std::string name;
  if (m_options & kOptOutputName) {
    name = m_outputName;
  } else {
    if (!storedPresent || storedTooLong) return Fail(kErrSevere, "its gzip header names no usable file");
    size_t cut = stored.find_last_of("/\\");
    name = cut == std::string::npos ? stored : stored.substr(cut + 1);
    // The stored name is only a file name: it may not lead out of the
    // target directory.
    if (name.empty() || name == "." || name == "..") return Fail(kErrSevere, "its gzip header names no usable file");
  }
  std::string path;
  if (m_options & kOptTargetDir) {
    path = m_targetDir;
    if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
    path += (!name.empty() && name[0] == '\\') ? name.substr(1) : name;
  } else {
    path = name;
  }
  if (path.size() > kMaxPath) return Fail(kErrSevere, "the path of its unpacked copy is too long");
  std::replace(path.begin(), path.end(), '\\', '/');
  m_outputPath = path;

  if (!OpenOutput()) return Fail(kErrCreateOutput, "its unpacked copy cannot be created");
  m_outTotal = 0;
  int result = RunGzipMembers();
  CloseOutput();
  if (m_writeError) return Fail(kErrDiskFull, "its unpacked copy cannot be written (the disk may be full)");
  return result;
}

// Format note: a gzip file may hold several members one after another,
// which gzip reads as one stream; each member's deflate data ends on a bit
// boundary and is followed by the CRC-32 and the length (mod 2^32) of that
// member's data.
int VmUnzip::RunGzipMembers() {
  int result = kOk;
  for (bool first = true;; first = false) {
    if (!first) {
      bool unused = false, unusedLong = false;
      std::string unusedName;
      if (int r = ReadGzipHeader(false, unused, unusedLong, unusedName)) return r;
    }
    m_crc = 0xFFFFFFFFu;
    const uint64_t memberStart = m_outTotal;
    m_bitBuf = 0;
    m_bitCount = 0;
    m_csize = static_cast<int64_t>(m_archiveSize) - ArchivePosition();
    int r = Inflate();
    m_lastMethodResult = r;
    if (r != 0) {
      if (m_outputOver) return Fail(kErrArchive, "unpacked, it is larger than the limit");
      if (m_writeError) return Fail(kErrDiskFull, "its unpacked copy cannot be written (the disk may be full)");
      if (r == 3) return Fail(kErrMemory, "there is not enough memory to unpack it");
      return Fail(kErrArchive, std::string("its compressed data ") +
                                   (m_inflateFault ? m_inflateFault : "is corrupt"));
    }
    // The data decoded whole: a trailer that is missing or does not match
    // is told, and what was decoded is kept.
    DumpBits(m_bitCount & 7);
    ReturnBufferedBytes();
    uint8_t t[8];
    if (ReadArchive(t, 8) != 8) {
      if (m_note.empty()) m_note = "its gzip trailer is missing or cut short, so its data could not be checked";
      return kWarning;
    }
    uint32_t crc = t[0] | (t[1] << 8) | (t[2] << 16) | (uint32_t(t[3]) << 24);
    uint32_t isize = t[4] | (t[5] << 8) | (t[6] << 16) | (uint32_t(t[7]) << 24);
    if (crc != ~m_crc || isize != static_cast<uint32_t>(m_outTotal - memberStart)) {
      if (m_note.empty())
        m_note = crc != ~m_crc ? "its gzip trailer's CRC-32 does not match its data"
                               : "its gzip trailer's length does not match its data";
      result = kWarning;
    }
    // Another member follows only where its magic does; anything else
    // after the last member (padding, most often) is ignored, as gzip does.
    uint8_t next[2];
    const int64_t at = ArchivePosition();
    if (ReadArchive(next, 2) != 2 || next[0] != kGzipMagic0 || next[1] != kGzipMagic1) return result;
    SeekArchive(at);
  }
}

void VmUnzip::ReturnBufferedBytes() {
  const int64_t at = ArchivePosition() - m_bitCount / 8;
  m_bitBuf = 0;
  m_bitCount = 0;
  SeekArchive(at);
}

int VmUnzip::Fail(int code, const std::string& why) {
  if (m_fault.empty()) m_fault = why;
  return code;
}

// ---- One method over a buffer ---------------------------------------------

int VmUnzip::Decompress(int method, WORD flags, const uint8_t* data, size_t size,
                        uint64_t uncompressedSize, std::vector<uint8_t>& out, uint64_t limit) {
  VmUnzip z;
  out.clear();
  z.m_options = kOptTestOnly;
  z.m_outputLimit = limit;
  z.m_observer = [&out](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); };
  z.m_archive = std::make_unique<std::istringstream>(
      std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
  z.m_archiveSize = size;
  z.m_window.assign(kWindowSize, 0);
  z.m_inBuf.assign(kInBufSize + 4, 0);
  z.m_inPtr = z.m_inBuf.data();
  z.m_crc = 0xFFFFFFFFu;
  z.m_csize = static_cast<int64_t>(size);
  return z.RunMethod(method, flags, size, uncompressedSize);
}
