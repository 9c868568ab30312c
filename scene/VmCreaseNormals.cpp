#include "scene/VmCreaseNormals.h"

#include <cmath>
#include <cstddef>
#include <new>

namespace {

// A face normal shorter than this belongs to a degenerate face (fewer than
// three distinct points, or all in a line): its corners take every face at
// their point instead.
constexpr float kDegenerateLength = 0.01f;

struct Normal {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

float Length(const Normal& n)
{
    return std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

Normal Normalised(const Normal& n)
{
    float length = Length(n);
    if (length > 0.0f)
        return {n.x / length, n.y / length, n.z / length};
    return {};
}

float Dot(const Normal& a, const Normal& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

int VmGenerateCreaseNormals(int32_t pointCount, const float* points, int32_t indexCount,
                            const int32_t* indices, float creaseAngle, int32_t& cornerCount,
                            std::vector<float>& normals, std::vector<int32_t>* sharing)
{
    cornerCount = 0;
    normals.clear();
    if (sharing)
        sharing->clear();
    if (pointCount < 1 || !points || indexCount < 1 || !indices)
        return 0;

    // Count corners and faces; an index that names no point refuses the
    // whole list rather than read outside the points.
    int32_t corners = 0;
    int32_t faces = 0;
    bool inFace = false;
    for (int32_t i = 0; i < indexCount; ++i) {
        const int32_t index = indices[i];
        if (index == -1) {
            inFace = false;
            continue;
        }
        if (index < 0 || index >= pointCount)
            return 0;
        ++corners;
        if (!inFace)
            ++faces;
        inFace = true;
    }

    try {
        // Face normals: the sum of the cross products of consecutive
        // position vectors, closing edge included.
        std::vector<Normal> faceNormal(static_cast<size_t>(faces));
        std::vector<int32_t> cornerFace(static_cast<size_t>(corners));
        std::vector<int32_t> cornerPoint(static_cast<size_t>(corners));
        auto at = [&](int32_t index) { return points + 3 * static_cast<ptrdiff_t>(index); };
        int32_t face = 0;
        int32_t corner = 0;
        for (int32_t start = 0; start < indexCount;) {
            if (indices[start] == -1) {
                ++start;
                continue;
            }
            int32_t end = start;
            while (end < indexCount && indices[end] != -1)
                ++end;
            double sx = 0.0, sy = 0.0, sz = 0.0;
            for (int32_t i = start; i < end; ++i) {
                const float* p = at(indices[i]);
                const float* q = at(indices[i + 1 < end ? i + 1 : start]);
                sx += static_cast<double>(p[1]) * q[2] - static_cast<double>(p[2]) * q[1];
                sy += static_cast<double>(p[2]) * q[0] - static_cast<double>(p[0]) * q[2];
                sz += static_cast<double>(p[0]) * q[1] - static_cast<double>(p[1]) * q[0];
                cornerFace[corner] = face;
                cornerPoint[corner] = indices[i];
                ++corner;
            }
            faceNormal[face] = Normalised(
                {static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz)});
            ++face;
            start = end;
        }

        // For every point the faces it is a corner of, one entry per corner,
        // laid out in one array by prefix sums.
        std::vector<int32_t> offset(static_cast<size_t>(pointCount) + 1, 0);
        for (int32_t c = 0; c < corners; ++c)
            ++offset[cornerPoint[c] + 1];
        for (int32_t p = 0; p < pointCount; ++p)
            offset[p + 1] += offset[p];
        std::vector<int32_t> pointFaces(static_cast<size_t>(corners));
        std::vector<int32_t> fill(offset.begin(), offset.end() - 1);
        for (int32_t c = 0; c < corners; ++c)
            pointFaces[fill[cornerPoint[c]]++] = cornerFace[c];

        const float threshold = std::cos(creaseAngle);
        std::vector<float> outNormals(3 * static_cast<size_t>(corners));
        std::vector<int32_t> outSharing(sharing ? static_cast<size_t>(corners) : 0);
        for (int32_t c = 0; c < corners; ++c) {
            const int32_t k = cornerFace[c];
            const Normal& nk = faceNormal[k];
            const bool all = Length(nk) < kDegenerateLength;
            const int32_t first = offset[cornerPoint[c]];
            const int32_t last = offset[cornerPoint[c] + 1];
            Normal sum;
            int32_t used = 0;
            for (int32_t e = first; e < last; ++e) {
                const int32_t f = pointFaces[e];
                const Normal& nf = faceNormal[f];
                if (all || f == k || Dot(nf, nk) > threshold) {
                    sum.x += nf.x;
                    sum.y += nf.y;
                    sum.z += nf.z;
                    ++used;
                }
            }
            const Normal n = Normalised(sum);
            outNormals[3 * c + 0] = n.x;
            outNormals[3 * c + 1] = n.y;
            outNormals[3 * c + 2] = n.z;
            if (sharing) {
                if (used == 1)
                    outSharing[c] = kVmNormalPerFace;
                else if (used == last - first)
                    outSharing[c] = kVmNormalPerPoint;
                else
                    outSharing[c] = kVmNormalPerCorner;
            }
        }

        normals.swap(outNormals);
        if (sharing)
            sharing->swap(outSharing);
        cornerCount = corners;
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
