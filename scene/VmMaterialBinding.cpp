/*
 * Turns a material index into the colour, opacity and engine material that a face or vertex
 * receives. VmApplyMaterial calls Resolve, which gathers the Material's values with MakeRecord,
 * reduces them with FaceColor and remembers the last result; CachedMaterial then supplies the
 * engine material where one is needed. The index rules, IndexedSetIndex and PartIndex, depend on
 * the binding fixed in the constructor. The node and its index list are borrowed and must stay
 * alive and unchanged while the binding lives, because both the remembered result and the cache
 * are keyed by index, not by value.
 */
#include "scene/VmMaterialBinding.h"

#include <algorithm>
#include <cmath>

namespace {

// Value i mod the field's count; false for a field without values.
uint32_t WrapIndex(int32_t i, int32_t count)
{
    // Testing the sign before the cast matters: a negative index would become a huge unsigned
    // number and wrap to an arbitrary entry. With count 3, index 7 gives 1 and index -2 gives 0.
    return count > 0 && i > 0 ? uint32_t(i) % uint32_t(count) : 0;
}

VmColor ColorAt(const QvMFColor& field, int32_t i, float alpha)
{
    if (field.getNum() < 1)
        return VmColor(0.0f, 0.0f, 0.0f, alpha);
    const float* c = field.valueAt(int32_t(WrapIndex(i, field.getNum())));
    return VmColor(c[0], c[1], c[2], alpha);
}

// The field's value i mod its count, or 0 for a field without values.
float FloatAt(const QvMFFloat& field, int32_t i)
{
    return field.getNum() < 1 ? 0.0f : *field.valueAt(int32_t(WrapIndex(i, field.getNum())));
}

}  // namespace

VmColor VmMaterialRecord::FaceColor() const
{
    const float sumA = ambient.Sum();
    const float sumD = diffuse.Sum();
    const float sumE = emissive.Sum();
    float c[3];
    if (sumD > 0.0f) {
        c[0] = diffuse.GetRed();
        c[1] = diffuse.GetGreen();
        c[2] = diffuse.GetBlue();
        // Diffuse sum 0.6 with emissive sum 1.5 gives k = 2.5: the diffuse hue is kept and only
        // its strength rises.
        const float k = std::max(std::max(sumA, sumD), sumE) / sumD;
        if (k > 1.0f)
            for (float& v : c)
                v *= k;
        if (specular.Sum() > 0.0f) {
            // The weight is 1 at shininess 0, about 0.14 at 0.2 and nearly 0 at 1, so a broad
            // highlight tints the whole face while a tight one barely does.
            const float f = std::pow(2.7f, -(shininess * 20.0f * 0.5f));
            c[0] += f * specular.GetRed();
            c[1] += f * specular.GetGreen();
            c[2] += f * specular.GetBlue();
        }
        // The floor of 1 leaves colours already in range alone. Dividing all channels by the
        // largest keeps their ratios, where clamping would shift the hue: 2, 1, 0.5 becomes 1,
        // 0.5, 0.25.
        const float m = std::max(std::max(std::max(c[0], c[1]), c[2]), 1.0f);
        for (float& v : c)
            v /= m;
    } else {
        c[0] = std::max(std::max(ambient.GetRed(), diffuse.GetRed()), emissive.GetRed());
        c[1] = std::max(std::max(ambient.GetGreen(), diffuse.GetGreen()), emissive.GetGreen());
        c[2] = std::max(std::max(ambient.GetBlue(), diffuse.GetBlue()), emissive.GetBlue());
    }
    return VmColor(c[0], c[1], c[2], diffuse.GetAlpha());
}

VmMaterialBinding::VmMaterialBinding(const QvMaterial* material, const QvMaterialBinding* bindingNode,
                                     int32_t defaultBinding, const QvMFLong* materialIndex)
    : m_material(material),
      m_binding(bindingNode ? bindingNode->value.value : int32_t(QvMaterialBinding::DEFAULT))
{
    if (m_binding == QvMaterialBinding::DEFAULT)
        m_binding = defaultBinding;
    // An empty list is treated like a null one: the count stays 0 and IndexAt answers 0 for every
    // position.
    if (materialIndex && materialIndex->getNum() > 0) {
        m_indices = materialIndex->values;
        m_indexCount = materialIndex->getNum();
    }
}

VmMaterialBinding::~VmMaterialBinding() = default;

int32_t VmMaterialBinding::IndexAt(int32_t k) const
{
    return k >= 0 && k < m_indexCount ? m_indices[k] : 0;
}

