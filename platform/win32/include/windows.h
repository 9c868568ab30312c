// The Windows interface as far as the program uses it. Each area has its own
// header under win/; this one brings them all in, as <windows.h> does.
#pragma once

#include "win/types.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/resource.h"
#include "win/lz.h"
#include "win/user.h"
#include "win/msgbox.h"
#include "win/gdi.h"
#include "win/controls.h"
#include "win/sound.h"
