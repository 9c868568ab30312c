#include "scene/VmTriangulator.h"

#include "scene/VmEdgeSweep.h"
#include "scene/VmRandom.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Coordinates closer than this are the same; level points are ordered by x.
constexpr double kEpsilon = 1e-7;
// The unbounded trapezoids reach this far.
constexpr double kInfinity = 1073741824.0;
// Factor applied to u of a vertex that repeats its predecessor exactly, so
// that no segment has zero length (1.0001 as a float).
constexpr double kNudge = 1.0000999999974738;
// log2(x) is ln(x) times this.
constexpr double kLog2Factor = 1.4426950420544162;
constexpr int32_t kFailureCode = 666;
constexpr uint32_t kSeed = 17;

// Table sizes per N = n + 2.
constexpr int kNodesPerVertex = 40;
constexpr int kTrapezoidsPerVertex = 20;
constexpr int kChainEntriesPerVertex = 20;

enum NodeType { kXNode = 1, kYNode = 2, kSinkNode = 3 };
enum TrapezoidState { kValid = 1, kInvalid = 2 };
enum Side { kLeftSide = 1, kRightSide = 2 };
enum Direction { kFromUp = 1, kFromDown = 2 };

[[noreturn]] void Fail()
{
    throw VmExTriangulation{kFailureCode};
}

struct Point {
    double x = 0.0;
    double y = 0.0;
};

struct QueryNode {
    int type = 0;
    int segment = 0;
    Point point;
    int trapezoid = 0;
    int parent = 0;
    int left = 0;   // x-node: left of the segment; y-node: below the point
    int right = 0;  // x-node: right of the segment; y-node: above the point
};

struct Trapezoid {
    int lseg = 0;
    int rseg = 0;
    Point hi;
    Point lo;
    int u0 = 0, u1 = 0;  // upper neighbours
    int d0 = 0, d1 = 0;  // lower neighbours
    int sink = 0;
    int usave = 0;       // third upper neighbour kept while a segment threads through
    int uside = 0;
    int state = 0;
};

struct Segment {
    Point v0;
    Point v1;
    int inserted = 0;
    int root0 = 0;  // where to start locating v0
    int root1 = 0;  // where to start locating v1
};

struct ChainEntry {
    int vertex = 0;
    int next = 0;
    int prev = 0;
    int marked = 0;
};

struct VertexRecord {
    Point pt;
    int vnext[4] = {0, 0, 0, 0};  // next vertex on each chain through this vertex
    int vpos[4] = {0, 0, 0, 0};   // this vertex's position in each chain
    int nextfree = 0;
};

struct Triangle {
    int v[3] = {0, 0, 0};
};

// A fixed-size table whose every access is checked: an index outside it is
// an impossible state of the algorithm and ends the triangulation, instead
// of reading or writing outside the table.
//
// The tables are sized for the worst case, many times what a polygon uses.
// So they come zero-filled from calloc, which for large sizes hands out
// untouched pages, and are kept for the next polygon, which clears only the
// entries the last one wrote: a face of many corners pays for the entries
// it uses, not for the whole table. (All-zero bytes are the entries'
// initial values.)
template <class T>
class Table {
    static_assert(std::is_trivially_copyable<T>::value, "entries are cleared as bytes");

public:
    void Reset(int size)
    {
        if (size > m_capacity) {
            Clear();
            T* items = static_cast<T*>(std::calloc(static_cast<size_t>(size), sizeof(T)));
            if (!items)
                throw std::bad_alloc();
            m_items.reset(items);
            m_capacity = size;
        } else if (m_used > 0) {
            std::memset(static_cast<void*>(m_items.get()), 0, static_cast<size_t>(m_used) * sizeof(T));
        }
        m_size = size;
        m_used = 0;
    }
    void Clear()
    {
        m_items.reset();
        m_capacity = m_size = m_used = 0;
    }
    int Size() const { return m_size; }
    // Every write goes through here, so m_used bounds what Reset clears.
    T& operator[](int i)
    {
        if (i < 0 || i >= m_size)
            Fail();
        if (i >= m_used)
            m_used = i + 1;
        return m_items.get()[i];
    }
    const T& operator[](int i) const
    {
        if (i < 0 || i >= m_size)
            Fail();
        return m_items.get()[i];
    }

private:
    struct FreeItems {
        void operator()(T* items) const { std::free(items); }
    };
    std::unique_ptr<T, FreeItems> m_items;
    int m_capacity = 0;
    int m_size = 0;
    int m_used = 0;
};

bool FpEqual(double s, double t)
{
    return std::fabs(s - t) <= kEpsilon;
}

// P above Q: higher y, or level (within the tolerance) and further right.
bool Greater(const Point& p, const Point& q)
{
    if (p.y > q.y + kEpsilon)
        return true;
    if (p.y < q.y - kEpsilon)
        return false;
    return p.x > q.x;
}

bool Equal(const Point& p, const Point& q)
{
    return FpEqual(p.y, q.y) && FpEqual(p.x, q.x);
}

bool GreaterEqual(const Point& p, const Point& q)
{
    if (p.y > q.y + kEpsilon)
        return true;
    if (p.y < q.y - kEpsilon)
        return false;
    return p.x >= q.x;
}

bool Less(const Point& p, const Point& q)
{
    if (p.y < q.y - kEpsilon)
        return true;
    if (p.y > q.y + kEpsilon)
        return false;
    return p.x < q.x;
}

// (b - a) x (c - a): positive when a, b, c turn counter-clockwise.
double Cross(const Point& a, const Point& b, const Point& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

double Log2(double x)
{
    return std::log(x) * kLog2Factor;
}

// log*(n), read as: the largest h >= 0 for which log2 applied h times to n
// still gives a value of at least 1 (-1 for n < 1). This is the number of
// times log2 can be applied while the value it is applied to is at least 1,
// minus 1. With this reading every phase's divisor in PhaseEnd is at least
// 1, so the phases never run past the n segments.
int LogStar(int n)
{
    int applied = 0;
    for (double v = n; v >= 1.0; ++applied)
        v = Log2(v);
    return applied - 1;
}

// N(n, h) = ceil(n / log2 applied h times to n): the last position of the
// random order that phase h inserts.
int PhaseEnd(int n, int h)
{
    double v = n;
    for (int i = 0; i < h; ++i)
        v = Log2(v);
    return static_cast<int>(std::ceil(static_cast<double>(n) / v));
}

} // namespace

