// Work that must grow in proportion to a world, not with its square: each
// case is run at two sizes, the second twice the first, and reports both
// times and their ratio (about 2 for linear work, about 4 for quadratic).
// Times are wall clock and, in brackets, CPU time of this process (or of
// the palix child), which a loaded machine disturbs less; each the better of
// two runs.
// - DEF names: a world of N named nodes (500,000 at the larger size), read
//   and released (each name goes into the source's DEF table, the node-name
//   dictionary and the name table, and leaves the dictionary again);
// - a long string: a quoted string left open to the end of a 20 MB file;
// - AsciiText: a world with a 1 MB AsciiText string, shown by palix as a
//   whole process (read, laid out, drawn), against palix showing an empty
//   world in the same run;
// - many textures: the browser loader asked for 20,000 texture files and
//   matching their 20,000 streams, in the order a browser delivers them;
// - DEF names alike under a weak hash: 40,000 names "n" + A + A for
//   24-character texts A, read and released;
// - an unknown node declaring 200,000 fields, each then given a value;
// - the crease normals of a fan of 400,000 triangles around the apex of a
//   cone (each face there takes its neighbours within the crease angle);
// - a flat fan of 200,000 triangles around one corner, smoothed, palix as a
//   process less an empty world;
// - a LOD of 100,000 children, palix as a process less an empty world;
// - a PointSet of 200,000 points, palix as a process less an empty world;
// - 4 million empty strings in one MFString of an unknown node, read and
//   released (each a text object of its own, counted by the value bound);
// - an AsciiText of 2 million empty strings, palix as a process less an
//   empty world;
// - a chain of 400,000 DEFs, each a Separator holding a USE of the one
//   before (a scene 400,000 levels deep in a text two deep), palix as a
//   process less an empty world: read, built down to the depth bound and
//   released;
// - 1,000,000 Info nodes all DEFed with one name, palix as a process less
//   an empty world (each node leaves the name's list when it goes).
// Target: every case within 2 s at its larger size (palix cases: 4 s), and
// a ratio below 3 (the cases from the DEF names alike on: below 2.5; the
// empty strings, the deep chain and the shared name: below 2.2).
// Then two figures of palix under load of its own making, without targets
// of their own here: a world of doubling DEF/USEs that is built up to the
// instance bound while its progress pictures are drawn (paced by their
// cost), shown from start to snapshot; and how long palix takes to end
// after a SIGTERM sent while it builds that world. Last, how long palix
// takes to end after a SIGTERM sent while it reads one field of 9 million
// empty strings, in the world and in an inline world (target: within 1 s).
//
//   bench_growth [SCALE]   (default 1: the sizes above; 0.5 halves them)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "scene/VmCreaseNormals.h"
#include "scene/VmUrlRequest.h"
#include "shell/VmBrowserLoader.h"
#include "shell/VmCommands.h"
#include "vrml/Vrml.h"
#include "windows.h"

NP_EXPORT(NPError) NP_Initialize(NPNetscapeFuncs* pFuncs);
NP_EXPORT(NPError) NP_Shutdown(void);

namespace {

constexpr double kTargetSeconds = 2.0, kLinearRatio = 3.0;
// palix showing a world of hundreds of thousands of shapes or triangles
// builds and draws it too.
constexpr double kPalixSeconds = 4.0, kStrictRatio = 2.5;
// Empty strings are the cheapest text per byte of memory they hold, a deep
// chain and one name on many nodes the cheapest nodes per level and per
// name: the work for them must stay linear, allocation and all.
constexpr double kTightRatio = 2.2;

struct Time {
  double wall = 0, cpu = 0;
};

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double Cpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

Time Measure(const std::function<void()>& work) {
  double w0 = Now(), c0 = Cpu();
  work();
  return {Now() - w0, Cpu() - c0};
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Reads a world file as the viewer does and releases what was read.
void ReadWorld(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "bench_growth: cannot open %s\n", path.c_str());
    std::exit(1);
  }
  QvNode::initNameDictionary();
  {
    VmMappedFileSource source;
    source.Map(file);
    QvNode* root = nullptr;
    QvReadScene(&source, root);
    QvReleaseTree(root);
  }
  CloseHandle(file);
}

