// Every mesh drawn on its own (the engine kit's merging off,
// rl_test_set_merging) while one of these lives, merging on again however a
// test ends.
#pragma once

#include "rl_test.h"

struct MergingOff {
    explicit MergingOff(bool off = true) : m_off(off)
    {
        if (m_off)
            rl_test_set_merging(0);
    }
    ~MergingOff()
    {
        if (m_off)
            rl_test_set_merging(1);
    }
    MergingOff(const MergingOff&) = delete;
    MergingOff& operator=(const MergingOff&) = delete;

private:
    bool m_off;
};
