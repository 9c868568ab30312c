#include "media/VmJPEG.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "media/VmPalettes.h"

extern "C" {
#include <jerror.h>
}

IMPLEMENT_SERIAL(VmJPEG, VmDib, 0)

namespace {

constexpr int kTraceShowsAllWarnings = 3;
constexpr uint16_t kCannotOpenFile = 59;  // the code of a file that cannot be opened
constexpr int kColorsForIndexed = 8;  // colour count of reference for flags 2
// The library has no code of its own for a file of too many scans; it is
// refused as a progression the decoder will not follow.
constexpr int kTooManyScans = JERR_BAD_PROGRESSION;

// The library calls plain functions; these pass each call to the manager's
// virtual operation.
VmJPEGErrorMgr* Manager(j_common_ptr cinfo) { return static_cast<VmJPEGErrorMgr*>(cinfo->err); }
void ErrorExitThunk(j_common_ptr cinfo) { Manager(cinfo)->ErrorExit(cinfo); }
void OutputMessageThunk(j_common_ptr cinfo) { Manager(cinfo)->OutputMessage(cinfo); }
void FormatMessageThunk(j_common_ptr cinfo, char* buffer) { Manager(cinfo)->FormatMessage(cinfo, buffer); }
void ResetThunk(j_common_ptr cinfo) { Manager(cinfo)->Reset(cinfo); }
void EmitMessageThunk(j_common_ptr cinfo, int level) { Manager(cinfo)->EmitMessage(cinfo, level); }

}  // namespace

// ---- Error manager ----------------------------------------------------------

VmJPEGErrorMgr::VmJPEGErrorMgr() {
  std::memset(static_cast<jpeg_error_mgr*>(this), 0, sizeof(jpeg_error_mgr));
  error_exit = ErrorExitThunk;
  emit_message = EmitMessageThunk;
  output_message = OutputMessageThunk;
  format_message = FormatMessageThunk;
  reset_error_mgr = ResetThunk;
  Init();
}

void VmJPEGErrorMgr::Init() {
  // The library's own message table, no add-on table.
  jpeg_error_mgr std;
  jpeg_std_error(&std);
  trace_level = 0;
  num_warnings = 0;
  msg_code = 0;
  jpeg_message_table = std.jpeg_message_table;
  last_jpeg_message = std.last_jpeg_message;
  addon_message_table = nullptr;
  first_addon_message = 0;
  last_addon_message = 0;
}

void VmJPEGErrorMgr::ErrorExit(j_common_ptr cinfo) {
  OutputMessage(cinfo);
  int code = msg_code;
  jpeg_destroy(cinfo);
  throw VmJPEGEx(static_cast<uint16_t>(code));
}

void VmJPEGErrorMgr::OutputMessage(j_common_ptr) {}
void VmJPEGErrorMgr::FormatMessage(j_common_ptr, char* buffer) {
  if (buffer) buffer[0] = '\0';
}

void VmJPEGErrorMgr::Reset(j_common_ptr) {
  num_warnings = 0;
  msg_code = 0;
}

void VmJPEGErrorMgr::EmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0) {
    // Warnings: only the first is shown, unless tracing is on; all counted.
    if (num_warnings == 0 || trace_level >= kTraceShowsAllWarnings) OutputMessage(cinfo);
    num_warnings++;
  } else if (trace_level >= level) {
    OutputMessage(cinfo);
  }
}

// ---- Decoder ------------------------------------------------------------------

VmJPEG::VmJPEG() {
  std::memset(&m_cinfo, 0, sizeof m_cinfo);
  std::memset(&m_progress, 0, sizeof m_progress);
  m_progress.progress_monitor = LimitScans;
}