// A world of n DEF names, each made by name(run, i). Names of their own for
// each run: the name table keeps every name it was given, and a run must not
// find the names of the one before.
std::string NamesWorld(long n, std::string (*name)(int run, long i)) {
  static int run = 0;
  ++run;
  std::string w = "#VRML V1.0 ascii\nSeparator {\n";
  for (long i = 0; i < n; ++i) w += "DEF " + name(run, i) + " Info { }\n";
  return w + "}\n";
}

std::string PartName(int run, long i) { return "Part" + std::to_string(run) + "_" + std::to_string(i); }

// "n" + A + A, A of 24 letters and digits: a hash that XORs each byte in at
// a shift repeating every 24 characters makes all of them alike.
std::string AlikeName(int run, long i) {
  char a[32];
  std::snprintf(a, sizeof a, "r%02dx%020ld", run % 100, i);
  std::string name = "n";
  name.append(a).append(a);
  return name;
}

// One node of a class the reader does not know, declaring n fields and
// then giving each a value.
std::string UnknownFieldsWorld(long n) {
  std::string w = "#VRML V1.0 ascii\nSeparator { Gadget { fields [ ";
  for (long i = 0; i < n; ++i) w.append(i ? ", SFFloat f" : "SFFloat f").append(std::to_string(i));
  w += " ]\n";
  for (long i = 0; i < n; ++i) w.append("f").append(std::to_string(i)).append(" 1\n");
  return w + "} }\n";
}

// n triangles around one corner, their outer corners on the unit circle at
// the height 0 and the shared corner at `apex`: 0 makes a flat fan, whose
// faces at the centre all take each other; above 0 a cone, each of whose
// faces at the apex has a normal of its own and takes its neighbours within
// the crease angle.
struct Fan {
  std::vector<float> points;
  std::vector<int32_t> indices;
};

Fan MakeFan(long n, float apex) {
  Fan f;
  f.points = {0, 0, apex};
  for (long i = 0; i < n; ++i) {
    const double t = 6.283185307179586 * double(i) / double(n);
    f.points.insert(f.points.end(), {float(std::cos(t)), float(std::sin(t)), 0.0f});
  }
  for (long i = 0; i < n; ++i) f.indices.insert(f.indices.end(), {0, int32_t(1 + i), int32_t(1 + (i + 1) % n), -1});
  return f;
}

std::string FanWorld(long n) {
  const Fan f = MakeFan(n, 0.0f);
  std::string w = "#VRML V1.0 ascii\nSeparator { ShapeHints { creaseAngle 0.5 }\nCoordinate3 { point [\n";
  char line[96];
  for (size_t i = 0; i < f.points.size(); i += 3) {
    std::snprintf(line, sizeof line, "%.7f %.7f %.7f,\n", f.points[i], f.points[i + 1], f.points[i + 2]);
    w += line;
  }
  w += "] }\nIndexedFaceSet { coordIndex [\n";
  for (int32_t v : f.indices) w += std::to_string(v) + (v < 0 ? ",\n" : ", ");
  return w + "] } }\n";
}

// The crease normals of a cone's fan, as the face set's normals are made.
void ConeNormals(long n) {
  const Fan f = MakeFan(n, 0.5f);
  int32_t corners = 0;
  std::vector<float> normals;
  std::vector<int32_t> sharing;
  VmGenerateCreaseNormals(int32_t(f.points.size() / 3), f.points.data(), int32_t(f.indices.size()), f.indices.data(),
                          0.5f, corners, normals, &sharing);
}

// A LOD of n children, each a cube somewhere else.
std::string LodWorld(long n) {
  std::string w = "#VRML V1.0 ascii\nSeparator { LOD { range [ 10, 20 ]\n";
  for (long i = 0; i < n; ++i)
    w += "Separator { Translation { translation " + std::to_string(i % 100) + " 0 0 } Cube { } }\n";
  return w + "} }\n";
}

