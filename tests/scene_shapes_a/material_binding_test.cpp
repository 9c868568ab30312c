// Face colours, engine materials and material indices of the bindings.
#include <gtest/gtest.h>

#include <cmath>

#include "ShapesTestUtil.h"
#include "rl_test_mesh.h"
#include "scene/VmConeMaterialBinding.h"
#include "scene/VmCubeMaterialBinding.h"
#include "scene/VmCylinderMaterialBinding.h"
#include "scene/VmFaceSetMaterialBinding.h"
#include "scene/VmLineSetMaterialBinding.h"
#include "scene/VmPointSetMaterialBinding.h"
#include "scene/VmSphereMaterialBinding.h"

using shapestest::ReadNode;
using shapestest::TriangleMesh;

namespace {

struct FaceColorRow {
    const char* material;
    int32_t index;
    RLColor color;       // the face's colour word
    bool engineMaterial; // the face gets an engine material
    bool emissive;       // drawn unlit in its emissive colour
};

TEST(MaterialBinding, FaceColorCases)
{
    const FaceColorRow rows[] = {
        // The reader's default Material: 0.8 grey, no highlight.
        {"Material {}", 0, 0xFFCCCCCC, false, false},
        // Diffuse 0.8 plus a white highlight of shininess 0: (0.8 + 1) / 1.8.
        {"Material { diffuseColor .8 .8 .8 specularColor 1 1 1 shininess 0 }", 0, 0xFFFFFFFF, true, false},
        // Shininess 0.5 weighs the highlight by 2.7^-5.
        {"Material { diffuseColor .5 .5 .5 specularColor 1 1 1 shininess .5 }", 0, 0xFF828282, true, false},
        // A black diffuse and emissive colour: the ambient colour.
        {"Material { ambientColor .2 .4 .6 diffuseColor 0 0 0 emissiveColor 0 0 0 }", 0, 0xFF336699, false, false},
        // Emissive outweighs diffuse: exactly the emissive colour, unlit.
        {"Material { diffuseColor .1 .1 .1 emissiveColor 1 .5 0 specularColor 1 1 1 }", 0, 0xFFFF8000, false, true},
        // An ambient colour stronger than the diffuse one brightens it.
        {"Material { ambientColor 1 1 1 diffuseColor .5 .25 0 }", 0, 0xFFFF8000, false, false},
        // Half transparent: alpha 128 of 255.
        {"Material { transparency .5 }", 0, 0x80CCCCCC, false, false},
        // Index 7 of three diffuse colours is the second one.
        {"Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] ambientColor 0 0 0 }", 7, 0xFF00FF00, false, false},
        // An empty diffuse colour field is black: the ambient colour shows.
        {"Material { diffuseColor [ ] ambientColor .2 .2 .2 }", 0, 0xFF333333, false, false},
        // Every field empty: black, opaque, no highlight.
        {"Material { ambientColor [] diffuseColor [] specularColor [] emissiveColor [] shininess [] transparency [] }",
         3, 0xFF000000, false, false},
    };
    for (const FaceColorRow& row : rows) {
        ReadNode node(row.material);
        VmFaceSetMaterialBinding binding(node.as<QvMaterial>(), nullptr, nullptr);
        TriangleMesh m(1);
        VmApplyMaterial(binding, m.mesh, m.faces[0], -1, row.index);
        EXPECT_EQ(rl_face_get_color(m.faces[0]), row.color) << row.material;
        EXPECT_EQ(rl_face_get_material(m.faces[0]) != 0, row.engineMaterial) << row.material;
        EXPECT_EQ(binding.Resolve(row.index).emissive, row.emissive) << row.material;
    }
}

TEST(MaterialBinding, HighlightMaterialValues)
{
    ReadNode node("Material { diffuseColor .8 .8 .8 specularColor [ 1 1 1, .3 .6 .9 ] shininess [ 0, .25 ] }");
    VmFaceSetMaterialBinding binding(node.as<QvMaterial>(), nullptr, nullptr);
    VmResolvedMaterial first = binding.Resolve(0);
    EXPECT_FLOAT_EQ(first.intensity, 1.0f);
    EXPECT_FLOAT_EQ(first.power, 0.0f);
    VmResolvedMaterial second = binding.Resolve(1);
    EXPECT_NEAR(second.intensity, (76 + 153 + 230) / 255.0f / 3.0f, 1e-6);
    EXPECT_FLOAT_EQ(second.power, 5.0f);
}

TEST(MaterialBinding, AnIndexResolvesAlikeAfterAnyOther)
{
    // One binding keeps what it resolved last; asked for indices in any
    // order, repeated or not, it answers as a binding that never resolved
    // anything before.
    ReadNode node("Material { diffuseColor [ 1 0 0, 0 .5 0, 0 0 .25 ] specularColor [ 1 1 1, .2 .4 .6 ] "
                  "emissiveColor [ 0 0 0, 0 0 0, 0 0 0, 1 1 1 ] shininess [ 0, .5, .9 ] transparency [ 0, .5 ] }");
    VmFaceSetMaterialBinding kept(node.as<QvMaterial>(), nullptr, nullptr);
    for (int32_t i : {0, 0, 1, 1, 0, 3, 2, 2, 7, 3, 0, 5, 5}) {
        VmFaceSetMaterialBinding fresh(node.as<QvMaterial>(), nullptr, nullptr);
        const VmResolvedMaterial a = kept.Resolve(i);
        const VmResolvedMaterial b = fresh.Resolve(i);
        EXPECT_EQ(a.color.GetWord(), b.color.GetWord()) << i;
        EXPECT_EQ(a.opacity, b.opacity) << i;
        EXPECT_EQ(a.emissive, b.emissive) << i;
        EXPECT_EQ(a.intensity, b.intensity) << i;
        EXPECT_EQ(a.power, b.power) << i;
        EXPECT_EQ(a.specularIndex, b.specularIndex) << i;
        EXPECT_EQ(a.shininessIndex, b.shininessIndex) << i;
    }
}

TEST(MaterialBinding, SharedEngineMaterials)
{
    // Two specular colours and one shininess: indices 0 and 2 share a key,
    // index 1 has its own.
    ReadNode node("Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] specularColor [ 1 1 1, .5 .5 .5 ] }");
    VmFaceSetMaterialBinding binding(node.as<QvMaterial>(), nullptr, nullptr);
    TriangleMesh m(3);
    for (int i = 0; i < 3; ++i)
        VmApplyMaterial(binding, m.mesh, m.faces[i], -1, i);
    EXPECT_NE(rl_face_get_material(m.faces[0]), 0);
    EXPECT_EQ(rl_face_get_material(m.faces[0]), rl_face_get_material(m.faces[2]));
    EXPECT_NE(rl_face_get_material(m.faces[0]), rl_face_get_material(m.faces[1]));

    // A face that has an engine material keeps it.
    RLMaterial own = rl_create_material(0.5f, 3.0f);
    TriangleMesh other(1);
    rl_face_set_material(other.faces[0], own);
    VmApplyMaterial(binding, other.mesh, other.faces[0], -1, 0);
    EXPECT_EQ(rl_face_get_material(other.faces[0]), own);

    // A second binding has a cache of its own.
    VmFaceSetMaterialBinding fresh(node.as<QvMaterial>(), nullptr, nullptr);
    TriangleMesh third(1);
    VmApplyMaterial(fresh, third.mesh, third.faces[0], -1, 0);
    EXPECT_NE(rl_face_get_material(third.faces[0]), rl_face_get_material(m.faces[0]));
}

TEST(MaterialBinding, LargeIndicesDoNotShareAnotherPairsMaterial)
{
    // 65537 specular colours and two shininess values: index 65537 (specular
    // 0, shininess 1) and index 65536 (specular 65536, shininess 0) would
    // pack into the same 16-bit halves.
    QvMaterial material;
    material.specularColor.resize(65537);
    for (int32_t i = 0; i < 65537; ++i)
        material.specularColor.setValue(i, 0.2f, 0.2f, 0.2f);
    material.specularColor.setValue(65536, 1, 1, 1);
    material.shininess.resize(2);
    material.shininess.values[0] = 0.1f;
    material.shininess.values[1] = 0.3f;
    VmFaceSetMaterialBinding binding(&material, nullptr, nullptr);
    TriangleMesh m(2);
    VmApplyMaterial(binding, m.mesh, m.faces[0], -1, 65537);
    VmApplyMaterial(binding, m.mesh, m.faces[1], -1, 65536);
    RLValue first = 0, second = 0, power = 0;
    ASSERT_EQ(rl_test_material_get(rl_face_get_material(m.faces[0]), &first, &power), RLERR_NONE);
    EXPECT_FLOAT_EQ(power, 6.0f);
    ASSERT_EQ(rl_test_material_get(rl_face_get_material(m.faces[1]), &second, &power), RLERR_NONE);
    EXPECT_FLOAT_EQ(first, 51 / 255.0f);
    EXPECT_FLOAT_EQ(second, 1.0f);
    EXPECT_FLOAT_EQ(power, 2.0f);
}

TEST(MaterialBinding, VertexColorsAndTransparency)
{
    ReadNode opaque("Material { diffuseColor 1 0 0 }");
    VmFaceSetMaterialBinding solid(opaque.as<QvMaterial>(), nullptr, nullptr);
    TriangleMesh m(1);
    rl_mesh_set_bool_option(m.mesh, 1);
    VmApplyMaterial(solid, m.mesh, m.faces[0], 0, 0);
    EXPECT_EQ(rl_mesh_get_bool_option(m.mesh), 1);

    // A transparent material cannot colour a vertex: per-vertex colours go off.
    ReadNode clear("Material { transparency .5 }");
    VmFaceSetMaterialBinding glass(clear.as<QvMaterial>(), nullptr, nullptr);
    VmApplyMaterial(glass, m.mesh, m.faces[0], 0, 0);
    EXPECT_EQ(rl_mesh_get_bool_option(m.mesh), 0);
    EXPECT_EQ(rl_face_get_color(m.faces[0]), 0x80CCCCCCu);
}

struct IndexRow {
    const char* binding;
    int32_t face, position;
    int32_t faceSet, lineSet;  // the material index chosen
};

TEST(MaterialBinding, IndexedSetRules)
{
    // materialIndex [ 4, -2, 6 ]
    const IndexRow rows[] = {
        {"DEFAULT", 1, 2, 0, 6},   {"NONE", 1, 2, 0, 0},         {"OVERALL", 1, 2, 0, 0},
        {"PER_PART", 1, 2, 0, 0},  {"PER_PART_INDEXED", 1, 2, 4, 4}, {"PER_FACE", 1, 2, 1, 1},
        {"PER_FACE_INDEXED", 0, 2, 4, 4}, {"PER_FACE_INDEXED", 1, 2, 0, 0}, {"PER_FACE_INDEXED", 5, 0, 0, 0},
        {"PER_VERTEX", 1, 2, 2, 2}, {"PER_VERTEX_INDEXED", 0, 2, 6, 6}, {"PER_VERTEX_INDEXED", 0, 3, 0, 0},
    };
    ReadNode set("IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] materialIndex [ 4, -2, 6 ] }");
    ReadNode material("Material {}");
    for (const IndexRow& row : rows) {
        ReadNode binding(std::string("MaterialBinding { value ") + row.binding + " }");
        const QvMFLong* indices = &set.as<QvIndexedFaceSet>()->materialIndex;
        VmFaceSetMaterialBinding faces(material.as<QvMaterial>(), binding.as<QvMaterialBinding>(), indices);
        VmLineSetMaterialBinding lines(material.as<QvMaterial>(), binding.as<QvMaterialBinding>(), indices);
        EXPECT_EQ(faces.MaterialIndex(row.face, row.position), row.faceSet) << row.binding << " " << row.face;
        EXPECT_EQ(lines.MaterialIndex(row.face, row.position), row.lineSet) << row.binding << " " << row.face;
    }
    // An empty list under PER_PART_INDEXED gives 0.
    ReadNode empty("IndexedFaceSet { materialIndex [ ] }");
    ReadNode perPart("MaterialBinding { value PER_PART_INDEXED }");
    VmFaceSetMaterialBinding none(material.as<QvMaterial>(), perPart.as<QvMaterialBinding>(),
                                  &empty.as<QvIndexedFaceSet>()->materialIndex);
    EXPECT_EQ(none.MaterialIndex(3, 3), 0);
}

struct PartRow {
    const char* binding;
    int32_t cone[3];      // parts 0, 1, 2
    int32_t cylinder[3];
    int32_t point[2];     // points 0 and 5
};

TEST(MaterialBinding, PartAndPointRules)
{
    const PartRow rows[] = {
        {"DEFAULT", {0, 0, 0}, {0, 0, 0}, {0, 0}},
        {"OVERALL", {0, 0, 0}, {0, 0, 0}, {0, 0}},
        {"PER_PART", {0, 1, 1}, {0, 1, 2}, {0, 0}},
        {"PER_PART_INDEXED", {0, 1, 1}, {0, 1, 2}, {0, 0}},
        {"PER_FACE", {0, 0, 0}, {0, 0, 0}, {0, 0}},
        {"PER_VERTEX", {0, 0, 0}, {0, 0, 0}, {0, 5}},
        {"PER_VERTEX_INDEXED", {0, 0, 0}, {0, 0, 0}, {0, 0}},
    };
    ReadNode material("Material {}");
    for (const PartRow& row : rows) {
        ReadNode node(std::string("MaterialBinding { value ") + row.binding + " }");
        auto* b = node.as<QvMaterialBinding>();
        VmConeMaterialBinding cone(material.as<QvMaterial>(), b);
        VmCylinderMaterialBinding cylinder(material.as<QvMaterial>(), b);
        VmPointSetMaterialBinding points(material.as<QvMaterial>(), b);
        for (int part = 0; part < 3; ++part) {
            EXPECT_EQ(cone.MaterialIndex(part), row.cone[part]) << row.binding << " part " << part;
            EXPECT_EQ(cylinder.MaterialIndex(part), row.cylinder[part]) << row.binding << " part " << part;
        }
        EXPECT_EQ(points.MaterialIndex(0), row.point[0]) << row.binding;
        EXPECT_EQ(points.MaterialIndex(5), row.point[1]) << row.binding;
    }
    // Defaults of the classes.
    VmPointSetMaterialBinding points(material.as<QvMaterial>(), nullptr);
    EXPECT_EQ(points.GetBinding(), QvMaterialBinding::OVERALL);
    VmSphereMaterialBinding sphere(material.as<QvMaterial>(), nullptr);
    EXPECT_EQ(sphere.GetBinding(), QvMaterialBinding::OVERALL);
    VmLineSetMaterialBinding lines(material.as<QvMaterial>(), nullptr, nullptr);
    EXPECT_EQ(lines.GetBinding(), QvMaterialBinding::PER_VERTEX_INDEXED);
    VmCubeMaterialBinding cube(material.as<QvMaterial>(), nullptr);
    EXPECT_EQ(cube.GetBinding(), QvMaterialBinding::DEFAULT);
}

TEST(MaterialBinding, CylinderPartsShowTheirMaterials)
{
    ReadNode material("Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] ambientColor 0 0 0 }");
    ReadNode perPart("MaterialBinding { value PER_PART }");
    VmCylinderMaterialBinding binding(material.as<QvMaterial>(), perPart.as<QvMaterialBinding>());
    TriangleMesh m(3);
    for (int part = 0; part < 3; ++part)
        binding.Apply(m.mesh, m.faces[part], part);
    EXPECT_EQ(rl_face_get_color(m.faces[0]), 0xFFFF0000u);
    EXPECT_EQ(rl_face_get_color(m.faces[1]), 0xFF00FF00u);
    EXPECT_EQ(rl_face_get_color(m.faces[2]), 0xFF0000FFu);
}

TEST(MaterialBinding, NonFiniteValuesStayInRange)
{
    ReadNode node("Material { diffuseColor 1e30 1e30 1e30 specularColor 1 1 1 shininess -1e30 }");
    VmFaceSetMaterialBinding binding(node.as<QvMaterial>(), nullptr, nullptr);
    TriangleMesh m(1);
    VmApplyMaterial(binding, m.mesh, m.faces[0], -1, 0);
    RLColor c = rl_face_get_color(m.faces[0]);
    EXPECT_EQ(c >> 24, 0xFFu);
}

}  // namespace