struct VmTriangulatorTables {
    int n = 0;     // vertices of the polygon
    int size = 0;  // N = n + 2

    Table<QueryNode> qs;
    Table<Trapezoid> tr;
    Table<Segment> seg;
    Table<ChainEntry> mchain;
    Table<VertexRecord> vert;
    Table<int> mon;
    Table<int> visited;
    Table<int> order;
    Table<Triangle> triangles;

    int nextNode = 1;
    int nextTrapezoid = 1;
    int chainCount = 0;
    int monCount = 0;
    int triangleCount = 0;
    int orderPosition = 1;
    bool mirrored = false;

    VmRandom random;

    // Sizes the tables for a polygon of vertexCount corners and clears them.
    void Allocate(int vertexCount);

    // Set-up and the crossing test.
    bool SetUp(const int32_t* indices, const float* points, int pointCount);
    bool EdgesMeet() const;

    // Trapezoidation.
    int PrevSegment(int s) const { return s == 1 ? n : s - 1; }
    int NextSegment(int s) const { return s == n ? 1 : s + 1; }
    void MakeRandomOrder();
    int ChooseSegment();
    int NewNode(int type, int parent);
    int NewSink(int parent, int t);
    int NewTrapezoid();
    bool IsLeftOf(int segnum, const Point& v) const;
    bool Inserted(int segnum, bool lastPoint) const;
    int LocateEndpoint(const Point& v, const Point& vo, int root) const;
    int InitQueryStructure(int segnum);
    int SplitAtPoint(const Point& v, const Point& vo, int root, int segnum, int& lowerPart);
    void AddSegment(int segnum);
    void ThreadUpperNeighbours(int t, int tn, const Point& lower);
    void MergeTrapezoids(int segnum, int tfirst, int tlast, int side);
    void FindNewRoots(int segnum);
    void ConstructTrapezoids();

    // Monotone decomposition.
    bool InsidePolygon(int t) const;
    int NewMonotone();
    int NewChainElement();
    void VertexPositions(int v0, int v1, int& ip, int& iq) const;
    int ChainToward(int from, int to) const;
    int MakeNewMonotonePolygon(int mcur, int v0, int v1);
    void TraversePolygon(int mcur, int trnum, int from, int dir);
    int MonotonateTrapezoids();

    // Triangulation of the monotone polygons.
    void EmitTriangle(int a, int b, int c);
    void TriangulateSinglePolygon(int posmax, bool leftIsSingle);
    void TriangulateMonotonePolygons(int polygons);
};

void VmTriangulatorTables::Allocate(int vertexCount)
{
    // The largest table must stay countable in an int.
    if (vertexCount > std::numeric_limits<int>::max() / kNodesPerVertex - 2)
        Fail();
    n = vertexCount;
    size = vertexCount + 2;
    qs.Reset(kNodesPerVertex * size);
    tr.Reset(kTrapezoidsPerVertex * size);
    seg.Reset(size);
    mchain.Reset(kChainEntriesPerVertex * size);
    vert.Reset(size);
    mon.Reset(size);
    visited.Reset(kTrapezoidsPerVertex * size);
    order.Reset(size);
    triangles.Reset(size);
    nextNode = 1;
    nextTrapezoid = 1;
    chainCount = 0;
    monCount = 0;
    triangleCount = 0;
    orderPosition = 1;
    mirrored = false;
}

bool VmTriangulatorTables::SetUp(const int32_t* indices, const float* points, int pointCount)
{
    for (int i = 0; i < n; ++i) {
        if (indices[i] < 0 || (pointCount >= 0 && indices[i] >= pointCount))
            return false;
    }
    auto at = [&](int i) { return points + 3 * static_cast<ptrdiff_t>(indices[i]); };

    // Newell normal: the sum of the cross products of consecutive points.
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float* p = at(i);
        const float* q = at((i + 1) % n);
        nx += p[1] * q[2] - p[2] * q[1];
        ny += p[2] * q[0] - p[0] * q[2];
        nz += p[0] * q[1] - p[1] * q[0];
    }
    // Keep the two coordinates across the largest component; ties go to x,
    // then y.
    const float ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    int uAxis = 0, vAxis = 1;
    if (ax >= ay && ax >= az) {
        uAxis = 1;
        vAxis = 2;
    } else if (ay >= az) {
        uAxis = 0;
        vAxis = 2;
    }
    std::vector<Point> uv(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        uv[i].x = at(i)[uAxis];
        uv[i].y = at(i)[vAxis];
    }

    // Make the polygon counter-clockwise in (u, v).
    double area = 0.0;
    for (int i = 0; i < n; ++i) {
        const Point& p = uv[i];
        const Point& q = uv[(i + 1) % n];
        area += p.x * q.y - q.x * p.y;
    }
    mirrored = area < 0.0;
    if (mirrored) {
        for (Point& p : uv)
            p.x = -p.x;
    }

    // A vertex repeating its predecessor would make a segment of no length.
    for (int i = 1; i < n; ++i) {
        if (uv[i].x == uv[i - 1].x && uv[i].y == uv[i - 1].y)
            uv[i].x *= kNudge;
    }
    if (uv[0].x == uv[n - 1].x && uv[0].y == uv[n - 1].y)
        uv[0].x *= kNudge;

    for (int i = 1; i <= n; ++i) {
        Segment& s = seg[i];
        s.v0 = uv[i - 1];
        s.v1 = uv[i % n];
    }
    return true;
}

