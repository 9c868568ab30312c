// Sound: playing a WAVE image from memory, as the click of a button.
//
// On a desktop display the sound goes to the default ALSA device when there
// is one and is silently dropped when there is none; headless nothing is
// played. Every request is logged either way, for tests.
#pragma once

#include "win/types.h"

#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010

// With SND_MEMORY, `sound` points at a whole RIFF WAVE image (as a WAVE
// resource holds it). A NULL sound stops what is playing. Only 8- and 16-bit
// PCM is understood; anything else is refused (FALSE).
WIN32_API BOOL sndPlaySoundA(LPCSTR sound, UINT flags);
#define sndPlaySound sndPlaySoundA

// One logged request. `format_ok` tells whether the image was a PCM WAVE
// that could be played; the format fields are 0 when it was not.
typedef struct tagPALIXSOUNDRECORD {
  UINT flags;
  BOOL format_ok;
  WORD channels;
  WORD bits_per_sample;
  DWORD samples_per_second;
  DWORD data_bytes;
} PALIXSOUNDRECORD;

WIN32_API UINT PalixSoundLogCount(void);
WIN32_API BOOL PalixSoundLogEntry(UINT index, PALIXSOUNDRECORD* record);
WIN32_API void PalixSoundLogClear(void);
