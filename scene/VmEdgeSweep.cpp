#include "scene/VmEdgeSweep.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <set>
#include <vector>

namespace {

struct Corner {
    float x, y;
};

bool operator==(const Corner& p, const Corner& q)
{
    return p.x == q.x && p.y == q.y;
}

// Sweep order: by x, then by y. A vertical edge thus starts at its lower
// end, as if the sweep line were turned a little.
bool SweepsBefore(const Corner& p, const Corner& q)
{
    return p.x < q.x || (p.x == q.x && p.y < q.y);
}

// x + y exactly: s is the rounded sum, the returned value its error.
double TwoSum(double a, double b, double& s)
{
    s = a + b;
    const double bv = s - a;
    const double av = s - bv;
    return (a - av) + (b - bv);
}

// The sign of the exact sum of a few doubles. The plain sum decides when it
// is clear of its rounding error; otherwise the terms are gathered into a
// sum of non-overlapping parts (each step exact), whose largest part has
// the sign of the whole.
template <size_t N>
int SignOfSum(const double (&terms)[N])
{
    double sum = 0.0, magnitude = 0.0;
    for (double t : terms) {
        sum += t;
        magnitude += std::fabs(t);
    }
    // N additions each err by at most half an ulp of a partial sum.
    if (std::fabs(sum) > 1e-15 * static_cast<double>(N) * magnitude)
        return sum > 0.0 ? 1 : -1;

    double parts[N + 1];
    size_t count = 0;
    for (double t : terms) {
        double carry = t;
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i) {
            double s;
            const double low = TwoSum(carry, parts[i], s);
            carry = s;
            if (low != 0.0)
                parts[kept++] = low;
        }
        parts[kept++] = carry;
        count = kept;
    }
    for (size_t i = count; i-- > 0;) {
        if (parts[i] != 0.0)
            return parts[i] > 0.0 ? 1 : -1;
    }
    return 0;
}

// The sign of (b - a) x (c - a): positive when a, b, c turn
// counter-clockwise. Expanded into products of two floats, each of which a
// double holds exactly.
int Orientation(const Corner& a, const Corner& b, const Corner& c)
{
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y, cx = c.x, cy = c.y;
    const double terms[6] = {bx * cy, -(bx * ay), -(ax * cy), -(by * cx), by * ax, ay * cx};
    return SignOfSum(terms);
}

// The sign of (a - b) . (c - b), likewise exact.
int DotSign(const Corner& a, const Corner& b, const Corner& c)
{
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y, cx = c.x, cy = c.y;
    const double terms[8] = {ax * cx, -(ax * bx), -(bx * cx), bx * bx,
                             ay * cy, -(ay * by), -(by * cy), by * by};
    return SignOfSum(terms);
}

// Whether the closed segments pq and rs have a point in common. Neither has
// zero length.
bool SegmentsMeet(const Corner& p, const Corner& q, const Corner& r, const Corner& s)
{
    const int o1 = Orientation(p, q, r), o2 = Orientation(p, q, s);
    const int o3 = Orientation(r, s, p), o4 = Orientation(r, s, q);
    if (o1 * o2 > 0 || o3 * o4 > 0)
        return false;  // one segment wholly on one side of the other's line
    if (o1 != 0 || o2 != 0 || o3 != 0 || o4 != 0)
        return true;   // the lines cross inside both segments
    // On one line: sweep order is the order along it.
    const Corner& pFirst = SweepsBefore(q, p) ? q : p;
    const Corner& pLast = SweepsBefore(q, p) ? p : q;
    const Corner& rFirst = SweepsBefore(s, r) ? s : r;
    const Corner& rLast = SweepsBefore(s, r) ? r : s;
    return !SweepsBefore(pLast, rFirst) && !SweepsBefore(rLast, pFirst);
}

class EdgeSweep {
public:
    EdgeSweep(const float* corners, int n);
    bool Run();

private:
    struct Edge {
        int first;  // the corner the sweep reaches first
        int last;
    };

    // Below(a, b): edge a lies below edge b where the sweep stands. The edge
    // that starts later is placed by where its first corner lies against
    // the other's line, and by its direction when that corner is on it. The
    // sweep stops at the first meeting it finds, and until then no two
    // edges in the status cross, so this is an order on the status.
    struct Below {
        const EdgeSweep* sweep;
        bool operator()(int a, int b) const { return sweep->IsBelow(a, b); }
    };
    using Status = std::set<int, Below>;

    const Corner& At(int corner) const { return m_corners[static_cast<size_t>(corner)]; }
    bool IsBelow(int a, int b) const;
    bool Neighbours(int a, int b) const;
    bool EdgesMeet(int a, int b) const;
    bool FoldsOrRepeats() const;