// The corners in single precision, as the crossing test takes them.
bool VmTriangulatorTables::EdgesMeet() const
{
    std::vector<float> corners(2 * static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) {
        corners[2 * static_cast<size_t>(i - 1)] = static_cast<float>(seg[i].v0.x);
        corners[2 * static_cast<size_t>(i - 1) + 1] = static_cast<float>(seg[i].v0.y);
    }
    return VmPolygonEdgesMeet(corners.data(), n);
}

void VmTriangulatorTables::MakeRandomOrder()
{
    random.Seed(kSeed);
    std::vector<int> q(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i)
        q[i] = i;
    for (int i = 1; i <= n; ++i) {
        // One value reaches only 0 .. 32767. Beyond that a second value
        // extends it (to 30 bits), so that a face of more corners still gets
        // a uniform order: with one value a segment never moves more than
        // 32767 places, and the nearly sequential order that leaves makes
        // the search structure deep and the trapezoidation far slower.
        const int range = n - i + 1;
        int value = random.Next();
        if (range > VmRandom::kMax + 1)
            value = value * (VmRandom::kMax + 1) + random.Next();
        int m = value % range;
        order[i] = q[i + m];
        if (m != 0)
            q[i + m] = q[i];
    }
    orderPosition = 1;
}

int VmTriangulatorTables::ChooseSegment()
{
    return order[orderPosition++];
}

int VmTriangulatorTables::NewNode(int type, int parent)
{
    if (nextNode >= qs.Size())
        Fail();
    const int i = nextNode++;
    qs[i].type = type;
    qs[i].parent = parent;
    return i;
}

// A sink node for trapezoid t, which then points back at it.
int VmTriangulatorTables::NewSink(int parent, int t)
{
    const int i = NewNode(kSinkNode, parent);
    qs[i].trapezoid = t;
    tr[t].sink = i;
    return i;
}

int VmTriangulatorTables::NewTrapezoid()
{
    if (nextTrapezoid >= tr.Size())
        Fail();
    int t = nextTrapezoid++;
    tr[t].lseg = tr[t].rseg = 0;
    tr[t].state = kValid;
    return t;
}

// Whether v lies left of the segment, seen along its lower-to-upper
// direction; a point level with an endpoint is decided by x.
bool VmTriangulatorTables::IsLeftOf(int segnum, const Point& v) const
{
    const Segment& s = seg[segnum];
    const bool upwards = Greater(s.v1, s.v0);
    const Point& lower = upwards ? s.v0 : s.v1;
    const Point& upper = upwards ? s.v1 : s.v0;
    double area;
    if (FpEqual(s.v1.y, v.y))
        area = v.x < s.v1.x ? 1.0 : -1.0;
    else if (FpEqual(s.v0.y, v.y))
        area = v.x < s.v0.x ? 1.0 : -1.0;
    else
        area = Cross(lower, upper, v);
    return area > 0.0;
}

// Whether the neighbouring segment sharing the first (or last) endpoint of
// segnum is in the structure, which means that endpoint already is.
bool VmTriangulatorTables::Inserted(int segnum, bool lastPoint) const
{
    return seg[lastPoint ? NextSegment(segnum) : PrevSegment(segnum)].inserted != 0;
}

// The trapezoid holding v, searched from root; vo is the other endpoint of
// v's segment, which decides where v goes when it is already a node.
int VmTriangulatorTables::LocateEndpoint(const Point& v, const Point& vo, int root) const
{
    int r = root;
    for (int steps = 0;; ++steps) {
        if (steps > nextNode)
            Fail();  // the search structure has a cycle
        const QueryNode& node = qs[r];
        switch (node.type) {
        case kSinkNode:
            return node.trapezoid;
        case kYNode:
            if (Greater(v, node.point))
                r = node.right;
            else if (Equal(v, node.point))
                r = Greater(vo, node.point) ? node.right : node.left;
            else
                r = node.left;
            break;
        case kXNode: {
            const Segment& s = seg[node.segment];
            if (Equal(v, s.v0) || Equal(v, s.v1)) {
                // v is an endpoint of this segment: its own segment decides.
                if (FpEqual(v.y, vo.y))
                    r = vo.x < v.x ? node.left : node.right;
                else
                    r = IsLeftOf(node.segment, vo) ? node.left : node.right;
            } else {
                r = IsLeftOf(node.segment, v) ? node.left : node.right;
            }
            break;
        }
        default:
            Fail();
        }
    }
}

int VmTriangulatorTables::InitQueryStructure(int segnum)
{
    const Segment& s = seg[segnum];
    const Point top = Greater(s.v0, s.v1) ? s.v0 : s.v1;
    const Point bottom = Greater(s.v0, s.v1) ? s.v1 : s.v0;

    // A y-node at the upper endpoint over a y-node at the lower one over an
    // x-node for the segment; four sinks for the four trapezoids.
    const int root = NewNode(kYNode, 0);
    qs[root].point = top;
    const int lower = NewNode(kYNode, root);
    qs[lower].point = bottom;
    const int xnode = NewNode(kXNode, lower);
    qs[xnode].segment = segnum;
    qs[root].left = lower;
    qs[lower].right = xnode;

    int t1 = NewTrapezoid();  // middle left
    int t2 = NewTrapezoid();  // middle right
    int t3 = NewTrapezoid();  // below
    int t4 = NewTrapezoid();  // above

    tr[t1].hi = tr[t2].hi = tr[t4].lo = top;
    tr[t1].lo = tr[t2].lo = tr[t3].hi = bottom;
    tr[t4].hi.x = tr[t4].hi.y = kInfinity;
    tr[t3].lo.x = tr[t3].lo.y = -kInfinity;
    tr[t1].rseg = tr[t2].lseg = segnum;
    tr[t1].u0 = tr[t2].u0 = t4;
    tr[t1].d0 = tr[t2].d0 = t3;
    tr[t4].d0 = tr[t3].u0 = t1;
    tr[t4].d1 = tr[t3].u1 = t2;

    qs[root].right = NewSink(root, t4);
    qs[lower].left = NewSink(lower, t3);
    qs[xnode].left = NewSink(xnode, t1);
    qs[xnode].right = NewSink(xnode, t2);

    seg[segnum].inserted = 1;
    return root;
}

