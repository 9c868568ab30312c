// Tables of the plug-in's view: progress dots and the Ctrl+Shift
// accelerators.
#include <gtest/gtest.h>

#include "shell/VmCommands.h"
#include "shell/VmPlugInMazeWnd.h"

namespace {

// Both tables call VmPlugInMazeWnd through its class name, so no window is needed. Dots do not
// simply grow with n: 4 gives 2, 6 gives 1, and -5 gives none.
TEST(VmPlugInMazeWndTest, ProgressDots) {
  const struct {
    int n, dots;
  } rows[] = {{0, 0}, {2, 0}, {3, 1}, {4, 2}, {6, 1}, {8, 2}, {16, 4}, {100, 6}, {1000, 31}, {-5, 0}};
  for (const auto& r : rows) EXPECT_EQ(VmPlugInMazeWnd::ProgressDots(r.n), r.dots) << "n = " << r.n;
}

// Each letter is tried as two codes 0x20 apart, such as 0x42 and 0x62 for B; keys without a
// command give 0.
TEST(VmPlugInMazeWndTest, CtrlShiftAccelerators) {
  const struct {
    UINT key;
    UINT command;
  } rows[] = {{'B', kVmMenuBrighter}, {0x62, kVmMenuBrighter}, {'D', kVmMenuDimmer}, {0x64, kVmMenuDimmer},
              {'E', kVmMenuExamine},  {0x65, kVmMenuExamine},  {'F', kVmMenuFly},    {0x66, kVmMenuFly},
              {'W', kVmMenuWalk},     {0x77, kVmMenuWalk},     {'A', 0},             {VK_UP, 0},
              {0x63, 0}};
  for (const auto& r : rows) EXPECT_EQ(VmPlugInMazeWnd::AcceleratorCommand(r.key), r.command) << "key " << r.key;
}

}  // namespace