// With materialIndex 4, 2 under PER_FACE_INDEXED, face 1 gets 2 and face 5, past the end, gets 0.
// PER_PART_INDEXED takes the first entry because the whole set counts as one part.
int32_t VmMaterialBinding::IndexedSetIndex(int32_t faceNumber, int32_t position) const
{
    int32_t index = 0;
    switch (m_binding) {
    case QvMaterialBinding::PER_PART_INDEXED:
        index = IndexAt(0);
        break;
    case QvMaterialBinding::PER_FACE:
        index = faceNumber;
        break;
    case QvMaterialBinding::PER_FACE_INDEXED:
        index = IndexAt(faceNumber);
        break;
    case QvMaterialBinding::PER_VERTEX:
        index = position;
        break;
    case QvMaterialBinding::PER_VERTEX_INDEXED:
        index = IndexAt(position);
        break;
    default:  // DEFAULT, NONE, OVERALL, PER_PART
        break;
    }
    // Entries of the list can be negative, such as a -1 separator; they fall back to material 0.
    return index < 0 ? 0 : index;
}

int32_t VmMaterialBinding::PartIndex(int32_t part, int32_t lastPart) const
{
    if (m_binding != QvMaterialBinding::PER_PART && m_binding != QvMaterialBinding::PER_PART_INDEXED)
        return 0;
    return part < 0 ? 0 : (part > lastPart ? lastPart : part);
}

VmMaterialRecord VmMaterialBinding::MakeRecord(int32_t i) const
{
    VmMaterialRecord record;
    if (!m_material)
        return record;
    record.transparency = FloatAt(m_material->transparency, i);
    record.shininess = FloatAt(m_material->shininess, i);
    record.ambient = ColorAt(m_material->ambientColor, i, 1.0f);
    record.diffuse = ColorAt(m_material->diffuseColor, i, 1.0f - record.transparency);
    record.specular = ColorAt(m_material->specularColor, i, 1.0f);
    record.emissive = ColorAt(m_material->emissiveColor, i, 1.0f);
    return record;
}

VmResolvedMaterial VmMaterialBinding::Resolve(int32_t i) const
{
    // Without a Material nothing is remembered, so that case returns the default values below on
    // each call.
    if (m_hasResolved && m_resolvedIndex == i)
        return m_resolved;
    VmResolvedMaterial out;
    if (!m_material)
        return out;
    const VmMaterialRecord record = MakeRecord(i);
    const bool hasTransparency = m_material->transparency.getNum() > 0;
    out.opacity = hasTransparency ? 1.0f - record.transparency : 1.0f;
    out.power = m_material->shininess.getNum() > 0 ? 20.0f * record.shininess : 0.0f;
    // The specular and emissive colours of this step carry the opacity.
    const VmColor specular(record.specular.GetRed(), record.specular.GetGreen(), record.specular.GetBlue(),
                           out.opacity);
    const VmColor emissive(record.emissive.GetRed(), record.emissive.GetGreen(), record.emissive.GetBlue(),
                           out.opacity);
    // The comparison is strict, so equal sums, including two black colours, stay lit.
    out.emissive = record.diffuse.Sum() < emissive.Sum();
    out.color = out.emissive ? emissive : record.FaceColor();
    out.intensity = specular.Sum() / 3.0f;
    // Wrapping here lets different indices share one engine material: with three specular and
    // three shininess values, indices 2 and 5 produce the same key.
    out.specularIndex = WrapIndex(i, m_material->specularColor.getNum());
    out.shininessIndex = WrapIndex(i, m_material->shininess.getNum());
    m_hasResolved = true;
    m_resolvedIndex = i;
    m_resolved = out;
    return out;
}

RLMaterial VmMaterialBinding::CachedMaterial(const VmResolvedMaterial& resolved)
{
    // Indices that do not fit their half of the key would share a key with
    // another pair: such materials are made for the face alone.
    if (resolved.specularIndex > kMaxKeyIndex || resolved.shininessIndex > kMaxKeyIndex)
        return rl_create_material(resolved.intensity, resolved.power);
    // Shininess index 2 and specular index 3 give 0x20003.
    const DWORD key = (resolved.shininessIndex << 16) | resolved.specularIndex;
    if (DWORD_PTR* found = m_cache.Lookup(key))
        return RLMaterial(*found);
    RLMaterial material = rl_create_material(resolved.intensity, resolved.power);
    // A failed creation is not stored, so the next face with this key tries again.
    if (material)
        m_cache.Insert(key, DWORD_PTR(material));
    return material;
}

void VmApplyMaterial(VmMaterialBinding& binding, RLMesh mesh, RLFace face, int vertex, int32_t i)
{
    const VmResolvedMaterial resolved = binding.Resolve(i);
    // This acts on the whole mesh and is not undone here, so one emissive face affects the faces
    // coloured after it too.
    if (resolved.emissive)
        rl_mesh_set_int_option_a(mesh, 1);
    if (vertex >= 0) {
        if (resolved.opacity >= 1.0f)
            rl_mesh_set_vertex_color(mesh, vertex, resolved.color.GetWord());
        else
            rl_mesh_set_bool_option(mesh, 0);
    }
    rl_face_set_color(face, resolved.color.GetWord());
    if (resolved.emissive || !(resolved.intensity > 0.0f))
        return;
    // Checked before CachedMaterial so that no engine material is made for a face that would not
    // use it.
    if (rl_face_get_material(face))
        return;
    if (RLMaterial material = binding.CachedMaterial(resolved))
        rl_face_set_material(face, material);
}