// Splits the trapezoid holding the new endpoint v by a y-node at v. Returns
// the upper part; lowerPart receives the lower part.
int VmTriangulatorTables::SplitAtPoint(const Point& v, const Point& vo, int root, int segnum,
                                       int& lowerPart)
{
    int tu = LocateEndpoint(v, vo, root);
    int tl = NewTrapezoid();
    tr[tl] = tr[tu];
    tr[tl].state = kValid;
    tr[tu].lo = tr[tl].hi = v;
    tr[tu].d0 = tl;
    tr[tu].d1 = 0;
    tr[tl].u0 = tu;
    tr[tl].u1 = 0;

    // The lower neighbours now hang below the lower part.
    for (int d : {tr[tl].d0, tr[tl].d1}) {
        if (d > 0) {
            if (tr[d].u0 == tu)
                tr[d].u0 = tl;
            if (tr[d].u1 == tu)
                tr[d].u1 = tl;
        }
    }

    // The trapezoid's sink becomes a y-node over the two parts' sinks.
    int sk = tr[tu].sink;
    qs[sk].type = kYNode;
    qs[sk].point = v;
    qs[sk].segment = segnum;
    qs[sk].right = NewSink(sk, tu);
    qs[sk].left = NewSink(sk, tl);
    lowerPart = tl;
    return tu;
}

// Upper neighbours of the two halves t (left) and tn (right) of a trapezoid
// just split by the segment whose lower endpoint is `lower`.
void VmTriangulatorTables::ThreadUpperNeighbours(int t, int tn, const Point& lower)
{
    if (tr[t].u0 > 0 && tr[t].u1 > 0) {
        // The segment continues from the trapezoid above.
        if (tr[t].usave > 0) {
            // Three upper neighbours: the saved one goes to its side.
            if (tr[t].uside == kLeftSide) {
                tr[tn].u0 = tr[t].u1;
                tr[t].u1 = -1;
                tr[tn].u1 = tr[t].usave;
                tr[tr[t].u0].d0 = t;
                tr[tr[tn].u0].d0 = tn;
                tr[tr[tn].u1].d0 = tn;
            } else {
                tr[tn].u1 = -1;
                tr[tn].u0 = tr[t].u1;
                tr[t].u1 = tr[t].u0;
                tr[t].u0 = tr[t].usave;
                tr[tr[t].u0].d0 = t;
                tr[tr[t].u1].d0 = t;
                tr[tr[tn].u0].d0 = tn;
            }
            tr[t].usave = tr[tn].usave = 0;
        } else {
            tr[tn].u0 = tr[t].u1;
            tr[t].u1 = tr[tn].u1 = -1;
            tr[tr[tn].u0].d0 = tn;
        }
        return;
    }

    // A fresh segment, or an upward cusp at an endpoint already present.
    int above = tr[t].u0;
    int td0 = tr[above].d0;
    int td1 = tr[above].d1;
    if (td0 > 0 && td1 > 0) {
        if (tr[td0].rseg > 0 && !IsLeftOf(tr[td0].rseg, lower)) {
            tr[t].u0 = tr[t].u1 = tr[tn].u1 = -1;
            tr[tr[tn].u0].d1 = tn;
        } else {
            // The cusp opens to the left.
            tr[tn].u0 = tr[tn].u1 = tr[t].u1 = -1;
            tr[tr[t].u0].d0 = t;
        }
    } else {
        tr[tr[t].u0].d0 = t;
        tr[tr[t].u0].d1 = tn;
    }
}