std::string PointsWorld(long n) {
  std::string w = "#VRML V1.0 ascii\nSeparator { Coordinate3 { point [\n";
  char line[64];
  for (long i = 0; i < n; ++i) {
    std::snprintf(line, sizeof line, "%ld %ld 0,\n", i % 1000, i / 1000);
    w += line;
  }
  return w + "] } PointSet { } }\n";
}

// An unknown node with n empty strings in one MFString, or an AsciiText of
// n empty strings.
std::string EmptyStringsWorld(long n, bool asciiText) {
  std::string w = asciiText ? "#VRML V1.0 ascii\nSeparator { AsciiText { string ["
                            : "#VRML V1.0 ascii\nSeparator { Words { fields [ MFString w ] w [";
  w.reserve(w.size() + size_t(n) * 3 + 16);
  for (long i = 0; i < n; ++i) w += "\"\",";
  return w + "] } }\n";
}

std::string OpenStringWorld(long bytes) {
  return "#VRML V1.0 ascii\nInfo { string \"" + std::string(size_t(bytes), 'x');
}

// Twenty levels of two USEs of the level below: a million cubes asked for.
std::string DoublingWorld() {
  std::string t = "#VRML V1.0 ascii\nSeparator {\nDEF A0 Separator { Cube { width 0.01 height 0.01 depth 0.01 } }\n";
  for (int k = 1; k <= 20; ++k)
    t += "DEF A" + std::to_string(k) + " Separator { Translation { translation 0.001 0 0 } USE A" +
         std::to_string(k - 1) + " USE A" + std::to_string(k - 1) + " }\n";
  return t + "}\n";
}

// Seconds from a SIGTERM, sent `after` seconds into palix showing the
// world, until palix has ended; its exit status in `status`.
double SigtermLatency(const std::string& world, double after, int& status) {
  pid_t pid = fork();
  if (pid == 0) {
    execl(PALIX_PROGRAM, PALIX_PROGRAM, "--headless", "--module", PALIX_MODULE, "--size", "320x276", world.c_str(),
          (char*)nullptr);
    _exit(127);
  }
  usleep(useconds_t(after * 1e6));
  double sent = Now();
  kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  return Now() - sent;
}

// n DEFs, each a Separator holding a USE of the one before, under a
// Switch that shows none of them, and the last one USEd after it.
std::string ChainWorld(long n) {
  std::string t = "#VRML V1.0 ascii\nSwitch { whichChild -1\nDEF A0 Separator { Cube { } }\n";
  for (long k = 1; k < n; ++k)
    t.append("DEF A").append(std::to_string(k)).append(" Separator { USE A").append(std::to_string(k - 1)).append(" }\n");
  return t.append("}\nUSE A").append(std::to_string(n - 1)).append("\n");
}

// n Info nodes of one DEF name.
std::string SharedNameWorld(long n) {
  std::string t = "#VRML V1.0 ascii\nSeparator {\n";
  for (long k = 0; k < n; ++k) t += "DEF X Info { }\n";
  return t + "Cube { }\n}\n";
}

std::string TextWorld(long bytes) {
  return "#VRML V1.0 ascii\nSeparator { AsciiText { string \"" + std::string(size_t(bytes), 'x') + "\" } }\n";
}

// palix as its own process, showing the world and writing a snapshot.
Time Palix(const std::string& world, const std::string& png) {
  double w0 = Now();
  pid_t pid = fork();
  if (pid == 0) {
    execl(PALIX_PROGRAM, PALIX_PROGRAM, "--headless", "--module", PALIX_MODULE, "--size", "320x276", "--snapshot",
          png.c_str(), world.c_str(), (char*)nullptr);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Time t;
  t.wall = Now() - w0;
  t.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  return t;
}

NPError IgnoreGetURL(NPP, const char*, const char*) { return NPERR_NO_ERROR; }

class Request : public VmUrlRequest {
 public:
  explicit Request(const char* url) : VmUrlRequest(nullptr, kVmKindTexture, url) {}
};

// The fetch pass asks for every texture, then the browser streams each one
// back: new stream, stream as file, destroy stream.
void LoadTextures(long n) {
  VmBrowserLoader loader;
  std::vector<std::string> names;
  for (long i = 0; i < n; ++i) names.push_back("textures/Tex_" + std::to_string(i) + ".GIF");
  for (const std::string& name : names) loader.RequestURL(name.c_str(), new Request(name.c_str()), "file:///w/world.wrl", 0);
  for (const std::string& name : names) {
    std::string url = "file:///w/" + name;
    for (char& c : url) c = char(std::tolower((unsigned char)c));  // the browser's own spelling
    loader.SetStreamMimeType(url.c_str(), "image/gif");
    CString type;
    VmUrlRequest* request = nullptr;
    loader.TakeStreamRequest(url.c_str(), type, request);
    delete request;
    loader.RemoveURL(url.c_str());
  }
}

struct Case {
  const char* what;
  const char* unit;
  long small;
  std::function<Time(long)> run;
  double seconds = kTargetSeconds;
  double ratio = kLinearRatio;
};

}  // namespace