    int m_n;
    std::vector<Corner> m_corners;
    std::vector<Edge> m_edges;
};

EdgeSweep::EdgeSweep(const float* corners, int n) : m_n(n)
{
    m_corners.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        m_corners[static_cast<size_t>(i)] = {corners[2 * i], corners[2 * i + 1]};
    m_edges.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        m_edges[static_cast<size_t>(i)] = SweepsBefore(At(j), At(i)) ? Edge{j, i} : Edge{i, j};
    }
}

bool EdgeSweep::IsBelow(int a, int b) const
{
    if (a == b)
        return false;
    const Edge& ea = m_edges[static_cast<size_t>(a)];
    const Edge& eb = m_edges[static_cast<size_t>(b)];
    if (ea.first == eb.first) {
        // Neighbours leaving their shared corner: by direction.
        const int o = Orientation(At(ea.first), At(ea.last), At(eb.last));
        return o != 0 ? o > 0 : a < b;
    }
    if (SweepsBefore(At(eb.first), At(ea.first))) {
        int o = Orientation(At(eb.first), At(eb.last), At(ea.first));
        if (o == 0)
            o = Orientation(At(eb.first), At(eb.last), At(ea.last));
        return o != 0 ? o < 0 : a < b;
    }
    int o = Orientation(At(ea.first), At(ea.last), At(eb.first));
    if (o == 0)
        o = Orientation(At(ea.first), At(ea.last), At(eb.last));
    return o != 0 ? o > 0 : a < b;
}

bool EdgeSweep::Neighbours(int a, int b) const
{
    const int d = a > b ? a - b : b - a;
    return d == 1 || d == m_n - 1;
}

// Edges that are not neighbours and have a point in common.
bool EdgeSweep::EdgesMeet(int a, int b) const
{
    if (Neighbours(a, b))
        return false;
    const Edge& ea = m_edges[static_cast<size_t>(a)];
    const Edge& eb = m_edges[static_cast<size_t>(b)];
    return SegmentsMeet(At(ea.first), At(ea.last), At(eb.first), At(eb.last));
}

// An edge of no length, or two neighbours folding back along one line,
// always lets two edges that are not neighbours meet: the edges either side
// of the short one share its corner, and a fold puts the nearer end corner
// on the other edge. Rejecting these first leaves the sweep neighbours that
// share nothing but their corner.
bool EdgeSweep::FoldsOrRepeats() const
{
    for (int i = 0; i < m_n; ++i) {
        const Corner& a = At((i + m_n - 1) % m_n);
        const Corner& b = At(i);
        const Corner& c = At((i + 1) % m_n);
        if (a == b)
            return true;
        if (Orientation(a, b, c) == 0 && DotSign(a, b, c) > 0)
            return true;
    }
    return false;
}

bool EdgeSweep::Run()
{
    if (FoldsOrRepeats())
        return true;

    std::vector<int> order(static_cast<size_t>(m_n));
    for (int i = 0; i < m_n; ++i)
        order[static_cast<size_t>(i)] = i;
    std::sort(order.begin(), order.end(), [this](int p, int q) {
        return SweepsBefore(At(p), At(q)) || (At(p) == At(q) && p < q);
    });
    // Two corners at one place: their edges meet there.
    for (size_t k = 1; k < order.size(); ++k) {
        if (At(order[k - 1]) == At(order[k]))
            return true;
    }

    Status status(Below{this});
    std::vector<Status::iterator> where(static_cast<size_t>(m_n), status.end());
    for (int corner : order) {
        const int edges[2] = {(corner + m_n - 1) % m_n, corner};
        // Edges ending here leave first: an edge starting here then meets
        // only edges that really pass this corner.
        for (int e : edges) {
            if (m_edges[static_cast<size_t>(e)].last != corner)
                continue;
            auto it = where[static_cast<size_t>(e)];
            auto next = status.erase(it);
            where[static_cast<size_t>(e)] = status.end();
            if (next != status.end() && next != status.begin() && EdgesMeet(*std::prev(next), *next))
                return true;
        }
        for (int e : edges) {
            if (m_edges[static_cast<size_t>(e)].first != corner)
                continue;
            auto it = status.insert(e).first;
            where[static_cast<size_t>(e)] = it;
            if (it != status.begin() && EdgesMeet(*std::prev(it), e))
                return true;
            auto next = std::next(it);
            if (next != status.end() && EdgesMeet(e, *next))
                return true;
        }
    }
    return false;
}

} // namespace

bool VmPolygonEdgesMeet(const float* corners, int n)
{
    if (!corners || n <= 3)
        return false;
    return EdgeSweep(corners, n).Run();
}