void VmTriangulatorTables::AddSegment(int segnum)
{
    Segment s = seg[segnum];
    bool swapped = false;
    if (Greater(s.v1, s.v0)) {
        // Work with the upper endpoint in v0.
        std::swap(s.v0, s.v1);
        std::swap(s.root0, s.root1);
        swapped = true;
    }

    int tfirst, tlast;
    bool tribot = false;
    int lowerPart = 0;
    if (!Inserted(segnum, swapped)) {
        SplitAtPoint(s.v0, s.v1, s.root0, segnum, lowerPart);
        tfirst = lowerPart;
    } else {
        tfirst = LocateEndpoint(s.v0, s.v1, s.root0);
    }
    if (!Inserted(segnum, !swapped)) {
        tlast = SplitAtPoint(s.v1, s.v0, s.root1, segnum, lowerPart);
    } else {
        tlast = LocateEndpoint(s.v1, s.v0, s.root1);
        tribot = true;
    }

    // Thread the segment downwards, splitting every trapezoid it crosses
    // into a left part (the old trapezoid) and a right part (a new one).
    int tfirstr = 0, tlastr = 0;
    int t = tfirst;
    const int limit = tr.Size();
    for (int steps = 0; t > 0 && GreaterEqual(tr[t].lo, tr[tlast].lo); ++steps) {
        if (steps > limit)
            Fail();
        // The trapezoid's sink becomes an x-node over the left part (the
        // old trapezoid) and the right part (a new one).
        int sk = tr[t].sink;
        int tn = NewTrapezoid();
        qs[sk].type = kXNode;
        qs[sk].segment = segnum;
        qs[sk].left = NewSink(sk, t);
        qs[sk].right = NewSink(sk, tn);

        if (t == tfirst)
            tfirstr = tn;
        if (Equal(tr[t].lo, tr[tlast].lo))
            tlastr = tn;

        tr[tn] = tr[t];
        tr[tn].state = kValid;
        tr[tn].sink = qs[sk].right;
        const int tSaved = t;
        const int tnSaved = tn;

        const bool bottomAtLast =
            FpEqual(tr[t].lo.y, tr[tlast].lo.y) && FpEqual(tr[t].lo.x, tr[tlast].lo.x) && tribot;

        if (tr[t].d0 <= 0 && tr[t].d1 <= 0) {
            Fail();  // a crossed trapezoid always has something below
        } else if (tr[t].d0 <= 0 || tr[t].d1 <= 0) {
            // One trapezoid below: both halves become its upper neighbours.
            const bool viaD0 = tr[t].d0 > 0;
            const int below = viaD0 ? tr[t].d0 : tr[t].d1;
            ThreadUpperNeighbours(t, tn, s.v1);
            if (bottomAtLast) {
                // The bottom is a cusp with the neighbouring segment.
                int other = swapped ? PrevSegment(segnum) : NextSegment(segnum);
                if (other > 0 && IsLeftOf(other, s.v0)) {
                    tr[below].u0 = t;
                    tr[tn].d0 = tr[tn].d1 = -1;
                } else {
                    tr[below].u1 = tn;
                    tr[t].d0 = tr[t].d1 = -1;
                }
            } else {
                if (tr[below].u0 > 0 && tr[below].u1 > 0) {
                    if (tr[below].u0 == t) {
                        tr[below].usave = tr[below].u1;
                        tr[below].uside = kLeftSide;
                    } else {
                        tr[below].usave = tr[below].u0;
                        tr[below].uside = kRightSide;
                    }
                }
                tr[below].u0 = t;
                tr[below].u1 = tn;
            }
            t = viaD0 ? tr[t].d0 : tr[t].d1;
        } else {
            // Two trapezoids below: find which one the segment enters.
            bool intoD0;
            if (FpEqual(tr[t].lo.y, s.v0.y)) {
                intoD0 = tr[t].lo.x > s.v0.x;
            } else {
                Point crossing;
                crossing.y = tr[t].lo.y;
                double along = (crossing.y - s.v0.y) / (s.v1.y - s.v0.y);
                crossing.x = s.v0.x + along * (s.v1.x - s.v0.x);
                intoD0 = Less(crossing, tr[t].lo);
            }

            ThreadUpperNeighbours(t, tn, s.v1);

            int next;
            if (bottomAtLast) {
                // Only at the lowest trapezoid, when the lower endpoint was
                // already in the structure.
                tr[tr[t].d0].u0 = t;
                tr[tr[t].d0].u1 = -1;
                tr[tr[t].d1].u0 = tn;
                tr[tr[t].d1].u1 = -1;
                tr[tn].d0 = tr[t].d1;
                tr[t].d1 = tr[tn].d1 = -1;
                next = tr[t].d1;
            } else if (intoD0) {
                tr[tr[t].d0].u0 = t;
                tr[tr[t].d0].u1 = tn;
                tr[tr[t].d1].u0 = tn;
                tr[tr[t].d1].u1 = -1;
                tr[t].d1 = -1;
                next = tr[t].d0;
            } else {
                tr[tr[t].d0].u0 = t;
                tr[tr[t].d0].u1 = -1;
                tr[tr[t].d1].u0 = t;
                tr[tr[t].d1].u1 = tn;
                tr[tn].d0 = tr[t].d1;
                tr[tn].d1 = -1;
                next = tr[t].d1;
            }
            t = next;
        }

        tr[tSaved].rseg = segnum;
        tr[tnSaved].lseg = segnum;
    }

    if (tfirstr <= 0 || tlastr <= 0)
        Fail();
    MergeTrapezoids(segnum, tfirst, tlast, kLeftSide);
    MergeTrapezoids(segnum, tfirstr, tlastr, kRightSide);
    seg[segnum].inserted = 1;
}

// Joins consecutive trapezoids on one side of the new segment that are
// bounded by the same two segments. Each of the parts was made by this
// segment's split, so each has exactly one parent in the search structure.
void VmTriangulatorTables::MergeTrapezoids(int segnum, int tfirst, int tlast, int side)
{
    int t = tfirst;
    const int limit = 2 * tr.Size();
    for (int steps = 0; t > 0 && GreaterEqual(tr[t].lo, tr[tlast].lo); ++steps) {
        if (steps > limit)
            Fail();
        int tnext = 0;
        bool below;
        if (side == kLeftSide) {
            below = ((tnext = tr[t].d0) > 0 && tr[tnext].rseg == segnum) ||
                    ((tnext = tr[t].d1) > 0 && tr[tnext].rseg == segnum);
        } else {
            below = ((tnext = tr[t].d0) > 0 && tr[tnext].lseg == segnum) ||
                    ((tnext = tr[t].d1) > 0 && tr[tnext].lseg == segnum);
        }
        if (below && tr[t].lseg == tr[tnext].lseg && tr[t].rseg == tr[tnext].rseg) {
            // Replace tnext's sink by t's in its parent.
            int parent = qs[tr[tnext].sink].parent;
            if (qs[parent].left == tr[tnext].sink)
                qs[parent].left = tr[t].sink;
            else
                qs[parent].right = tr[t].sink;

            // t takes over tnext's lower neighbours.
            tr[t].d0 = tr[tnext].d0;
            tr[t].d1 = tr[tnext].d1;
            for (int d : {tr[t].d0, tr[t].d1}) {
                if (d > 0) {
                    if (tr[d].u0 == tnext)
                        tr[d].u0 = t;
                    else if (tr[d].u1 == tnext)
                        tr[d].u1 = t;
                }
            }
            tr[t].lo = tr[tnext].lo;
            tr[tnext].state = kInvalid;
        } else {
            t = tnext;
        }
    }
}

// Between phases: a segment not yet inserted starts its later searches at
// the sinks where its endpoints lie now.
void VmTriangulatorTables::FindNewRoots(int segnum)
{
    Segment& s = seg[segnum];
    if (s.inserted)
        return;
    s.root0 = tr[LocateEndpoint(s.v0, s.v1, s.root0)].sink;
    s.root1 = tr[LocateEndpoint(s.v1, s.v0, s.root1)].sink;
}

