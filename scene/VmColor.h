// VmColor: one packed engine colour word 0xAARRGGBB.
//
// Components are floats from 0 to 1. Packing goes through the engine, which
// clamps each to 0..1 and keeps it as 8 bits (x 255, rounded), so a colour is
// quantised the moment it is stored; the getters read the bytes back as
// byte / 255, and all colour arithmetic works on those quantised values.
#pragma once

#include "rl.h"

class VmColor {
public:
    VmColor() = default;
    VmColor(float red, float green, float blue, float alpha) { Set(red, green, blue, alpha); }
    explicit VmColor(RLColor word) : m_color(word) {}

    void Set(float red, float green, float blue, float alpha);

    float GetRed() const;
    float GetGreen() const;
    float GetBlue() const;
    float GetAlpha() const;
    // Red + green + blue of the quantised colour.
    float Sum() const { return GetRed() + GetGreen() + GetBlue(); }

    // Each setter repacks the word from the new value and the other three
    // components as read back.
    void SetRed(float red);
    void SetGreen(float green);
    void SetBlue(float blue);
    void SetAlpha(float alpha);

    RLColor GetWord() const { return m_color; }
    bool operator==(const VmColor& other) const { return m_color == other.m_color; }

private:
    RLColor m_color = 0;
};
