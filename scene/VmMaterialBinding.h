// VmMaterialBinding: how one shape's faces, parts, vertices or points get
// their colours and engine materials from the shape's Material node.
//
// The engine draws a face with one packed colour and, optionally, one engine
// material that adds a specular highlight. A binding picks a material index
// per face, part, vertex or point by the rules of the MaterialBinding in
// force (the per-shape subclasses), reduces the Material's six fields at that
// index to one face colour (VmMaterialRecord::FaceColor), and shares the
// engine materials it makes through a cache keyed by the specular and
// shininess indices. A shape's Build makes one binding on its stack, uses it
// for all its faces and destroys it at the end, so everything here runs
// inside a Build with the render lock held. Engine materials are never
// destroyed here: they live while faces use them.
#pragma once

#include <cstdint>

#include "foundation/VmSplayMap.h"
#include "rl.h"
#include "scene/VmColor.h"
#include "vrml/QvNodes.h"

// The values of one material index, every colour quantised. The colours are
// opaque but for the diffuse colour, whose alpha is 1 - transparency.
struct VmMaterialRecord {
    VmColor ambient;
    VmColor diffuse;
    VmColor specular;
    VmColor emissive;
    float shininess = 0.0f;
    float transparency = 0.0f;

    // The one colour the engine draws a face with: the diffuse colour
    // brightened up to the strongest of ambient, diffuse and emissive, plus
    // the specular colour weighted by shininess, scaled back into range; the
    // brightest of ambient, diffuse and emissive when the diffuse colour is
    // black. Keeps the diffuse alpha.
    VmColor FaceColor() const;
};

// What VmApplyMaterial gives a face or vertex for one material index.
struct VmResolvedMaterial {
    VmColor color;              // the colour a face or vertex is given
    float opacity = 1.0f;       // 1 - transparency
    bool emissive = false;      // the emissive colour outweighs the diffuse one: drawn unlit
    float intensity = 0.0f;     // specular average of the engine material (none when 0 or less)
    float power = 0.0f;         // 20 x shininess
    uint32_t specularIndex = 0;
    uint32_t shininessIndex = 0;
};

class VmMaterialBinding {
public:
    // The cache key holds the shininess index in its upper 16 bits and the
    // specular index in its lower 16; an index above this would collide with
    // another pair's key, so such materials are not cached.
    static constexpr uint32_t kMaxKeyIndex = 0xFFFF;

    // material: the shape's recorded Material (the render context's default
    // one when none is in force); bindingNode: the recorded MaterialBinding
    // (null counts as DEFAULT); DEFAULT is replaced by defaultBinding.
    // materialIndex: the shape node's materialIndex values (face and line
    // sets only), or null.
    VmMaterialBinding(const QvMaterial* material, const QvMaterialBinding* bindingNode, int32_t defaultBinding,
                      const QvMFLong* materialIndex = nullptr);
    virtual ~VmMaterialBinding();
    VmMaterialBinding(const VmMaterialBinding&) = delete;
    VmMaterialBinding& operator=(const VmMaterialBinding&) = delete;

    // The record of material index i (each field's value i mod its count;
    // black, or 0, for a field without values).
    VmMaterialRecord MakeRecord(int32_t i) const;
    // The colour, opacity and engine-material values of index i, as
    // VmApplyMaterial uses them. Face sets use the colour to tell apart the
    // vertices that must be split.
    VmResolvedMaterial Resolve(int32_t i) const;

    int32_t GetBinding() const { return m_binding; }
    const QvMaterial* GetMaterial() const { return m_material; }
    int32_t GetIndexCount() const { return m_indexCount; }

    // The engine material of a specular intensity and power under the given
    // indices: made on first use, then shared by every face that uses the
    // same pair of indices.
    RLMaterial CachedMaterial(const VmResolvedMaterial& resolved);

protected:
    // materialIndex[k], or 0 when k is outside the list.
    int32_t IndexAt(int32_t k) const;
    // The index rule of the indexed sets: from the face (or polyline) number
    // and the position in coordIndex, by binding; never negative.
    int32_t IndexedSetIndex(int32_t faceNumber, int32_t position) const;
    // The index rule of the cone and the cylinder: under PER_PART and
    // PER_PART_INDEXED the part number (above lastPart taken as lastPart),
    // under every other binding 0.
    int32_t PartIndex(int32_t part, int32_t lastPart) const;

private:
    const QvMaterial* m_material;
    const int32_t* m_indices = nullptr;
    int32_t m_indexCount = 0;
    int32_t m_binding;
    VmSplayMap m_cache;  // key (shininess index << 16) | specular index -> RLMaterial
    // The last index resolved and what it gave. The faces of a shape mostly
    // share one index (all of them under DEFAULT or OVERALL), and reducing
    // the Material's fields to colours is most of what colouring a face
    // costs; the node does not change while its binding lives.
    mutable bool m_hasResolved = false;
    mutable int32_t m_resolvedIndex = 0;
    mutable VmResolvedMaterial m_resolved;
};

// Colours a face (and, when vertex >= 0, that mesh vertex) with material
// index i and gives the face its engine material: an emissive-dominated
// material is drawn unlit in its emissive colour and gets no engine material;
// a transparent one cannot colour a vertex and switches the mesh's per-vertex
// colours off instead; a face that has an engine material keeps it.
void VmApplyMaterial(VmMaterialBinding& binding, RLMesh mesh, RLFace face, int vertex, int32_t i);