void VmJPEG::LimitScans(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
  ScanCount* count = static_cast<ScanCount*>(cinfo->progress);
  // Called many times per scan; a scan is counted when it is first seen,
  // before its data is decoded.
  if (decompress->input_scan_number == count->scan) return;
  count->scan = decompress->input_scan_number;
  for (int i = 0; i < decompress->comps_in_scan; i++) {
    const jpeg_component_info* component = decompress->cur_comp_info[i];
    count->blocks += int64_t(component->width_in_blocks) * component->height_in_blocks;
  }
  if (count->scan > kMaxScans || count->blocks > kMaxScanBlocks) ERREXIT(cinfo, kTooManyScans);
}

VmJPEG::~VmJPEG() {
  if (m_file) std::fclose(m_file);
}

BOOL VmJPEG::Load(LPCSTR path, int flags) {
  try {
    Decode(path, flags);
    return TRUE;
  } catch (const VmJPEGEx&) {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    return FALSE;
  }
}

BOOL VmJPEG::LoadMemory(const BYTE* data, size_t size, int flags) {
  try {
    Run(flags, nullptr, data, size);
    return TRUE;
  } catch (const VmJPEGEx&) {
    return FALSE;
  }
}

void VmJPEG::Decode(LPCSTR path, int flags) {
  m_flags = flags;
  m_firstRow = 1;
  m_rowsStored = 0;
  m_file = path ? std::fopen(path, "rb") : nullptr;
  // A folder opens for reading but is no file to decode.
  struct stat info;
  if (m_file && (fstat(fileno(m_file), &info) != 0 || S_ISDIR(info.st_mode))) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  if (!m_file) throw VmJPEGEx(kCannotOpenFile);
  Run(flags, m_file, nullptr, 0);
  std::fclose(m_file);
  m_file = nullptr;
}

void VmJPEG::Run(int flags, std::FILE* file, const BYTE* data, size_t size) {
  m_flags = flags;
  m_firstRow = 1;
  m_rowsStored = 0;
  m_error.Init();
  m_cinfo.err = &m_error;
  jpeg_create_decompress(&m_cinfo);
  m_progress.scan = 0;
  m_progress.blocks = 0;
  m_cinfo.progress = &m_progress;
  if (file) jpeg_stdio_src(&m_cinfo, file);
  else jpeg_mem_src(&m_cinfo, data, static_cast<unsigned long>(size));
  ReadHeader();
  // A 24-bit colour bitmap holds blue, green, red: the library writes that
  // order itself, straight into the bitmap's rows, with no row copied.
  bool direct = false;
#ifdef JCS_EXTENSIONS
  if (m_cinfo.out_color_space == JCS_RGB && !m_cinfo.quantize_colors) {
    m_cinfo.out_color_space = JCS_EXT_BGR;
    direct = true;
  }
#endif
  jpeg_start_decompress(&m_cinfo);
  if (direct) {
    while (m_cinfo.output_scanline < m_cinfo.output_height) {
      JSAMPROW row = NextRow(&m_cinfo);
      jpeg_read_scanlines(&m_cinfo, &row, 1);
      m_rowsStored++;
    }
  } else {
    int rowLength = static_cast<int>(m_cinfo.output_width * m_cinfo.output_components);
    JSAMPARRAY rows = (*m_cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&m_cinfo), JPOOL_IMAGE,
                                                    static_cast<JDIMENSION>(rowLength), 1);
    while (m_cinfo.output_scanline < m_cinfo.output_height) {
      jpeg_read_scanlines(&m_cinfo, rows, 1);
      StoreScanline(&m_cinfo, rows[0], rowLength);
    }
  }
  jpeg_finish_decompress(&m_cinfo);
  jpeg_destroy_decompress(&m_cinfo);
}

void VmJPEG::ReadHeader() {
  jpeg_read_header(&m_cinfo, TRUE);
  // The image's size is checked against the bitmap's limit before anything
  // is decoded: a progressive or multi-scan file makes the library keep the
  // coefficients of the whole image from the start of decompression, so a
  // header of a few hundred bytes could claim gigabytes.
  if (VmDib::ImageBytes(m_cinfo.image_width, m_cinfo.image_height, 24) < 0)
    ERREXIT1(reinterpret_cast<j_common_ptr>(&m_cinfo), JERR_IMAGE_TOO_BIG,
             std::max(m_cinfo.image_width, m_cinfo.image_height));
  SetDefaultParams();
}

