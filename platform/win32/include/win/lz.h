// LZ expansion part of the Windows interface.
//
// LZInit takes an open file (a kernel file handle, passed as an INT as the
// Windows 3.1 interface has it) and returns an LZ handle through which
// LZRead and LZSeek see the file's expanded content: the file is read as a
// file compressed by the Windows LZ compression tool (the SZDD format, as
// Debian's mscompress writes it) when it starts with that format's header,
// else unchanged from where it stood. LZClose frees the LZ handle only; the
// caller closes its file as usual.
#pragma once

#include "win/types.h"

#define LZERROR_BADINHANDLE (-1)
#define LZERROR_BADOUTHANDLE (-2)
#define LZERROR_READ (-3)
#define LZERROR_WRITE (-4)
#define LZERROR_GLOBALLOC (-5)
#define LZERROR_GLOBLOCK (-6)
#define LZERROR_BADVALUE (-7)
#define LZERROR_UNKNOWNALG (-8)

WIN32_API INT WINAPI LZInit(INT hfSource);
// Returns the number of bytes read (0 at the end), or an LZERROR_ value.
WIN32_API INT WINAPI LZRead(INT hFile, LPSTR lpBuffer, INT cbRead);
// iOrigin 0 (start), 1 (current) or 2 (end); returns the new position in the
// expanded content, or an LZERROR_ value.
WIN32_API LONG WINAPI LZSeek(INT hFile, LONG lOffset, INT iOrigin);
WIN32_API void WINAPI LZClose(INT hFile);
