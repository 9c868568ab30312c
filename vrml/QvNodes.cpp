/*
 * Defines the constructors, type codes and field tables of the built-in node classes. Each
 * constructor opens a builder on its class's static table, registers its fields under the words
 * used in files, sets the defaults, finishes the table and then binds enumerated fields to it.
 * Enumeration words are added only while the first node of a class builds the table; the other
 * steps run for every node. Group-like classes pass Derived to QvGroup so that only their own
 * table is involved. Reading later finds the fields through getFieldTable, and the texture class
 * adds a step after it.
 */
#include "vrml/QvNodes.h"

#include "vrml/QvFieldTable.h"

namespace {

// The float nearest pi/4.
constexpr float kQuarterPi = 0.785398163f;

// Stores the four numbers as given. The axis is not normalised, so callers pass one of unit
// length.
void setRotation(QvSFRotation& r, float x, float y, float z, float angle)
{
    r.axis[0] = x;
    r.axis[1] = y;
    r.axis[2] = z;
    r.angle = angle;
}

// The "Binding" enumeration, the same in the material and normal bindings,
// each of which keeps its own.
void addBindingValues(QvClassTableBuilder& table)
{
    // The numbers are QvMaterialBinding's even when the table belongs to QvNormalBinding, so the
    // constants of the two classes must stay equal. A binding added to one has to be added to the
    // other and here.
    static const struct {
        const char* name;
        int32_t value;
    } kBindings[] = {
        {"DEFAULT", QvMaterialBinding::DEFAULT},
        {"NONE", QvMaterialBinding::NONE},
        {"OVERALL", QvMaterialBinding::OVERALL},
        {"PER_PART", QvMaterialBinding::PER_PART},
        {"PER_PART_INDEXED", QvMaterialBinding::PER_PART_INDEXED},
        {"PER_FACE", QvMaterialBinding::PER_FACE},
        {"PER_FACE_INDEXED", QvMaterialBinding::PER_FACE_INDEXED},
        {"PER_VERTEX", QvMaterialBinding::PER_VERTEX},
        {"PER_VERTEX_INDEXED", QvMaterialBinding::PER_VERTEX_INDEXED},
    };
    // Callers guard this with isBuilding, so the words are added once for each class.
    for (const auto& b : kBindings)
        table.addEnumValue("Binding", b.name, b.value);
}

}  // namespace

// The class table, the table accessor and the node type of a class; the class
// name that getNodeType stores is the C++ class name.
#define QV_NODE_SOURCE(className, code)                                                            \
    std::atomic<QvFieldTable*> className::fieldTable{nullptr};                                    \
    QvFieldTable* className::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); } \
    int className::getNodeType(QvText& name) const                                                \
    {                                                                                              \
        name = #className;                                                                         \
        return code;                                                                               \
    }

// Construction, the same in every class: the first node of a class fills the
// class table with its fields and enumeration values, every node makes itself
// its fields' container, sets the defaults and binds its enumerated fields to
// the table's enumerations.
QvBaseColor::QvBaseColor()
{
    // The unqualified fieldTable is the static member of the class being constructed, defined by
    // QV_NODE_SOURCE below it.
    QvClassTableBuilder table(fieldTable);
    // The string is the word that a file uses for the field, so changing it changes which files
    // can be read. The member's C++ name is free to differ.
    table.addField(this, "rgb", rgb);
    // The leading 0 is the index in a multiple-value field; the colour follows.
    rgb.setValue(0, 0.2f, 0.2f, 0.2f);
    table.finish();
}

// The code must equal the class's value in QvNodeType, here QV_BASE_COLOR. The macro takes a bare
// number, so the compiler does not check that the two agree.
QV_NODE_SOURCE(QvBaseColor, 0)

QvCone::QvCone()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "parts", parts);
    table.addField(this, "bottomRadius", bottomRadius);
    table.addField(this, "height", height);
    // Set in every node, outside the isBuilding block, because the value belongs to the node and
    // not to the shared table.
    parts.value = ALL;
    bottomRadius.value = 1.0f;
    height.value = 2.0f;
    // The words go into the class's table, so only the node that builds it adds them.
    if (table.isBuilding()) {
        table.addEnumValue("Part", "SIDES", SIDES);
        table.addEnumValue("Part", "BOTTOM", BOTTOM);
        table.addEnumValue("Part", "ALL", ALL);
    }
    table.finish();
    // The enumeration name must match the one given to addEnumValue. Binding follows finish, and
    // is done for each node because each has its own parts field.
    table.bindEnum(parts, "Part");
}