void VmJPEG::SetDefaultParams() {
  j_common_ptr common = reinterpret_cast<j_common_ptr>(&m_cinfo);
  // Colour spaces by component count and markers.
  switch (m_cinfo.num_components) {
    case 1:
      m_cinfo.jpeg_color_space = JCS_GRAYSCALE;
      m_cinfo.out_color_space = JCS_GRAYSCALE;
      break;
    case 3:
      if (m_cinfo.saw_JFIF_marker) {
        m_cinfo.jpeg_color_space = JCS_YCbCr;
      } else if (m_cinfo.saw_Adobe_marker) {
        switch (m_cinfo.Adobe_transform) {
          case 0: m_cinfo.jpeg_color_space = JCS_RGB; break;
          case 1: m_cinfo.jpeg_color_space = JCS_YCbCr; break;
          default:
            WARNMS1(common, JWRN_ADOBE_XFORM, m_cinfo.Adobe_transform);
            m_cinfo.jpeg_color_space = JCS_YCbCr;
            break;
        }
      } else {
        int id0 = m_cinfo.comp_info[0].component_id, id1 = m_cinfo.comp_info[1].component_id,
            id2 = m_cinfo.comp_info[2].component_id;
        if (id0 == 1 && id1 == 2 && id2 == 3) {
          m_cinfo.jpeg_color_space = JCS_YCbCr;
        } else if (id0 == 'R' && id1 == 'G' && id2 == 'B') {
          m_cinfo.jpeg_color_space = JCS_RGB;
        } else {
          TRACEMS3(common, 1, JTRC_UNKNOWN_IDS, id0, id1, id2);
          m_cinfo.jpeg_color_space = JCS_YCbCr;
        }
      }
      m_cinfo.out_color_space = JCS_RGB;
      break;
    case 4:
      if (m_cinfo.saw_Adobe_marker && m_cinfo.Adobe_transform != 0) {
        if (m_cinfo.Adobe_transform != 2) WARNMS1(common, JWRN_ADOBE_XFORM, m_cinfo.Adobe_transform);
        m_cinfo.jpeg_color_space = JCS_YCCK;
      } else {
        m_cinfo.jpeg_color_space = JCS_CMYK;
      }
      m_cinfo.out_color_space = JCS_CMYK;
      break;
    default:
      m_cinfo.jpeg_color_space = JCS_UNKNOWN;
      m_cinfo.out_color_space = JCS_UNKNOWN;
      break;
  }

  m_cinfo.scale_num = 1;
  m_cinfo.scale_denom = 1;
  m_cinfo.output_gamma = 1.0;
  m_cinfo.raw_data_out = FALSE;
  m_cinfo.dct_method = JDCT_FLOAT;
  m_cinfo.do_fancy_upsampling = TRUE;
  m_cinfo.dither_mode = JDITHER_FS;
  m_cinfo.desired_number_of_colors = 256;
  m_cinfo.two_pass_quantize = FALSE;

  bool grey = m_cinfo.num_components == 1;
  int reference;
  if (m_flags & kFlagIndexed) reference = kColorsForIndexed;
  else if (m_flags & kFlagTrueColor) reference = -1;
  else reference = VmGetDisplayColorCount();
  bool quantise = reference >= 0 && reference <= 256;
  if (grey) {
    // A grayscale image is always quantised, to the gray palette, and keeps
    // the depth the caller asked for; with no depth asked, the display's.
    m_flags |= kFlagGrey;
    if (!(m_flags & (kFlagIndexed | kFlagTrueColor))) m_flags |= quantise ? kFlagIndexed : kFlagTrueColor;
    quantise = true;
  } else {
    m_flags = quantise ? kFlagIndexed : kFlagTrueColor;
  }
  m_cinfo.quantize_colors = quantise ? TRUE : FALSE;
  if (quantise) {
    const RGBQUAD* table = grey ? VmGetGreyPaletteTable() : VmGetSharedPaletteTable();
    int count = grey ? VmGetGreyPaletteCount() : VmGetSharedPaletteCount();
    if (count > 0) {
      for (int i = 0; i < count; i++) {
        m_colorMap[0][i] = table[i].rgbRed;
        m_colorMap[1][i] = table[i].rgbGreen;
        m_colorMap[2][i] = table[i].rgbBlue;
      }
      m_mapRows[0] = m_colorMap[0];
      m_mapRows[1] = m_colorMap[1];
      m_mapRows[2] = m_colorMap[2];
      m_cinfo.colormap = m_mapRows;
      m_cinfo.actual_number_of_colors = count;
    }
  }
}

