/*
 * Packs and unpacks a colour through the engine's colour calls, with Set as the one place where
 * the word is written from components.
 */
#include "scene/VmColor.h"

void VmColor::Set(float red, float green, float blue, float alpha)
{
    m_color = rl_create_color_rgba(red, green, blue, alpha);
}

float VmColor::GetRed() const { return rl_color_get_red(m_color); }
float VmColor::GetGreen() const { return rl_color_get_green(m_color); }
float VmColor::GetBlue() const { return rl_color_get_blue(m_color); }
float VmColor::GetAlpha() const { return rl_color_get_alpha(m_color); }

// A component read back as byte / 255 packs to the same byte, so the other three stay unchanged.
void VmColor::SetRed(float red) { Set(red, GetGreen(), GetBlue(), GetAlpha()); }
void VmColor::SetGreen(float green) { Set(GetRed(), green, GetBlue(), GetAlpha()); }
void VmColor::SetBlue(float blue) { Set(GetRed(), GetGreen(), blue, GetAlpha()); }
void VmColor::SetAlpha(float alpha) { Set(GetRed(), GetGreen(), GetBlue(), alpha); }