QV_NODE_SOURCE(QvCone, 1)

QvCube::QvCube()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "width", width);
    table.addField(this, "height", height);
    table.addField(this, "depth", depth);
    // The default cube is 2 on each side, the size that also just encloses the default sphere of
    // radius 1.
    width.value = 2.0f;
    height.value = 2.0f;
    depth.value = 2.0f;
    table.finish();
}

QV_NODE_SOURCE(QvCube, 2)

QvCylinder::QvCylinder()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "parts", parts);
    table.addField(this, "radius", radius);
    table.addField(this, "height", height);
    // ALL is QvCylinder's own constant, apart from QvCone's. Both classes call their enumeration
    // "Part", but each has its own table, so the words do not mix.
    parts.value = ALL;
    // Radius 1 gives a width of 2, equal to the height.
    radius.value = 1.0f;
    height.value = 2.0f;
    if (table.isBuilding()) {
        table.addEnumValue("Part", "SIDES", SIDES);
        table.addEnumValue("Part", "TOP", TOP);
        table.addEnumValue("Part", "BOTTOM", BOTTOM);
        table.addEnumValue("Part", "ALL", ALL);
    }
    table.finish();
    table.bindEnum(parts, "Part");
}

QV_NODE_SOURCE(QvCylinder, 3)

QvIndexedFaceSet::QvIndexedFaceSet()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "coordIndex", coordIndex);
    table.addField(this, "materialIndex", materialIndex);
    table.addField(this, "normalIndex", normalIndex);
    table.addField(this, "textureCoordIndex", textureCoordIndex);
    // Element 0 is written without sizing the list, so these fields must already hold one element
    // when the constructor body runs.
    coordIndex.values[0] = 0;
    // No list has a position -1, so this default cannot be taken for a reference to the first
    // material, as 0 could.
    materialIndex.values[0] = -1;
    normalIndex.values[0] = -1;
    textureCoordIndex.values[0] = -1;
    table.finish();
}

// Code 6 follows the cylinder's 3, because 4 belongs to no class and 5 is QvGroup's, given in its
// own source.
QV_NODE_SOURCE(QvIndexedFaceSet, 6)

QvIndexedLineSet::QvIndexedLineSet()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "coordIndex", coordIndex);
    table.addField(this, "materialIndex", materialIndex);
    table.addField(this, "normalIndex", normalIndex);
    table.addField(this, "textureCoordIndex", textureCoordIndex);
    // The defaults are those of QvIndexedFaceSet: 0 for the coordinates and -1 for the other three
    // lists.
    coordIndex.values[0] = 0;
    materialIndex.values[0] = -1;
    normalIndex.values[0] = -1;
    textureCoordIndex.values[0] = -1;
    table.finish();
}

QV_NODE_SOURCE(QvIndexedLineSet, 7)

QvLOD::QvLOD() : QvGroup(Derived{})
{
    // This is QvLOD's table, whose name hides QvGroup::fieldTable. The Derived constructor of the
    // base leaves QvGroup's table alone.
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "range", range);
    table.addField(this, "center", center);
    // The range list starts with one element, like the other multiple-value fields.
    range.values[0] = 0.0f;
    center.setValue(0.0f, 0.0f, 0.0f);
    table.finish();
}

QV_NODE_SOURCE(QvLOD, 8)

QvSeparator::QvSeparator() : QvGroup(Derived{})
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "renderCulling", renderCulling);
    table.addField(this, "renderCaching", renderCaching);
    // Both fields start as AUTO, so a file that names neither leaves the choice to the renderer.
    renderCulling.value = AUTO;
    renderCaching.value = AUTO;
    // One enumeration serves both fields, so its three words are added once and bound twice below.
    if (table.isBuilding()) {
        table.addEnumValue("CullEnabled", "ON", ON);
        table.addEnumValue("CullEnabled", "OFF", OFF);
        table.addEnumValue("CullEnabled", "AUTO", AUTO);
    }
    table.finish();
    // Each field needs its own binding, although the enumeration is shared.
    table.bindEnum(renderCulling, "CullEnabled");
    table.bindEnum(renderCaching, "CullEnabled");
}

QV_NODE_SOURCE(QvSeparator, 9)