// The bitmap's memory row for the next decoded row: the bitmap is created on
// the first row, and a row beyond the height is an error.
BYTE* VmJPEG::NextRow(j_decompress_ptr cinfo) {
  const int width = static_cast<int>(cinfo->output_width), height = static_cast<int>(cinfo->output_height);
  if (m_firstRow) {
    if (!Create(width, height, (m_flags & kFlagIndexed) ? 8 : 24))
      ERREXIT(reinterpret_cast<j_common_ptr>(cinfo), JERR_OUT_OF_MEMORY);
    m_firstRow = 0;
    if (cinfo->colormap) {
      RGBQUAD* colors = GetColors();
      int n = std::min(cinfo->actual_number_of_colors, int(kTableEntries));
      bool rgb = cinfo->out_color_space == JCS_RGB;
      for (int i = 0; i < n; i++) {
        BYTE r = cinfo->colormap[0][i];
        BYTE g = rgb ? cinfo->colormap[1][i] : r, b = rgb ? cinfo->colormap[2][i] : r;
        colors[i] = RGBQUAD{b, g, r, 0};
      }
    }
  }
  if (m_rowsStored >= height) ERREXIT(reinterpret_cast<j_common_ptr>(cinfo), JWRN_TOO_MUCH_DATA);
  return m_pBits + int64_t(height - 1 - m_rowsStored) * GetStride();
}

void VmJPEG::StoreScanline(j_decompress_ptr cinfo, const JSAMPLE* row, int length) {
  const int width = static_cast<int>(cinfo->output_width);
  BYTE* out = NextRow(cinfo);
  const bool trueColor = (m_flags & kFlagTrueColor) != 0;
  if (cinfo->out_color_space == JCS_RGB) {
    if (length == width) {
      std::memcpy(out, row, width);
    } else {
      for (int x = 0; x < width; x++) {
        out[x * 3] = row[x * 3 + 2];
        out[x * 3 + 1] = row[x * 3 + 1];
        out[x * 3 + 2] = row[x * 3];
      }
    }
  } else if (!trueColor) {
    std::memcpy(out, row, std::min(width, length));
  } else {
    // A quantised grayscale image in a 24-bit bitmap: each index through
    // the colour table. Four-component images, never quantised, store
    // their first three samples so the row stays within the image.
    const RGBQUAD* colors = GetColors();
    int components = cinfo->quantize_colors ? 1 : cinfo->output_components;
    for (int x = 0; x < width; x++) {
      if (components == 1) {
        const RGBQUAD& c = colors[row[x]];
        out[x * 3] = c.rgbBlue;
        out[x * 3 + 1] = c.rgbGreen;
        out[x * 3 + 2] = c.rgbRed;
      } else {
        for (int k = 0; k < 3; k++) out[x * 3 + k] = row[x * components + std::min(k, components - 1)];
      }
    }
  }
  m_rowsStored++;
}