void VmTriangulatorTables::ConstructTrapezoids()
{
    int root = InitQueryStructure(ChooseSegment());
    for (int i = 1; i <= n; ++i)
        seg[i].root0 = seg[i].root1 = root;

    const int phases = LogStar(n);
    for (int h = 1; h <= phases; ++h) {
        for (int i = PhaseEnd(n, h - 1) + 1; i <= PhaseEnd(n, h); ++i)
            AddSegment(ChooseSegment());
        for (int i = 1; i <= n; ++i)
            FindNewRoots(i);
    }
    for (int i = PhaseEnd(n, phases) + 1; i <= n; ++i)
        AddSegment(ChooseSegment());
}

// A trapezoid inside the polygon with a cusp at one end: bounded on both
// sides, open above or below, and its right segment runs upwards (the
// polygon is counter-clockwise, so the inside is left of upward segments).
bool VmTriangulatorTables::InsidePolygon(int t) const
{
    const Trapezoid& trap = tr[t];
    if (trap.state != kValid)
        return false;
    if (trap.lseg <= 0 || trap.rseg <= 0)
        return false;
    if ((trap.u0 <= 0 && trap.u1 <= 0) || (trap.d0 <= 0 && trap.d1 <= 0))
        return Greater(seg[trap.rseg].v1, seg[trap.rseg].v0);
    return false;
}

int VmTriangulatorTables::NewMonotone()
{
    if (monCount + 1 >= mon.Size())
        Fail();
    return ++monCount;
}

int VmTriangulatorTables::NewChainElement()
{
    if (chainCount + 1 >= mchain.Size())
        Fail();
    return ++chainCount;
}

namespace {

// An ordering of the turn from (p, next) to (p, target): larger for a
// smaller counter-clockwise turn. Candidates of no length are never chosen.
double TurnKey(const Point& p, const Point& next, const Point& target, bool& usable)
{
    const double x0 = next.x - p.x, y0 = next.y - p.y;
    const double x1 = target.x - p.x, y1 = target.y - p.y;
    const double length = std::sqrt(x0 * x0 + y0 * y0) * std::sqrt(x1 * x1 + y1 * y1);
    usable = length > 0.0;
    if (!usable)
        return 0.0;
    const double cosine = (x0 * x1 + y0 * y1) / length;
    if (x0 * y1 - y0 * x1 >= 0.0)
        return cosine;
    return -cosine - 2.0;
}

} // namespace

// For the diagonal (v0, v1): which of the chains through v0 and v1 it
// splits. From v0, the chain whose next vertex is reached first turning
// from the diagonal; likewise from v1.
void VmTriangulatorTables::VertexPositions(int v0, int v1, int& ip, int& iq) const
{
    ip = ChainToward(v0, v1);
    iq = ChainToward(v1, v0);
}

int VmTriangulatorTables::ChainToward(int from, int to) const
{
    const VertexRecord& vp = vert[from];
    const Point& target = vert[to].pt;
    int chosen = -1;
    double best = -4.0;
    for (int i = 0; i < 4; ++i) {
        if (vp.vnext[i] <= 0)
            continue;
        bool usable;
        double key = TurnKey(vp.pt, vert[vp.vnext[i]].pt, target, usable);
        if (usable && key > best) {
            best = key;
            chosen = i;
        }
    }
    if (chosen < 0)
        Fail();
    return chosen;
}

// Splits monotone polygon mcur along the diagonal (v0, v1), given
// counter-clockwise with respect to mcur. Returns the new polygon.
int VmTriangulatorTables::MakeNewMonotonePolygon(int mcur, int v0, int v1)
{
    if (v0 <= 0 || v1 <= 0 || v0 > n || v1 > n)
        Fail();
    int mnew = NewMonotone();
    int ip, iq;
    VertexPositions(v0, v1, ip, iq);
    VertexRecord& vp0 = vert[v0];
    VertexRecord& vp1 = vert[v1];
    int p = vp0.vpos[ip];
    int q = vp1.vpos[iq];

    int i = NewChainElement();
    int j = NewChainElement();
    mchain[i].vertex = v0;
    mchain[j].vertex = v1;

    mchain[i].next = mchain[p].next;
    mchain[mchain[p].next].prev = i;
    mchain[i].prev = j;
    mchain[j].next = i;
    mchain[j].prev = mchain[q].prev;
    mchain[mchain[q].prev].next = j;

    mchain[p].next = q;
    mchain[q].prev = p;

    int nf0 = vp0.nextfree;
    int nf1 = vp1.nextfree;
    if (nf0 >= 4 || nf1 >= 4)
        Fail();
    vp0.vnext[ip] = v1;
    vp0.vpos[nf0] = i;
    vp0.vnext[nf0] = mchain[mchain[i].next].vertex;
    vp1.vpos[nf1] = j;
    vp1.vnext[nf1] = v0;
    vp0.nextfree++;
    vp1.nextfree++;

    mon[mcur] = p;
    mon[mnew] = i;
    return mnew;
}