QvSwitch::QvSwitch() : QvGroup(Derived{})
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "whichChild", whichChild);
    // NONE is a C++ constant here, not a word for files: no enumeration is registered or bound for
    // this field.
    whichChild.value = NONE;
    table.finish();
}

QV_NODE_SOURCE(QvSwitch, 10)

QvTransformSeparator::QvTransformSeparator() : QvGroup(Derived{})
{
    // The class has no fields but still needs a finished table, because QvGroup::readFields calls
    // readValues on whatever getFieldTable returns. Without it the pointer would stay null.
    QvClassTableBuilder table(fieldTable);
    table.finish();
}

QV_NODE_SOURCE(QvTransformSeparator, 11)

QvAsciiText::QvAsciiText()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "string", string);
    table.addField(this, "spacing", spacing);
    table.addField(this, "justification", justification);
    table.addField(this, "width", width);
    // The string and width lists both start with one element, in step with each other.
    string.values[0].assign("");
    spacing.value = 1.0f;
    // The constant is set directly; the binding below lets the field's value be matched with its
    // words.
    justification.value = LEFT;
    width.values[0] = 0.0f;
    if (table.isBuilding()) {
        table.addEnumValue("Justification", "LEFT", LEFT);
        table.addEnumValue("Justification", "CENTER", CENTER);
        table.addEnumValue("Justification", "RIGHT", RIGHT);
    }
    table.finish();
    table.bindEnum(justification, "Justification");
}

QV_NODE_SOURCE(QvAsciiText, 12)

QvCoordinate3::QvCoordinate3()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "point", point);
    // One point at the origin, stored at index 0.
    point.setValue(0, 0.0f, 0.0f, 0.0f);
    table.finish();
}

QV_NODE_SOURCE(QvCoordinate3, 13)

QvDirectionalLight::QvDirectionalLight()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "on", on);
    table.addField(this, "intensity", intensity);
    table.addField(this, "color", color);
    table.addField(this, "direction", direction);
    // The switch is stored as a number, with 1 for on.
    on.value = 1;
    intensity.value = 1.0f;
    color.setValue(1.0f, 1.0f, 1.0f);
    // The light shines along the negative z axis, which is also the way an unrotated VRML camera
    // looks.
    direction.setValue(0.0f, 0.0f, -1.0f);
    table.finish();
}

QV_NODE_SOURCE(QvDirectionalLight, 14)

QvInfo::QvInfo()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "string", string);
    // A visible text, so an Info node that was given no string can be recognised.
    string.value.assign("<Undefined info>");
    table.finish();
}

QV_NODE_SOURCE(QvInfo, 15)

QvFontStyle::QvFontStyle()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "size", size);
    table.addField(this, "family", family);
    table.addField(this, "style", style);
    size.value = 10.0f;
    family.value = SERIF;
    // NONE is a value of the style field only; the family has no such choice and starts as SERIF.
    style.value = NONE;
    // Two enumerations share this table. The first argument keeps them apart, and must be repeated
    // exactly in the bindings below.
    if (table.isBuilding()) {
        table.addEnumValue("Family", "SERIF", SERIF);
        table.addEnumValue("Family", "SANS", SANS);
        table.addEnumValue("Family", "TYPEWRITER", TYPEWRITER);
        table.addEnumValue("Style", "NONE", NONE);
        table.addEnumValue("Style", "BOLD", BOLD);
        table.addEnumValue("Style", "ITALIC", ITALIC);
    }
    table.finish();
    table.bindEnum(family, "Family");
    table.bindEnum(style, "Style");
}

QV_NODE_SOURCE(QvFontStyle, 16)

QvMaterial::QvMaterial()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "ambientColor", ambientColor);
    table.addField(this, "diffuseColor", diffuseColor);
    table.addField(this, "specularColor", specularColor);
    table.addField(this, "emissiveColor", emissiveColor);
    table.addField(this, "shininess", shininess);
    table.addField(this, "transparency", transparency);
    // Each colour list starts with a single entry at index 0, so a Material without fields
    // describes exactly one material.
    ambientColor.setValue(0, 0.2f, 0.2f, 0.2f);
    diffuseColor.setValue(0, 0.8f, 0.8f, 0.8f);
    specularColor.setValue(0, 0.0f, 0.0f, 0.0f);
    emissiveColor.setValue(0, 0.0f, 0.0f, 0.0f);
    // Shininess and transparency are lists as well, with one number for each material.
    shininess.values[0] = 0.2f;
    transparency.values[0] = 0.0f;
    table.finish();
}

