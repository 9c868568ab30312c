// VmBBox: an axis-aligned box together with the matrix that places it:
// minimum and maximum are in the coordinates that the matrix maps to the
// coordinates of the box's user. The centre is a representative point (for
// shapes the mean of their points). A box is empty when on every axis its
// maximum is not greater than its minimum.
//
// VmBBoxAction gathers the box of a whole scene over the instance tree.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/VmAction.h"
#include "scene/VmMatrix4.h"

class QvCoordinate3;
class QvMFLong;
class VmInstance;
class VmRenderContext;

class VmBBox {
public:
    VmBBox() = default;
    virtual ~VmBBox() = default;

    // The 8 corners transformed by the matrix, reduced to their extremes.
    void TransformedBounds(float minimum[3], float maximum[3], const VmMatrix4& matrix) const;
    void TransformedBounds(float minimum[3], float maximum[3], const float matrix[16]) const;
    // Componentwise extremes of the points, starting from 1e17 and -1e17.
    static void MinMax(const float (*points)[3], int count, float minimum[3], float maximum[3]);
    void Get(float minimum[3], float maximum[3], VmMatrix4& matrix) const;
    void GetCentre(float centre[3]) const;
    void Set(const float minimum[3], const float maximum[3], const float centre[3]);
    bool IsEmpty() const;
    // Measures the scene below the root instance into this box.
    void FromScene(VmInstance* root, VmRenderContext* context);

    VmMatrix4 m_matrix;
    float m_min[3] = {0, 0, 0};
    float m_max[3] = {0, 0, 0};
    float m_centre[3] = {0, 0, 0};
};

// Box and mean of the points an index list names (entries other than -1);
// values outside the point list are skipped. Without any point the box is
// empty (1e17 ... -1e17) and the centre 0. Returns 1.
int VmIndexedBounds(const QvMFLong& indices, const QvCoordinate3* coordinates, float minimum[3],
                    float maximum[3], float centre[3]);

class VmBBoxAction : public VmAction {
public:
    VmBBoxAction(VmRenderContext* context, VmBBox* target);
    int Visit(VmInstance* instance) override;
    // After Apply: the result of a root that is no group.
    void Finish(VmInstance* root);

private:
    struct Level {
        float max[3];
        float min[3];
        float centreSum[3];
        int32_t count;
        VmMatrix4 matrix;
    };
    void Accumulate(const VmBBox& box);
    void Clear();

    float m_max[3] = {0, 0, 0};
    float m_min[3] = {0, 0, 0};
    float m_centreSum[3] = {0, 0, 0};
    int32_t m_count = 0;
    VmBBox* m_target;
    std::vector<Level> m_levels;
    VmMatrix4 m_matrix;  // world coordinates into those of the group visited
    // The transform a group last inverted, as it was, and its inverse.
    VmMatrix4 m_invertedFrom;
    VmMatrix4 m_inverted;
    bool m_haveInverted = false;
};
