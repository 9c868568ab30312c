// The runtime library's linear congruential generator, written out so that
// the sequence is the same whichever C library the program runs on:
// state := state * 214013 + 2531011 (mod 2^32), value := bits 16..30.
#pragma once

#include <cstdint>

class VmRandom {
public:
    static constexpr int kMax = 32767;

    explicit VmRandom(uint32_t seed = 1) : m_state(seed) {}

    void Seed(uint32_t seed) { m_state = seed; }

    // The next value, 0 .. kMax.
    int Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7fffu);
    }

private:
    uint32_t m_state;
};