// Depth-first walk over the trapezoids inside the polygon, adding a
// diagonal wherever a trapezoid joins two vertices that are not on one side
// chain. The walk keeps its own stack, so a face of many corners cannot
// exhaust the thread's stack; visits are taken in the order a recursive walk
// makes them, since a visit does all its work before it goes on.
void VmTriangulatorTables::TraversePolygon(int mcur, int trnum, int from, int dir)
{
    struct Visit {
        int mon, trap, from, dir;
    };
    // A neighbour to walk into next (upper u0, u1 or lower d0, d1), as part
    // of the current polygon (Cur) or of the one a diagonal has just split
    // off (New). An upper neighbour is entered from below, a lower one from
    // above.
    enum Which { kU0, kU1, kD0, kD1 };
    struct Step {
        bool inNew;
        Which which;
    };
    constexpr Step CurU0{false, kU0}, CurU1{false, kU1}, CurD0{false, kD0}, CurD1{false, kD1};
    constexpr Step NewU0{true, kU0}, NewU1{true, kU1}, NewD0{true, kD0}, NewD1{true, kD1};

    std::vector<Visit> stack;
    stack.push_back({mcur, trnum, from, dir});

    while (!stack.empty()) {
        const Visit visit = stack.back();
        stack.pop_back();
        const int tnum = visit.trap;
        if (tnum <= 0 || visited[tnum])
            continue;
        visited[tnum] = 1;
        const int cur = visit.mon;
        const int came = visit.from;
        const int way = visit.dir;
        const Trapezoid t = tr[tnum];

        Visit next[4];
        int count = 0;
        auto walk = [&](int mnew, std::initializer_list<Step> steps) {
            for (const Step& step : steps) {
                const int m = step.inNew ? mnew : cur;
                switch (step.which) {
                case kU0: next[count++] = {m, t.u0, tnum, kFromDown}; break;
                case kU1: next[count++] = {m, t.u1, tnum, kFromDown}; break;
                case kD0: next[count++] = {m, t.d0, tnum, kFromUp}; break;
                case kD1: next[count++] = {m, t.d1, tnum, kFromUp}; break;
                }
            }
        };
        // Adds the diagonal (a, b), then walks the steps.
        auto split = [&](int a, int b, std::initializer_list<Step> steps) {
            walk(MakeNewMonotonePolygon(cur, a, b), steps);
        };

        if (t.u0 <= 0 && t.u1 <= 0) {
            if (t.d0 > 0 && t.d1 > 0) {
                // Triangle opening downwards.
                const int v0 = tr[t.d1].lseg, v1 = t.lseg;
                if (came == t.d1)
                    split(v1, v0, {CurD1, NewD0});
                else
                    split(v0, v1, {CurD0, NewD1});
            } else {
                walk(0, {CurU0, CurU1, CurD0, CurD1});
            }
        } else if (t.d0 <= 0 && t.d1 <= 0) {
            if (t.u0 > 0 && t.u1 > 0) {
                // Triangle opening upwards.
                const int v0 = t.rseg, v1 = tr[t.u0].rseg;
                if (came == t.u1)
                    split(v1, v0, {CurU1, NewU0});
                else
                    split(v0, v1, {CurU0, NewU1});
            } else {
                walk(0, {CurU0, CurU1, CurD0, CurD1});
            }
        } else if (t.u0 > 0 && t.u1 > 0) {
            if (t.d0 > 0 && t.d1 > 0) {
                // Cusps above and below.
                const int v0 = tr[t.d1].lseg, v1 = tr[t.u0].rseg;
                if ((way == kFromDown && t.d1 == came) || (way == kFromUp && t.u1 == came))
                    split(v1, v0, {CurU1, CurD1, NewU0, NewD0});
                else
                    split(v0, v1, {CurU0, CurD0, NewU1, NewD1});
            } else if (Equal(t.lo, seg[t.lseg].v1)) {
                // Cusp above, the left segment ends at the bottom.
                const int v0 = tr[t.u0].rseg, v1 = NextSegment(t.lseg);
                if (way == kFromUp && t.u0 == came)
                    split(v1, v0, {CurU0, NewD0, NewU1, NewD1});
                else
                    split(v0, v1, {CurU1, CurD0, CurD1, NewU0});
            } else {
                // Cusp above, the right segment starts at the bottom.
                const int v0 = t.rseg, v1 = tr[t.u0].rseg;
                if (way == kFromUp && t.u1 == came)
                    split(v1, v0, {CurU1, NewD1, NewD0, NewU0});
                else
                    split(v0, v1, {CurU0, CurD0, CurD1, NewU1});
            }
        } else if (t.u0 > 0 || t.u1 > 0) {
            if (t.d0 > 0 && t.d1 > 0) {
                if (Equal(t.hi, seg[t.lseg].v0)) {
                    // Cusp below, the left segment starts at the top.
                    const int v0 = tr[t.d1].lseg, v1 = t.lseg;
                    if (!(way == kFromDown && t.d0 == came))
                        split(v1, v0, {CurU1, CurD1, CurU0, NewD0});
                    else
                        split(v0, v1, {CurD0, NewU0, NewU1, NewD1});
                } else {
                    // Cusp below, the right segment ends at the top.
                    const int v0 = tr[t.d1].lseg, v1 = NextSegment(t.rseg);
                    if (way == kFromDown && t.d1 == came)
                        split(v1, v0, {CurD1, NewU1, NewU0, NewD0});
                    else
                        split(v0, v1, {CurU0, CurD0, CurU1, NewD1});
                }
            } else if ((Equal(t.hi, seg[t.lseg].v0) && Equal(t.lo, seg[t.rseg].v0)) ||
                       (Equal(t.hi, seg[t.rseg].v1) && Equal(t.lo, seg[t.lseg].v1))) {
                // No cusp; top and bottom vertices on opposite chains: top on
                // the left and bottom on the right, or the other way round.
                const bool topLeft = Equal(t.hi, seg[t.lseg].v0) && Equal(t.lo, seg[t.rseg].v0);
                const int v0 = topLeft ? t.rseg : NextSegment(t.rseg);
                const int v1 = topLeft ? t.lseg : NextSegment(t.lseg);
                if (way == kFromUp)
                    split(v1, v0, {CurU0, CurU1, NewD1, NewD0});
                else
                    split(v0, v1, {CurD1, CurD0, NewU0, NewU1});
            } else {
                // Both vertices on one chain: no diagonal.
                walk(0, {CurU0, CurD0, CurU1, CurD1});
            }
        }

        // Push in reverse so that the first step is walked first.
        for (int k = count - 1; k >= 0; --k)
            stack.push_back(next[k]);
    }
}

int VmTriangulatorTables::MonotonateTrapezoids()
{
    int start = 0;
    for (int i = 1; i < nextTrapezoid; ++i) {
        if (InsidePolygon(i)) {
            start = i;
            break;
        }
    }
    if (start == 0)
        return 0;

    // The polygon itself is the first chain: entry i is vertex i.
    for (int i = 1; i <= n; ++i) {
        mchain[i].prev = PrevSegment(i);
        mchain[i].next = NextSegment(i);
        mchain[i].vertex = i;
        vert[i].pt = seg[i].v0;
        vert[i].vnext[0] = NextSegment(i);
        vert[i].vpos[0] = i;
        vert[i].nextfree = 1;
    }
    chainCount = n;
    monCount = 0;
    mon[0] = 1;

    if (tr[start].u0 > 0)
        TraversePolygon(0, start, tr[start].u0, kFromUp);
    else if (tr[start].d0 > 0)
        TraversePolygon(0, start, tr[start].d0, kFromDown);
    return monCount + 1;
}

