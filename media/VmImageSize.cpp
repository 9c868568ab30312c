#include "media/VmImageSize.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMimeGif = 2;
constexpr int kMimeJpeg = 5;

// Header bytes are read through one bounds-checked reader over the file.
class HeaderReader {
public:
    explicit HeaderReader(const char* path)
    {
        m_file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    ~HeaderReader()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    HeaderReader(const HeaderReader&) = delete;
    HeaderReader& operator=(const HeaderReader&) = delete;

    bool Open() const { return m_file != INVALID_HANDLE_VALUE; }
    bool Read(uint8_t* out, size_t n)
    {
        while (n > 0) {
            if (m_at == m_end && !Fill())
                return false;
            size_t take = std::min(n, m_end - m_at);
            std::memcpy(out, m_buffer + m_at, take);
            m_at += take;
            out += take;
            n -= take;
        }
        return true;
    }
    bool Byte(uint8_t& b) { return Read(&b, 1); }
    bool Skip(size_t n)
    {
        uint8_t b;
        while (n-- > 0)
            if (!Byte(b))
                return false;
        return true;
    }

private:
    bool Fill()
    {
        DWORD got = 0;
        if (!ReadFile(m_file, m_buffer, sizeof m_buffer, &got, nullptr) || got == 0)
            return false;
        m_at = 0;
        m_end = got;
        return true;
    }
    HANDLE m_file = INVALID_HANDLE_VALUE;
    uint8_t m_buffer[4096];
    size_t m_at = 0;
    size_t m_end = 0;
};

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }
uint32_t Be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

// Format note: after the 6-byte signature and the 7-byte screen descriptor
// (and the global colour table its flags announce) come extension blocks
// (0x21, a label, then sub-blocks each led by its length, 0 ending them) and
// the first image descriptor (0x2C: left, top, width, height, little-endian).
bool PeekGif(HeaderReader& in, int64_t& width, int64_t& height)
{
    uint8_t screen[13];
    if (!in.Read(screen, sizeof screen) || std::memcmp(screen, "GIF", 3) != 0)
        return false;
    if (screen[10] & 0x80)
        in.Skip(size_t(3) << ((screen[10] & 7) + 1));
    for (;;) {
        uint8_t kind;
        if (!in.Byte(kind))
            return false;
        if (kind == 0x2C) {
            uint8_t d[8];
            if (!in.Read(d, sizeof d))
                return false;
            width = Le16(d + 4);
            height = Le16(d + 6);
            return true;
        }
        if (kind != 0x21 || !in.Skip(1))
            return false;
        for (uint8_t length = 1; length != 0;)
            if (!in.Byte(length) || !in.Skip(length))
                return false;
    }
}

// Format note: a JPEG is a run of markers (0xFF, a code); all but SOI, EOI,
// RSTn and TEM carry a big-endian length that counts itself. The frame
// header (SOF0..SOF15 but DHT 0xC4, JPG 0xC8 and DAC 0xCC) holds the
// precision, then the height and the width.
bool PeekJpeg(HeaderReader& in, int64_t& width, int64_t& height)
{
    uint8_t soi[2];
    if (!in.Read(soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8)
        return false;
    for (;;) {
        uint8_t b;
        if (!in.Byte(b))
            return false;
        if (b != 0xFF)
            return false;
        uint8_t code;
        do {
            if (!in.Byte(code))
                return false;
        } while (code == 0xFF);
        if (code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7))
            continue;
        if (code == 0xD9 || code == 0xDA)
            return false;  // the image data came without a frame header
        uint8_t length[2];
        if (!in.Read(length, 2) || Be16(length) < 2)
            return false;
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame) {
            uint8_t f[5];
            if (!in.Read(f, sizeof f))
                return false;
            height = Be16(f + 1);
            width = Be16(f + 3);
            return true;
        }
        if (!in.Skip(Be16(length) - 2))
            return false;
    }
}

// Format note: "BM", then the 12 bytes of the rest of the file header, then
// the info header: its size, then the width and height as 16-bit values for
// the 12-byte core header and 32-bit ones otherwise (a negative height
// stores the rows top down).
bool PeekBmp(HeaderReader& in, int64_t& width, int64_t& height)
{
    uint8_t h[26];
    if (!in.Read(h, sizeof h) || h[0] != 'B' || h[1] != 'M')
        return false;
    if (Le32(h + 14) == 12) {
        width = Le16(h + 18);
        height = Le16(h + 20);
        return true;
    }
    width = int32_t(Le32(h + 18));
    const int64_t rows = int32_t(Le32(h + 22));
    height = rows < 0 ? -rows : rows;
    return true;
}

}  // namespace

bool VmPeekImageSize(const char* path, int mimeCode, int64_t& width, int64_t& height)
{
    width = height = 0;
    if (!path || !*path)
        return false;
    HeaderReader in(path);
    if (!in.Open())
        return false;
    bool known;
    if (mimeCode == kMimeGif)
        known = PeekGif(in, width, height);
    else if (mimeCode == kMimeJpeg)
        known = PeekJpeg(in, width, height);
    else
        known = PeekBmp(in, width, height);
    return known && width > 0 && height > 0;
}
