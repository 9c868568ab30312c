// VmFramePacer: how often a world that is being built is drawn. A progress
// picture holds the build up while it is drawn (the build waits for the
// render lock, and the two share the processor), and a large world can take
// a second or more to draw. So while a build runs, the next picture waits
// after the last one at least kRestFactor times as long as that one took:
// drawing then takes at most about a fifth of the time, and a build ends
// within about 1.25 times its own time plus one picture, however slow its
// pictures are. A world's first picture is not held back, nor, for longer
// than the last picture took, a picture of a view the user moved (see
// Prompt).
//
// Times are milliseconds of one steady clock. User-interface thread only.
#pragma once

#include <cstdint>

class VmFramePacer {
public:
    static constexpr int64_t kRestFactor = 4;

    // A new world: its first picture may come at once.
    void Reset()
    {
        m_next = 0;
        m_lastMs = 0;
        m_lastEnd = 0;
        m_prompted = false;
    }
    // Whether a picture of the world being built may be drawn at `now`.
    bool MayDraw(int64_t now) const { return now >= m_next || (m_prompted && now >= m_lastEnd + m_lastMs); }
    // The user moved the view (a key, a drag): its picture waits after the
    // last one only as long as that one took, not kRestFactor times as
    // long. A slow picture of a large world held the next back for many
    // seconds, and the view seemed not to answer a key; so a key pressed
    // while a world is built moves the view at once (after a rest), and a
    // key held down moves it every other picture's time, the build keeping
    // about half.
    void Prompt() { m_prompted = true; }
    // A picture was drawn while the world was being built.
    void Drawn(int64_t start, int64_t end)
    {
        const int64_t length = end > start ? end - start : 0;
        m_next = end + kRestFactor * length;
        m_lastMs = length;
        m_lastEnd = end;
        m_prompted = false;
    }

private:
    int64_t m_next = 0;
    int64_t m_lastMs = 0;
    int64_t m_lastEnd = 0;
    bool m_prompted = false;
};