void VmTriangulatorTables::EmitTriangle(int a, int b, int c)
{
    if (triangleCount + 1 >= triangles.Size())
        Fail();
    Triangle& tri = triangles[triangleCount++];
    tri.v[0] = a;
    tri.v[1] = b;
    tri.v[2] = c;
}

// Cuts one monotone polygon, one of whose sides is a single segment, with
// a reflex chain: walking the other side from the top, a corner that turns
// counter-clockwise with the last two chain vertices is cut off.
void VmTriangulatorTables::TriangulateSinglePolygon(int posmax, bool leftIsSingle)
{
    std::vector<int> rc;
    const int chainLimit = size;
    int vpos, v, endv;
    if (!leftIsSingle) {
        rc.push_back(mchain[posmax].vertex);
        int tmp = mchain[posmax].next;
        rc.push_back(mchain[tmp].vertex);
        vpos = mchain[tmp].next;
        v = mchain[vpos].vertex;
        endv = mchain[mchain[posmax].prev].vertex;
        if (endv == 0)
            endv = n;
    } else {
        int tmp = mchain[posmax].next;
        rc.push_back(mchain[tmp].vertex);
        tmp = mchain[tmp].next;
        rc.push_back(mchain[tmp].vertex);
        vpos = mchain[tmp].next;
        v = mchain[vpos].vertex;
        endv = mchain[posmax].vertex;
    }

    while (v != endv || rc.size() > 2) {
        if (rc.size() > 1) {
            const int r1 = rc[rc.size() - 2];
            const int r2 = rc[rc.size() - 1];
            if (Cross(vert[v].pt, vert[r1].pt, vert[r2].pt) > 0.0) {
                EmitTriangle(r1, r2, v);
                rc.pop_back();
                continue;
            }
        }
        if (static_cast<int>(rc.size()) >= chainLimit)
            Fail();
        rc.push_back(v);
        vpos = mchain[vpos].next;
        v = mchain[vpos].vertex;
    }
    if (rc.size() < 2)
        Fail();
    EmitTriangle(rc[rc.size() - 2], rc[rc.size() - 1], v);
}

void VmTriangulatorTables::TriangulateMonotonePolygons(int polygons)
{
    triangleCount = 0;
    for (int i = 0; i < polygons; ++i) {
        int vcount = 1;
        bool processed = false;
        const int first = mon[i];
        const int vfirst = mchain[first].vertex;
        Point ymax = vert[vfirst].pt;
        Point ymin = ymax;
        int posmax = first;
        mchain[first].marked = 1;
        int p = mchain[first].next;
        int v;
        while ((v = mchain[p].vertex) != vfirst) {
            if (mchain[p].marked) {
                processed = true;
                break;
            }
            mchain[p].marked = 1;
            if (Greater(vert[v].pt, ymax)) {
                ymax = vert[v].pt;
                posmax = p;
            }
            if (Less(vert[v].pt, ymin))
                ymin = vert[v].pt;
            p = mchain[p].next;
            ++vcount;
        }
        if (processed)
            continue;

        if (vcount == 3) {
            EmitTriangle(mchain[p].vertex, mchain[mchain[p].next].vertex,
                         mchain[mchain[p].prev].vertex);
        } else if (vcount > 3) {
            const int below = mchain[mchain[posmax].next].vertex;
            TriangulateSinglePolygon(posmax, Equal(vert[below].pt, ymin));
        } else {
            Fail();
        }
    }
}

// The tables are made by the first polygon: a face set's build makes a
// triangulator whether or not any of its faces needs it.
VmTriangulator::VmTriangulator() = default;

VmTriangulator::~VmTriangulator() = default;

int VmTriangulator::OnTriangle(int, const int[3])
{
    return 1;
}

int VmTriangulator::Triangulate(const int32_t* indices, const float* points, int n, int pointCount)
{
    if (!m_tables)
        m_tables = std::make_unique<VmTriangulatorTables>();
    VmTriangulatorTables& t = *m_tables;
    t.triangleCount = 0;
    if (!indices || !points || n < 3)
        return 0;
    try {
        t.Allocate(n);
        if (!t.SetUp(indices, points, pointCount) || t.EdgesMeet()) {
            t.triangleCount = 0;
            return 0;
        }
        t.MakeRandomOrder();
        t.ConstructTrapezoids();
        int polygons = t.MonotonateTrapezoids();
        if (polygons == 0) {
            t.triangleCount = 0;
            return 0;
        }
        t.TriangulateMonotonePolygons(polygons);
    } catch (...) {
        // VmExTriangulation for a full table or an impossible state, or a
        // failed allocation: the face is drawn whole instead.
        t.triangleCount = 0;
        return 0;
    }
    // A simple polygon of n corners has n - 2 triangles, and the caller reads
    // that many; any other count means the input was not simple after all.
    if (t.triangleCount != n - 2) {
        t.triangleCount = 0;
        return 0;
    }
    return 1;
}

int VmTriangulator::GetTriangleCount() const
{
    return m_tables ? m_tables->triangleCount : 0;
}

int VmTriangulator::GetTriangle(int m, int out[3]) const
{
    if (!m_tables || m < 0 || m >= m_tables->triangleCount)
        return 0;
    const VmTriangulatorTables& t = *m_tables;
    const Triangle& tri = t.triangles[m];
    for (int k = 0; k < 3; ++k)
        out[k] = tri.v[k] - 1;
    return 1;
}

bool VmTriangulator::IsMirrored() const
{
    return m_tables && m_tables->mirrored;
}
