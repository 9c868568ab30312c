// Message boxes and beeps part of the Windows interface.
#pragma once

#include "win/types.h"
