// VmJPEG: a JPEG file decoded through libjpeg into a VmDib, 24-bit or 8-bit
// quantised to the program's palettes; VmJPEGErrorMgr turns every library
// error into a VmJPEGEx.
#pragma once

#include <cstdio>

#include "media/VmDib.h"
#include "media/VmEx.h"

extern "C" {
#include <jpeglib.h>
}

// The library's standard error-manager record, with its operations as
// virtual operations of the class.
class VmJPEGErrorMgr : public jpeg_error_mgr {
public:
  VmJPEGErrorMgr();
  virtual ~VmJPEGErrorMgr() = default;
  virtual void Init();
  [[noreturn]] virtual void ErrorExit(j_common_ptr cinfo);
  virtual void OutputMessage(j_common_ptr cinfo);
  virtual void FormatMessage(j_common_ptr cinfo, char* buffer);
  virtual void Reset(j_common_ptr cinfo);
  virtual void EmitMessage(j_common_ptr cinfo, int level);
};

class VmJPEG : public VmDib {
  DECLARE_SERIAL(VmJPEG)

public:
  VmJPEG();
  ~VmJPEG() override;

  // 1 when the whole image was decoded, 0 when decoding failed on the way
  // (the bitmap then holds the rows stored so far). Flags: 2 an 8-bit bitmap
  // quantised to the shared palette, 4 a 24-bit bitmap, 0 the display decides.
  BOOL Load(LPCSTR path, int flags) override;
  BOOL LoadMemory(const BYTE* data, size_t size, int flags);
  void Decode(LPCSTR path, int flags);
  int GetRowsStored() const { return m_rowsStored; }

  // Real progressive files have about ten scans; each scan walks all the
  // blocks of the components it carries, so a small file of thousands of
  // tiny scans would cost minutes. The decode fails past this many scans,
  // or once the scans begun would walk more blocks than this: some forty
  // times every block of the largest image a bitmap takes (4096 x 4096,
  // three full-size components), where real files walk each a few times.
  static constexpr int kMaxScans = 1000;
  static constexpr int64_t kMaxScanBlocks = int64_t(1) << 25;

protected:
  void SetDefaultParams();
  void ReadHeader();
  void StoreScanline(j_decompress_ptr cinfo, const JSAMPLE* row, int length);
  BYTE* NextRow(j_decompress_ptr cinfo);

private:
  void Run(int flags, std::FILE* file, const BYTE* data, size_t size);

  // Called by the library as it reads the scans of a multi-scan file:
  // refuses a file past kMaxScans scans or kMaxScanBlocks blocks.
  static void LimitScans(j_common_ptr cinfo);

  jpeg_decompress_struct m_cinfo;
  VmJPEGErrorMgr m_error;
  // The library's progress record, with what the bound counts.
  struct ScanCount : jpeg_progress_mgr {
    int scan;        // the last scan seen
    int64_t blocks;  // blocks of the scans begun so far
  };
  ScanCount m_progress;
  std::FILE* m_file = nullptr;
  int m_firstRow = 1;
  int m_rowsStored = 0;
  JSAMPLE m_colorMap[3][kTableEntries];
  JSAMPROW m_mapRows[3];
};
