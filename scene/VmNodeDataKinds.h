// The kinds of per-node data (VmNodeData) that the traversals hang on nodes:
// transformation, face-set, texture-transform, sphere, inline and Info data
// here; camera data in VmCameraData.h, texture data in VmTextureData.h. Each
// is made by its node class's traversal when the node has none yet and is
// deleted with the node.
#pragma once

#include <cstdint>
#include <optional>

#include "scene/VmFaceNormalSource.h"
#include "vrml/VmNodeData.h"

class QvIndexedFaceSet;
class QvMFLong;
class QvNode;
class QvTexture2Transform;
class QvWWWInline;
class VmInstance;
class VmRenderHost;
class VmTraversalState;

// Transform, Rotation, Scale, Translation, MatrixTransform: owns the node's
// transform instances.
class VmTransformData : public VmNodeData {
public:
    using VmNodeData::VmNodeData;
    ~VmTransformData() override;
};

// IndexedFaceSet: whether the faces are valid under the Coordinate3 of the
// first use, and the normals generated for them.
class VmFaceSetData : public VmNodeData {
public:
    VmFaceSetData(QvIndexedFaceSet* node, VmTraversalState* state);
    ~VmFaceSetData() override;

    // Whether coordIndex forms at least one face over pointCount points:
    // at least 4 entries, every entry from -1 to pointCount - 1, every face
    // of 3 or more corners (an unclosed last face too).
    static int CheckFaces(const QvMFLong& coordIndex, int32_t pointCount);

    int32_t m_facesValid = 0;
    // The normals record, made from the node and the state of the first
    // use; only for valid faces.
    VmFaceNormalSource* m_normals = nullptr;  // m_normalSource's, when made

private:
    std::optional<VmFaceNormalSource> m_normalSource;
};

// Texture2Transform: the rotation's cosine and sine, kept once.
class VmTexTransformData : public VmNodeData {
public:
    explicit VmTexTransformData(QvTexture2Transform* node);

    // Transforms one texture coordinate pair in place.
    void Apply(float& s, float& t) const;

    float m_cos = 1.0f;
    float m_sin = 0.0f;
    int32_t m_identity = 1;
};

class VmSphereData : public VmNodeData {
public:
    using VmNodeData::VmNodeData;
};

// WWWInline: builds an arrived inline world under every use of the node.
class VmInlineData : public VmNodeData {
public:
    using VmNodeData::VmNodeData;

    // For each instance of the node, in list order: a build pass over root
    // with that instance as parent and its attributes restored, then Build.
    void BuildArrivedWorld(VmRenderHost* view, QvNode* root);

    // Set by the fetch pass once the node's world has been asked for, so
    // that a node used twice asks (and shows its world) once per use only.
    int32_t m_requested = 0;
};

// Info: the shading mode of an Info named "Shading".
class VmInfoData : public VmNodeData {
public:
    enum Shading : int32_t { SHADING_OTHER = 0, SHADING_SMOOTH = 1, SHADING_FLAT = 2, SHADING_NONE = 3 };
    using VmNodeData::VmNodeData;

    int32_t m_shading = SHADING_OTHER;
};

// Walks the instance or dependent list of one node data, stopping at the
// first Visit that answers 0; an empty list answers 1.
class VmNodeDataIter {
public:
    explicit VmNodeDataIter(VmNodeData* data = nullptr) : m_data(data) {}
    virtual ~VmNodeDataIter() = default;
    virtual void SetData(VmNodeData* data) { m_data = data; }
    virtual int ForEachInstance();
    virtual int ForEachDependent();
    virtual int Visit(VmInstance* instance) = 0;

protected:
    VmNodeData* m_data;
};