QV_NODE_SOURCE(QvMaterial, 17)

QvMaterialBinding::QvMaterialBinding()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "value", value);
    // The field itself is called value, so the outer value is the field and the inner one its
    // number.
    value.value = DEFAULT;
    // The guard stands here because addBindingValues does not check isBuilding itself.
    if (table.isBuilding())
        addBindingValues(table);
    table.finish();
    table.bindEnum(value, "Binding");
}

QV_NODE_SOURCE(QvMaterialBinding, 18)

QvMatrixTransform::QvMatrixTransform()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "matrix", matrix);
    // The identity matrix: 1 where row and column are equal, 0 elsewhere. A node without a matrix
    // therefore transforms nothing.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            matrix.value[i][j] = i == j ? 1.0f : 0.0f;
    table.finish();
}

QV_NODE_SOURCE(QvMatrixTransform, 19)

QvNormal::QvNormal()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "vector", vector);
    // A unit vector along z, since a zero vector would have no direction.
    vector.setValue(0, 0.0f, 0.0f, 1.0f);
    table.finish();
}

QV_NODE_SOURCE(QvNormal, 20)

QvNormalBinding::QvNormalBinding()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "value", value);
    // DEFAULT is QvNormalBinding's own constant, while the words are registered with
    // QvMaterialBinding's numbers. The field shows the right word only while the two agree.
    value.value = DEFAULT;
    if (table.isBuilding())
        addBindingValues(table);
    table.finish();
    table.bindEnum(value, "Binding");
}

QV_NODE_SOURCE(QvNormalBinding, 21)

QvOrthographicCamera::QvOrthographicCamera()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "position", position);
    table.addField(this, "orientation", orientation);
    table.addField(this, "focalDistance", focalDistance);
    table.addField(this, "height", height);
    table.addField(this, "nearDistance", nearDistance);
    table.addField(this, "farDistance", farDistance);
    position.setValue(0.0f, 0.0f, 1.0f);
    // An angle of 0 turns nothing, yet the axis is still a unit vector, so code that uses or
    // normalises it does not meet a zero length.
    setRotation(orientation, 0.0f, 0.0f, 1.0f, 0.0f);
    focalDistance.value = 5.0f;
    height.value = 2.0f;
    // From z = 1, looking along negative z, the clipping distances 0.01 and 5 cover z from 0.99
    // down to -4.
    nearDistance.value = 0.01f;
    farDistance.value = 5.0f;
    table.finish();
}

QV_NODE_SOURCE(QvOrthographicCamera, 22)

QvPerspectiveCamera::QvPerspectiveCamera()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "position", position);
    table.addField(this, "orientation", orientation);
    table.addField(this, "focalDistance", focalDistance);
    table.addField(this, "heightAngle", heightAngle);
    table.addField(this, "nearDistance", nearDistance);
    table.addField(this, "farDistance", farDistance);
    position.setValue(0.0f, 0.0f, 1.0f);
    setRotation(orientation, 0.0f, 0.0f, 1.0f, 0.0f);
    focalDistance.value = 5.0f;
    // An angle, in contrast to the orthographic camera's fixed height. At the focal distance of 5
    // the visible height is 2 * 5 * tan(22.5 degrees), about 4.14.
    heightAngle.value = kQuarterPi;
    // Must stay above 0, because a perspective projection divides by depth.
    nearDistance.value = 0.01f;
    farDistance.value = 5.0f;
    table.finish();
}

QV_NODE_SOURCE(QvPerspectiveCamera, 23)

QvPointLight::QvPointLight()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "on", on);
    table.addField(this, "intensity", intensity);
    table.addField(this, "color", color);
    table.addField(this, "location", location);
    on.value = 1;
    intensity.value = 1.0f;
    color.setValue(1.0f, 1.0f, 1.0f);
    // The same point as the default camera position, so by default this light shines from the
    // viewer's place.
    location.setValue(0.0f, 0.0f, 1.0f);
    table.finish();
}

QV_NODE_SOURCE(QvPointLight, 24)

