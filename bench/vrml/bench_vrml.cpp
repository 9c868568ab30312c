// Reading speed and memory of the VRML reader on a large world in the style
// of exported models: many Separators, each with a Material (some shared by
// USE), a Transform, a Coordinate3 point list and an IndexedFaceSet index
// list.
//
//   bench_vrml [MEGABYTES]   (default 4)
//
// The world is written to a file and read as the viewer reads it, through
// VmMappedFileSource. Reports MB/s of QvReadScene, against a baseline in the
// same run (every character through the same source's get, nothing lexed),
// the same read through VmStreamSource, and the peak of memory the read holds:
// the heap at its peak plus the file source's block buffer, as a multiple of
// the file size.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <fstream>
#include <sstream>
#include <string>

#include "vrml/Vrml.h"
#include "windows.h"

namespace {

std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

void noteAlloc(size_t n)
{
    int64_t live = gLive.fetch_add(int64_t(n)) + int64_t(n);
    int64_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
}

}  // namespace

// Counts live heap bytes; each block carries its size in front.
void* operator new(size_t n)
{
    void* p = std::malloc(n + 16);
    if (!p)
        throw std::bad_alloc();
    *static_cast<size_t*>(p) = n;
    noteAlloc(n);
    return static_cast<char*>(p) + 16;
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept
{
    if (!p)
        return;
    char* block = static_cast<char*>(p) - 16;
    gLive.fetch_sub(int64_t(*reinterpret_cast<size_t*>(block)));
    std::free(block);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

struct Random {
    uint32_t state = 12345;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    double real(double lo, double hi) { return lo + (hi - lo) * (next() / double(1 << 24)); }
};

std::string makeWorld(size_t targetBytes)
{
    Random rnd;
    std::string w = "#VRML V1.0 ascii\n# Exported model\nSeparator {\n"
                    "  PerspectiveCamera { position 0 1.5 40 }\n  DirectionalLight { direction 0 -1 -1 }\n";
    char buf[256];
    for (int part = 0; w.size() < targetBytes; ++part) {
        std::snprintf(buf, sizeof buf, "  DEF Part_%d Separator {\n", part);
        w += buf;
        if (part % 4 == 0 || part < 8) {
            std::snprintf(buf, sizeof buf,
                          "    DEF Mat_%d Material {\n      ambientColor 0.2 0.2 0.2\n"
                          "      diffuseColor %.6f %.6f %.6f\n      specularColor 0.5 0.5 0.5\n"
                          "      shininess 0.3\n    }\n",
                          part, rnd.real(0, 1), rnd.real(0, 1), rnd.real(0, 1));
        } else {
            std::snprintf(buf, sizeof buf, "    USE Mat_%d\n", (part / 4) * 4);
        }
        w += buf;
        std::snprintf(buf, sizeof buf, "    Transform {\n      translation %.4f %.4f %.4f\n      rotation 0 1 0 %.5f\n    }\n",
                      rnd.real(-20, 20), rnd.real(-20, 20), rnd.real(-20, 20), rnd.real(0, 6.28));
        w += buf;
        int points = 64 + int(rnd.next() % 256);
        w += "    Coordinate3 {\n      point [\n";
        for (int i = 0; i < points; ++i) {
            std::snprintf(buf, sizeof buf, "        %.6f %.6f %.6f%s\n", rnd.real(-1, 1), rnd.real(-1, 1),
                          rnd.real(-1, 1), i + 1 < points ? "," : "");
            w += buf;
        }
        w += "      ]\n    }\n    IndexedFaceSet {\n      coordIndex [\n";
        int faces = points * 2;
        for (int f = 0; f < faces; ++f) {
            std::snprintf(buf, sizeof buf, "        %u, %u, %u, -1%s\n", rnd.next() % points, rnd.next() % points,
                          rnd.next() % points, f + 1 < faces ? "," : "");
            w += buf;
        }
        w += "      ]\n    }\n  }\n";
    }
    w += "}\n";
    return w;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv)
{
    double megabytes = argc > 1 ? std::atof(argv[1]) : 4.0;
    std::string world = makeWorld(size_t(megabytes * 1024 * 1024));
    double mb = double(world.size()) / (1024.0 * 1024.0);
    QvNode::initNameDictionary();

    std::string path = "/tmp/bench_vrml_world.wrl";
    std::ofstream(path, std::ios::binary) << world;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }

    // Baseline: every character through the file source, nothing lexed.
    double baseline = 1e9;
    for (int run = 0; run < 3; ++run) {
        VmMappedFileSource source;
        source.Map(file);
        auto t0 = std::chrono::steady_clock::now();
        char c;
        size_t count = 0;
        while (source.get(c))
            count += size_t(c == '\n');
        auto t1 = std::chrono::steady_clock::now();
        baseline = std::min(baseline, seconds(t0, t1));
        if (count == 0)
            return 1;
    }

    double best = 1e9;
    int64_t peakHeld = 0;
    for (int run = 0; run < 3; ++run) {
        VmMappedFileSource source;
        source.Map(file);
        int64_t before = gLive.load();
        gPeak.store(before);
        auto t0 = std::chrono::steady_clock::now();
        QvNode* root = nullptr;
        bool ok = QvReadScene(&source, root);
        auto t1 = std::chrono::steady_clock::now();
        if (!ok || !root) {
            std::fprintf(stderr, "read failed\n");
            return 1;
        }
        best = std::min(best, seconds(t0, t1));
        peakHeld = std::max(peakHeld, gPeak.load() - before);
        QvReleaseTree(root);
    }
    CloseHandle(file);
    std::remove(path.c_str());

    double streamBest = 1e9;
    for (int run = 0; run < 3; ++run) {
        std::istringstream in(world);
        VmStreamSource source(&in);
        auto t0 = std::chrono::steady_clock::now();
        QvNode* root = nullptr;
        QvReadScene(&source, root);
        auto t1 = std::chrono::steady_clock::now();
        streamBest = std::min(streamBest, seconds(t0, t1));
        QvReleaseTree(root);
    }
    double treeMb = double(peakHeld) / (1024.0 * 1024.0);
    double bufferMb = double(VmMappedFileSource::kBlockSize) / (1024.0 * 1024.0);
    double heldMb = treeMb + bufferMb;
    std::printf("world: %.2f MB\n", mb);
    std::printf("read (file source): %.1f MB/s (%.3f s); baseline get loop %.1f MB/s; ratio read/baseline %.2f\n",
                mb / best, best, mb / baseline, baseline / best);
    std::printf("read (stream): %.1f MB/s\n", mb / streamBest);
    std::printf("peak memory: heap %.2f MB + file block %.2f MB = %.2f MB = %.2fx the file size\n", treeMb, bufferMb,
                heldMb, heldMb / mb);
    return 0;
}