int main(int argc, char** argv) {
  double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  if (!(scale > 0)) scale = 1.0;
  setenv("PALIX_DISPLAY", "headless", 0);
  const std::string dir = "/tmp/palix_bench_growth_" + std::to_string(getpid());
  const std::string mkdir = "mkdir -p " + dir;
  if (std::system(mkdir.c_str()) != 0) return 1;
  const std::string world = dir + "/world.wrl", png = dir + "/shot.png", empty = dir + "/empty.wrl";
  WriteFile(empty, "#VRML V1.0 ascii\n");

  NPNetscapeFuncs browser{};
  browser.size = (uint16)NP_NETSCAPEFUNCS_SIZE;
  browser.version = (NP_VERSION_MAJOR << 8) | NP_VERSION_MINOR;
  browser.geturl = IgnoreGetURL;
  if (NP_Initialize(&browser) != NPERR_NO_ERROR) return 1;

  // palix showing an empty world: what every palix run costs anyway.
  Time floor = Palix(empty, png);
  for (int i = 0; i < 2; ++i) {
    Time t = Palix(empty, png);
    if (t.wall < floor.wall) floor = t;
  }

  auto PalixLessFloor = [&](const std::string& text) {
    WriteFile(world, text);
    Time t = Palix(world, png);
    return Time{t.wall - floor.wall, t.cpu - floor.cpu};
  };
  const Case cases[] = {
      {"DEF names", "names", long(250000 * scale),
       [&](long n) {
         WriteFile(world, NamesWorld(n, PartName));
         return Measure([&] { ReadWorld(world); });
       }},
      {"a string left open to the end of the file", "bytes", long(10 * 1024 * 1024 * scale),
       [&](long n) {
         WriteFile(world, OpenStringWorld(n));
         return Measure([&] { ReadWorld(world); });
       }},
      {"an AsciiText string, palix as a process less an empty world", "bytes", long(512 * 1024 * scale),
       [&](long n) { return PalixLessFloor(TextWorld(n)); }},
      {"textures asked of the browser and matched to their streams", "textures", long(10000 * scale),
       [&](long n) { return Measure([&] { LoadTextures(n); }); }},
      {"DEF names alike under a shift-and-XOR hash", "names", long(20000 * scale),
       [&](long n) {
         WriteFile(world, NamesWorld(n, AlikeName));
         return Measure([&] { ReadWorld(world); });
       },
       kTargetSeconds, kStrictRatio},
      {"fields declared by an unknown node", "fields", long(100000 * scale),
       [&](long n) {
         WriteFile(world, UnknownFieldsWorld(n));
         return Measure([&] { ReadWorld(world); });
       },
       kTargetSeconds, kStrictRatio},
      {"crease normals of a cone's fan of triangles round one corner", "triangles", long(200000 * scale),
       [&](long n) { return Measure([&] { ConeNormals(n); }); }, kTargetSeconds, kStrictRatio},
      {"a flat fan of triangles round one corner, palix as a process less an empty world", "triangles",
       long(100000 * scale), [&](long n) { return PalixLessFloor(FanWorld(n)); }, kPalixSeconds, kStrictRatio},
      {"children of a LOD, palix as a process less an empty world", "children", long(50000 * scale),
       [&](long n) { return PalixLessFloor(LodWorld(n)); }, kPalixSeconds, kStrictRatio},
      {"points of a PointSet, palix as a process less an empty world", "points", long(100000 * scale),
       [&](long n) { return PalixLessFloor(PointsWorld(n)); }, kPalixSeconds, kStrictRatio},
      {"empty strings in one MFString of an unknown node", "strings", long(2000000 * scale),
       [&](long n) {
         WriteFile(world, EmptyStringsWorld(n, false));
         return Measure([&] { ReadWorld(world); });
       },
       kTargetSeconds, kTightRatio},
      {"empty strings of an AsciiText, palix as a process less an empty world", "strings", long(1000000 * scale),
       [&](long n) { return PalixLessFloor(EmptyStringsWorld(n, true)); }, kPalixSeconds, kTightRatio},
      {"levels of a DEF/USE chain, palix as a process less an empty world", "levels", long(200000 * scale),
       [&](long n) { return PalixLessFloor(ChainWorld(n)); }, kPalixSeconds, kTightRatio},
      {"nodes of one DEF name, palix as a process less an empty world", "nodes", long(500000 * scale),
       [&](long n) { return PalixLessFloor(SharedNameWorld(n)); }, kPalixSeconds, kTightRatio},
  };
  std::printf("palix showing an empty world: %.2f s (%.2f s CPU)\n", floor.wall, floor.cpu);
  bool met = true;
  // The better of two runs at each size, taken in turn.
  auto better = [](Time x, Time y) { return Time{std::min(x.wall, y.wall), std::min(x.cpu, y.cpu)}; };
  for (const Case& c : cases) {
    Time a = c.run(c.small), b = c.run(2 * c.small);
    a = better(a, c.run(c.small));
    b = better(b, c.run(2 * c.small));
    double ratio = a.wall > 0 ? b.wall / a.wall : 0, cpuRatio = a.cpu > 0 ? b.cpu / a.cpu : 0;
    bool ok = b.wall <= c.seconds && std::min(ratio, cpuRatio) < c.ratio;
    met = met && ok;
    std::printf("%s: %ld %s %.2f s (%.2f s CPU), %ld %s %.2f s (%.2f s CPU); twice the size takes %.2fx (CPU %.2fx)"
                " %s\n",
                c.what, c.small, c.unit, a.wall, a.cpu, 2 * c.small, c.unit, b.wall, b.cpu, ratio, cpuRatio,
                ok ? "" : "MISSED");
  }
  WriteFile(world, DoublingWorld());
  Time doubling = Palix(world, png);
  std::printf("doubling DEF/USEs built to the instance bound with paced pictures: %.2f s (%.2f s CPU)\n", doubling.wall,
              doubling.cpu);
  int status = 0;
  double latency = SigtermLatency(world, std::min(2.0, doubling.wall / 2), status);
  std::printf("SIGTERM while that world builds: palix ended %.2f s later, exit status %d\n", latency,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  // A huge field read, in the world itself (on its load thread) and in an
  // inline world (on the user-interface thread): up to the value bound.
  const std::string part = dir + "/part.wrl";
  WriteFile(part, EmptyStringsWorld(9000000, false));
  WriteFile(world, "#VRML V1.0 ascii\nSeparator { Cube { } WWWInline { name \"part.wrl\" } }\n");
  for (const std::string& shown : {part, world}) {
    double late = SigtermLatency(shown, 1.0, status);
    std::printf("SIGTERM while one field of 9 million empty strings is read %s: palix ended %.2f s later, exit status"
                " %d %s\n",
                shown == part ? "in the world" : "in an inline world", late, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                late < 1.0 ? "" : "MISSED (1 s)");
    met = met && late < 1.0;
  }
  NP_Shutdown();
  const std::string rm = "rm -rf " + dir;
  (void)std::system(rm.c_str());
  std::printf("targets (%.0f s at the larger size, %.0f s for palix cases from the DEF names alike on; a ratio below"
              " %.0f, or %.1f from the DEF names alike on, %.1f for the DEF/USE chain and the shared name): %s\n",
              kTargetSeconds, kPalixSeconds, kLinearRatio, kStrictRatio, kTightRatio, met ? "met" : "MISSED");
  return met ? 0 : 2;
}