QvPointSet::QvPointSet()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "startIndex", startIndex);
    table.addField(this, "numPoints", numPoints);
    startIndex.value = 0;
    // With startIndex 0, ALL takes in the whole coordinate list. Like the switch's NONE it has no
    // registered word, so a file gives a number.
    numPoints.value = ALL;
    table.finish();
}

QV_NODE_SOURCE(QvPointSet, 25)

QvRotation::QvRotation()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "rotation", rotation);
    // No turn at all: the angle is 0, and the z axis only fills the place of an axis.
    setRotation(rotation, 0.0f, 0.0f, 1.0f, 0.0f);
    table.finish();
}

QV_NODE_SOURCE(QvRotation, 26)

QvScale::QvScale()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "scaleFactor", scaleFactor);
    // The neutral scale is 1 on each axis; 0 would flatten the shape.
    scaleFactor.setValue(1.0f, 1.0f, 1.0f);
    table.finish();
}

QV_NODE_SOURCE(QvScale, 27)

QvShapeHints::QvShapeHints()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "vertexOrdering", vertexOrdering);
    table.addField(this, "shapeType", shapeType);
    table.addField(this, "faceType", faceType);
    table.addField(this, "creaseAngle", creaseAngle);
    // Ordering and shape type start as unknown, so nothing is assumed about the faces unless the
    // file says so.
    vertexOrdering.value = UNKNOWN_ORDERING;
    shapeType.value = UNKNOWN_SHAPE_TYPE;
    // Unlike the two hints above, this one starts with a definite claim, though UNKNOWN_FACE_TYPE
    // exists. Files with concave faces have to say so.
    faceType.value = CONVEX;
    // In radians, about 28.6 degrees.
    creaseAngle.value = 0.5f;
    // Three enumerations in one table, each used by a single field. A swapped name in the bindings
    // below would compile but attach the wrong words.
    if (table.isBuilding()) {
        table.addEnumValue("VertexOrdering", "UNKNOWN_ORDERING", UNKNOWN_ORDERING);
        table.addEnumValue("VertexOrdering", "CLOCKWISE", CLOCKWISE);
        table.addEnumValue("VertexOrdering", "COUNTERCLOCKWISE", COUNTERCLOCKWISE);
        table.addEnumValue("ShapeType", "UNKNOWN_SHAPE_TYPE", UNKNOWN_SHAPE_TYPE);
        table.addEnumValue("ShapeType", "SOLID", SOLID);
        table.addEnumValue("FaceType", "UNKNOWN_FACE_TYPE", UNKNOWN_FACE_TYPE);
        table.addEnumValue("FaceType", "CONVEX", CONVEX);
    }
    table.finish();
    table.bindEnum(vertexOrdering, "VertexOrdering");
    table.bindEnum(shapeType, "ShapeType");
    table.bindEnum(faceType, "FaceType");
}

QV_NODE_SOURCE(QvShapeHints, 28)

QvSphere::QvSphere()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "radius", radius);
    // A diameter of 2, matching the default cube's side.
    radius.value = 1.0f;
    table.finish();
}

QV_NODE_SOURCE(QvSphere, 29)

QvSpotLight::QvSpotLight()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "on", on);
    table.addField(this, "intensity", intensity);
    table.addField(this, "color", color);
    table.addField(this, "location", location);
    table.addField(this, "direction", direction);
    table.addField(this, "dropOffRate", dropOffRate);
    table.addField(this, "cutOffAngle", cutOffAngle);
    on.value = 1;
    intensity.value = 1.0f;
    color.setValue(1.0f, 1.0f, 1.0f);
    location.setValue(0.0f, 0.0f, 1.0f);
    direction.setValue(0.0f, 0.0f, -1.0f);
    dropOffRate.value = 0.0f;
    // 45 degrees, from the same constant as the perspective camera's height angle.
    cutOffAngle.value = kQuarterPi;
    table.finish();
}

QV_NODE_SOURCE(QvSpotLight, 30)

QvTexture2::QvTexture2()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "filename", filename);
    table.addField(this, "image", image);
    table.addField(this, "wrapS", wrapS);
    table.addField(this, "wrapT", wrapT);
    filename.value.assign("");
    // The image field is the only one of the four given no value in this constructor; it keeps
    // what its own constructor set.
    wrapS.value = REPEAT;
    wrapT.value = REPEAT;
    if (table.isBuilding()) {
        table.addEnumValue("Wrap", "REPEAT", REPEAT);
        table.addEnumValue("Wrap", "CLAMP", CLAMP);
    }
    table.finish();
    // Both directions share the "Wrap" words but can hold different values.
    table.bindEnum(wrapS, "Wrap");
    table.bindEnum(wrapT, "Wrap");
}

