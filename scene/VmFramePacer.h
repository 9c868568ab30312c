// VmFramePacer: how often a world that is being built is drawn. A progress
// picture holds the build up while it is drawn (the build waits for the
// render lock, and the two share the processor), and a large world can take
// a second or more to draw. So while a build runs, the next picture waits
// after the last one at least kRestFactor times as long as that one took:
// drawing then takes at most about a fifth of the time, and a build ends
// within about 1.25 times its own time plus one picture, however slow its
// pictures are. A world's first picture is not held back.
//
// Times are milliseconds of one steady clock. User-interface thread only.
#pragma once

#include <cstdint>

class VmFramePacer {
public:
    static constexpr int64_t kRestFactor = 4;

    // A new world: its first picture may come at once.
    void Reset() { m_next = 0; }
    // Whether a picture of the world being built may be drawn at `now`.
    bool MayDraw(int64_t now) const { return now >= m_next; }
    // A picture was drawn while the world was being built.
    void Drawn(int64_t start, int64_t end)
    {
        const int64_t length = end > start ? end - start : 0;
        m_next = end + kRestFactor * length;
    }

private:
    int64_t m_next = 0;
};