QV_NODE_SOURCE(QvTexture2, 31)

QvTexture2Transform::QvTexture2Transform()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "translation", translation);
    table.addField(this, "rotation", rotation);
    table.addField(this, "scaleFactor", scaleFactor);
    table.addField(this, "center", center);
    translation.setValue(0.0f, 0.0f);
    // A single number, because a turn within the texture plane needs no axis.
    rotation.value = 0.0f;
    // The neutral scale again, with two components for the two texture directions.
    scaleFactor.setValue(1.0f, 1.0f);
    center.setValue(0.0f, 0.0f);
    table.finish();
}

QV_NODE_SOURCE(QvTexture2Transform, 32)

QvTextureCoordinate2::QvTextureCoordinate2()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "point", point);
    // Two components follow the index, where Coordinate3 has three.
    point.setValue(0, 0.0f, 0.0f);
    table.finish();
}

QV_NODE_SOURCE(QvTextureCoordinate2, 33)

QvTransform::QvTransform()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "translation", translation);
    table.addField(this, "rotation", rotation);
    table.addField(this, "scaleFactor", scaleFactor);
    table.addField(this, "scaleOrientation", scaleOrientation);
    table.addField(this, "center", center);
    // Together the five defaults form the identity: no shift, no turn, a scale of 1 and the origin
    // as centre.
    translation.setValue(0.0f, 0.0f, 0.0f);
    setRotation(rotation, 0.0f, 0.0f, 1.0f, 0.0f);
    scaleFactor.setValue(1.0f, 1.0f, 1.0f);
    // Only matters once scaleFactor differs between axes, since a uniform scale is the same in
    // every orientation.
    setRotation(scaleOrientation, 0.0f, 0.0f, 1.0f, 0.0f);
    center.setValue(0.0f, 0.0f, 0.0f);
    table.finish();
}

QV_NODE_SOURCE(QvTransform, 34)

QvTranslation::QvTranslation()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "translation", translation);
    // A zero shift, so the node has no effect until a file sets it.
    translation.setValue(0.0f, 0.0f, 0.0f);
    table.finish();
}

QV_NODE_SOURCE(QvTranslation, 35)

QvWWWAnchor::QvWWWAnchor() : QvGroup(Derived{})
{
    QvClassTableBuilder table(fieldTable);
    // This name is the anchor's own field, which hides the private QvNode::name. The name given by
    // DEF is a different thing, reached through nodeName().
    table.addField(this, "name", name);
    table.addField(this, "description", description);
    table.addField(this, "map", map);
    name.value.assign("");
    description.value.assign("");
    map.value = NONE;
    if (table.isBuilding()) {
        table.addEnumValue("Map", "NONE", NONE);
        table.addEnumValue("Map", "POINT", POINT);
    }
    table.finish();
    table.bindEnum(map, "Map");
}

// In the getNodeType made here the parameter called name hides the field of that name, so the
// class name goes to the caller's text and not into the node.
QV_NODE_SOURCE(QvWWWAnchor, 36)

QvWWWInline::QvWWWInline() : QvGroup(Derived{})
{
    QvClassTableBuilder table(fieldTable);
    // As in QvWWWAnchor, this is a field of the class and not the node's DEF name.
    table.addField(this, "name", name);
    table.addField(this, "bboxSize", bboxSize);
    table.addField(this, "bboxCenter", bboxCenter);
    name.value.assign("");
    // A box of zero size, which a file overrides together with its centre.
    bboxSize.setValue(0.0f, 0.0f, 0.0f);
    bboxCenter.setValue(0.0f, 0.0f, 0.0f);
    table.finish();
}

QV_NODE_SOURCE(QvWWWInline, 37)

bool QvTexture2::readFields(QvSource* source)
{
    // The qualified call runs the base version; an unqualified one would call this method again
    // without end. If reading fails, the image's default flag is left as it is.
    if (!QvNode::readFields(source))
        return false;
    // This has to follow the reading, which decides whether filename still counts as default. When
    // a body gives both a file name and an image, the file name wins and the image is marked as
    // default again.
    if (!filename.isDefault())
        image.setDefault(true);
    return true;
}
