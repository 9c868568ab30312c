#include "vrml/QvNodes.h"

#include "vrml/QvFieldTable.h"

namespace {

// The float nearest pi/4.
constexpr float kQuarterPi = 0.785398163f;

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
    for (const auto& b : kBindings)
        table.addEnumValue("Binding", b.name, b.value);
}

}  // namespace

// Construction, the same in every class: the first node of a class fills the
// class table with its fields and enumeration values, every node makes itself
// its fields' container, sets the defaults and binds its enumerated fields to
// the table's enumerations.
std::atomic<QvFieldTable*> QvBaseColor::fieldTable{nullptr};

QvBaseColor::QvBaseColor()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "rgb", rgb);
    rgb.setValue(0, 0.2f, 0.2f, 0.2f);
    table.finish();
}

QvFieldTable* QvBaseColor::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvBaseColor::getNodeType(QvText& className) const
{
    className = "QvBaseColor";
    return 0;
}

std::atomic<QvFieldTable*> QvCone::fieldTable{nullptr};

QvCone::QvCone()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "parts", parts);
    table.addField(this, "bottomRadius", bottomRadius);
    table.addField(this, "height", height);
    parts.value = ALL;
    bottomRadius.value = 1.0f;
    height.value = 2.0f;
    if (table.isBuilding()) {
        table.addEnumValue("Part", "SIDES", SIDES);
        table.addEnumValue("Part", "BOTTOM", BOTTOM);
        table.addEnumValue("Part", "ALL", ALL);
    }
    table.finish();
    table.bindEnum(parts, "Part");
}

QvFieldTable* QvCone::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvCone::getNodeType(QvText& className) const
{
    className = "QvCone";
    return 1;
}

std::atomic<QvFieldTable*> QvCube::fieldTable{nullptr};

QvCube::QvCube()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "width", width);
    table.addField(this, "height", height);
    table.addField(this, "depth", depth);
    width.value = 2.0f;
    height.value = 2.0f;
    depth.value = 2.0f;
    table.finish();
}

QvFieldTable* QvCube::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvCube::getNodeType(QvText& className) const
{
    className = "QvCube";
    return 2;
}

std::atomic<QvFieldTable*> QvCylinder::fieldTable{nullptr};

QvCylinder::QvCylinder()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "parts", parts);
    table.addField(this, "radius", radius);
    table.addField(this, "height", height);
    parts.value = ALL;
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

QvFieldTable* QvCylinder::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvCylinder::getNodeType(QvText& className) const
{
    className = "QvCylinder";
    return 3;
}

std::atomic<QvFieldTable*> QvIndexedFaceSet::fieldTable{nullptr};

QvIndexedFaceSet::QvIndexedFaceSet()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "coordIndex", coordIndex);
    table.addField(this, "materialIndex", materialIndex);
    table.addField(this, "normalIndex", normalIndex);
    table.addField(this, "textureCoordIndex", textureCoordIndex);
    coordIndex.values[0] = 0;
    materialIndex.values[0] = -1;
    normalIndex.values[0] = -1;
    textureCoordIndex.values[0] = -1;
    table.finish();
}

QvFieldTable* QvIndexedFaceSet::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvIndexedFaceSet::getNodeType(QvText& className) const
{
    className = "QvIndexedFaceSet";
    return 6;
}

std::atomic<QvFieldTable*> QvIndexedLineSet::fieldTable{nullptr};

QvIndexedLineSet::QvIndexedLineSet()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "coordIndex", coordIndex);
    table.addField(this, "materialIndex", materialIndex);
    table.addField(this, "normalIndex", normalIndex);
    table.addField(this, "textureCoordIndex", textureCoordIndex);
    coordIndex.values[0] = 0;
    materialIndex.values[0] = -1;
    normalIndex.values[0] = -1;
    textureCoordIndex.values[0] = -1;
    table.finish();
}

QvFieldTable* QvIndexedLineSet::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvIndexedLineSet::getNodeType(QvText& className) const
{
    className = "QvIndexedLineSet";
    return 7;
}

std::atomic<QvFieldTable*> QvLOD::fieldTable{nullptr};

QvLOD::QvLOD() : QvGroup(Derived{})
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "range", range);
    table.addField(this, "center", center);
    range.values[0] = 0.0f;
    center.setValue(0.0f, 0.0f, 0.0f);
    table.finish();
}

QvFieldTable* QvLOD::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvLOD::getNodeType(QvText& className) const
{
    className = "QvLOD";
    return 8;
}

std::atomic<QvFieldTable*> QvSeparator::fieldTable{nullptr};

QvSeparator::QvSeparator() : QvGroup(Derived{})
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "renderCulling", renderCulling);
    table.addField(this, "renderCaching", renderCaching);
    renderCulling.value = AUTO;
    renderCaching.value = AUTO;
    if (table.isBuilding()) {
        table.addEnumValue("CullEnabled", "ON", ON);
        table.addEnumValue("CullEnabled", "OFF", OFF);
        table.addEnumValue("CullEnabled", "AUTO", AUTO);
    }
    table.finish();
    table.bindEnum(renderCulling, "CullEnabled");
    table.bindEnum(renderCaching, "CullEnabled");
}

QvFieldTable* QvSeparator::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvSeparator::getNodeType(QvText& className) const
{
    className = "QvSeparator";
    return 9;
}

std::atomic<QvFieldTable*> QvSwitch::fieldTable{nullptr};

QvSwitch::QvSwitch() : QvGroup(Derived{})
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "whichChild", whichChild);
    whichChild.value = NONE;
    table.finish();
}

QvFieldTable* QvSwitch::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvSwitch::getNodeType(QvText& className) const
{
    className = "QvSwitch";
    return 10;
}

std::atomic<QvFieldTable*> QvTransformSeparator::fieldTable{nullptr};

QvTransformSeparator::QvTransformSeparator() : QvGroup(Derived{})
{
    QvClassTableBuilder table(fieldTable);
    table.finish();
}

QvFieldTable* QvTransformSeparator::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvTransformSeparator::getNodeType(QvText& className) const
{
    className = "QvTransformSeparator";
    return 11;
}

std::atomic<QvFieldTable*> QvAsciiText::fieldTable{nullptr};

QvAsciiText::QvAsciiText()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "string", string);
    table.addField(this, "spacing", spacing);
    table.addField(this, "justification", justification);
    table.addField(this, "width", width);
    string.values[0].assign("");
    spacing.value = 1.0f;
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

QvFieldTable* QvAsciiText::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvAsciiText::getNodeType(QvText& className) const
{
    className = "QvAsciiText";
    return 12;
}

std::atomic<QvFieldTable*> QvCoordinate3::fieldTable{nullptr};

QvCoordinate3::QvCoordinate3()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "point", point);
    point.setValue(0, 0.0f, 0.0f, 0.0f);
    table.finish();
}

QvFieldTable* QvCoordinate3::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvCoordinate3::getNodeType(QvText& className) const
{
    className = "QvCoordinate3";
    return 13;
}

std::atomic<QvFieldTable*> QvDirectionalLight::fieldTable{nullptr};

QvDirectionalLight::QvDirectionalLight()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "on", on);
    table.addField(this, "intensity", intensity);
    table.addField(this, "color", color);
    table.addField(this, "direction", direction);
    on.value = 1;
    intensity.value = 1.0f;
    color.setValue(1.0f, 1.0f, 1.0f);
    direction.setValue(0.0f, 0.0f, -1.0f);
    table.finish();
}

QvFieldTable* QvDirectionalLight::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvDirectionalLight::getNodeType(QvText& className) const
{
    className = "QvDirectionalLight";
    return 14;
}

std::atomic<QvFieldTable*> QvInfo::fieldTable{nullptr};

QvInfo::QvInfo()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "string", string);
    string.value.assign("<Undefined info>");
    table.finish();
}

QvFieldTable* QvInfo::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvInfo::getNodeType(QvText& className) const
{
    className = "QvInfo";
    return 15;
}

std::atomic<QvFieldTable*> QvFontStyle::fieldTable{nullptr};

QvFontStyle::QvFontStyle()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "size", size);
    table.addField(this, "family", family);
    table.addField(this, "style", style);
    size.value = 10.0f;
    family.value = SERIF;
    style.value = NONE;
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

QvFieldTable* QvFontStyle::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvFontStyle::getNodeType(QvText& className) const
{
    className = "QvFontStyle";
    return 16;
}

std::atomic<QvFieldTable*> QvMaterial::fieldTable{nullptr};

QvMaterial::QvMaterial()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "ambientColor", ambientColor);
    table.addField(this, "diffuseColor", diffuseColor);
    table.addField(this, "specularColor", specularColor);
    table.addField(this, "emissiveColor", emissiveColor);
    table.addField(this, "shininess", shininess);
    table.addField(this, "transparency", transparency);
    ambientColor.setValue(0, 0.2f, 0.2f, 0.2f);
    diffuseColor.setValue(0, 0.8f, 0.8f, 0.8f);
    specularColor.setValue(0, 0.0f, 0.0f, 0.0f);
    emissiveColor.setValue(0, 0.0f, 0.0f, 0.0f);
    shininess.values[0] = 0.2f;
    transparency.values[0] = 0.0f;
    table.finish();
}

QvFieldTable* QvMaterial::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvMaterial::getNodeType(QvText& className) const
{
    className = "QvMaterial";
    return 17;
}

std::atomic<QvFieldTable*> QvMaterialBinding::fieldTable{nullptr};

QvMaterialBinding::QvMaterialBinding()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "value", value);
    value.value = DEFAULT;
    if (table.isBuilding())
        addBindingValues(table);
    table.finish();
    table.bindEnum(value, "Binding");
}

QvFieldTable* QvMaterialBinding::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvMaterialBinding::getNodeType(QvText& className) const
{
    className = "QvMaterialBinding";
    return 18;
}

std::atomic<QvFieldTable*> QvMatrixTransform::fieldTable{nullptr};

QvMatrixTransform::QvMatrixTransform()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "matrix", matrix);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            matrix.value[i][j] = i == j ? 1.0f : 0.0f;
    table.finish();
}

QvFieldTable* QvMatrixTransform::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvMatrixTransform::getNodeType(QvText& className) const
{
    className = "QvMatrixTransform";
    return 19;
}

std::atomic<QvFieldTable*> QvNormal::fieldTable{nullptr};

QvNormal::QvNormal()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "vector", vector);
    vector.setValue(0, 0.0f, 0.0f, 1.0f);
    table.finish();
}

QvFieldTable* QvNormal::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvNormal::getNodeType(QvText& className) const
{
    className = "QvNormal";
    return 20;
}

std::atomic<QvFieldTable*> QvNormalBinding::fieldTable{nullptr};

QvNormalBinding::QvNormalBinding()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "value", value);
    value.value = DEFAULT;
    if (table.isBuilding())
        addBindingValues(table);
    table.finish();
    table.bindEnum(value, "Binding");
}

QvFieldTable* QvNormalBinding::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvNormalBinding::getNodeType(QvText& className) const
{
    className = "QvNormalBinding";
    return 21;
}

std::atomic<QvFieldTable*> QvOrthographicCamera::fieldTable{nullptr};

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
    setRotation(orientation, 0.0f, 0.0f, 1.0f, 0.0f);
    focalDistance.value = 5.0f;
    height.value = 2.0f;
    nearDistance.value = 0.01f;
    farDistance.value = 5.0f;
    table.finish();
}

QvFieldTable* QvOrthographicCamera::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvOrthographicCamera::getNodeType(QvText& className) const
{
    className = "QvOrthographicCamera";
    return 22;
}

std::atomic<QvFieldTable*> QvPerspectiveCamera::fieldTable{nullptr};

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
    heightAngle.value = kQuarterPi;
    nearDistance.value = 0.01f;
    farDistance.value = 5.0f;
    table.finish();
}

QvFieldTable* QvPerspectiveCamera::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvPerspectiveCamera::getNodeType(QvText& className) const
{
    className = "QvPerspectiveCamera";
    return 23;
}

std::atomic<QvFieldTable*> QvPointLight::fieldTable{nullptr};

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
    location.setValue(0.0f, 0.0f, 1.0f);
    table.finish();
}

QvFieldTable* QvPointLight::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvPointLight::getNodeType(QvText& className) const
{
    className = "QvPointLight";
    return 24;
}

std::atomic<QvFieldTable*> QvPointSet::fieldTable{nullptr};

QvPointSet::QvPointSet()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "startIndex", startIndex);
    table.addField(this, "numPoints", numPoints);
    startIndex.value = 0;
    numPoints.value = ALL;
    table.finish();
}

QvFieldTable* QvPointSet::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvPointSet::getNodeType(QvText& className) const
{
    className = "QvPointSet";
    return 25;
}

std::atomic<QvFieldTable*> QvRotation::fieldTable{nullptr};

QvRotation::QvRotation()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "rotation", rotation);
    setRotation(rotation, 0.0f, 0.0f, 1.0f, 0.0f);
    table.finish();
}

QvFieldTable* QvRotation::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvRotation::getNodeType(QvText& className) const
{
    className = "QvRotation";
    return 26;
}

std::atomic<QvFieldTable*> QvScale::fieldTable{nullptr};

QvScale::QvScale()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "scaleFactor", scaleFactor);
    scaleFactor.setValue(1.0f, 1.0f, 1.0f);
    table.finish();
}

QvFieldTable* QvScale::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvScale::getNodeType(QvText& className) const
{
    className = "QvScale";
    return 27;
}

std::atomic<QvFieldTable*> QvShapeHints::fieldTable{nullptr};

QvShapeHints::QvShapeHints()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "vertexOrdering", vertexOrdering);
    table.addField(this, "shapeType", shapeType);
    table.addField(this, "faceType", faceType);
    table.addField(this, "creaseAngle", creaseAngle);
    vertexOrdering.value = UNKNOWN_ORDERING;
    shapeType.value = UNKNOWN_SHAPE_TYPE;
    faceType.value = CONVEX;
    creaseAngle.value = 0.5f;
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

QvFieldTable* QvShapeHints::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvShapeHints::getNodeType(QvText& className) const
{
    className = "QvShapeHints";
    return 28;
}

std::atomic<QvFieldTable*> QvSphere::fieldTable{nullptr};

QvSphere::QvSphere()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "radius", radius);
    radius.value = 1.0f;
    table.finish();
}

QvFieldTable* QvSphere::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvSphere::getNodeType(QvText& className) const
{
    className = "QvSphere";
    return 29;
}

std::atomic<QvFieldTable*> QvSpotLight::fieldTable{nullptr};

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
    cutOffAngle.value = kQuarterPi;
    table.finish();
}

QvFieldTable* QvSpotLight::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvSpotLight::getNodeType(QvText& className) const
{
    className = "QvSpotLight";
    return 30;
}

std::atomic<QvFieldTable*> QvTexture2::fieldTable{nullptr};

QvTexture2::QvTexture2()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "filename", filename);
    table.addField(this, "image", image);
    table.addField(this, "wrapS", wrapS);
    table.addField(this, "wrapT", wrapT);
    filename.value.assign("");
    wrapS.value = REPEAT;
    wrapT.value = REPEAT;
    if (table.isBuilding()) {
        table.addEnumValue("Wrap", "REPEAT", REPEAT);
        table.addEnumValue("Wrap", "CLAMP", CLAMP);
    }
    table.finish();
    table.bindEnum(wrapS, "Wrap");
    table.bindEnum(wrapT, "Wrap");
}

QvFieldTable* QvTexture2::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvTexture2::getNodeType(QvText& className) const
{
    className = "QvTexture2";
    return 31;
}

std::atomic<QvFieldTable*> QvTexture2Transform::fieldTable{nullptr};

QvTexture2Transform::QvTexture2Transform()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "translation", translation);
    table.addField(this, "rotation", rotation);
    table.addField(this, "scaleFactor", scaleFactor);
    table.addField(this, "center", center);
    translation.setValue(0.0f, 0.0f);
    rotation.value = 0.0f;
    scaleFactor.setValue(1.0f, 1.0f);
    center.setValue(0.0f, 0.0f);
    table.finish();
}

QvFieldTable* QvTexture2Transform::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvTexture2Transform::getNodeType(QvText& className) const
{
    className = "QvTexture2Transform";
    return 32;
}

std::atomic<QvFieldTable*> QvTextureCoordinate2::fieldTable{nullptr};

QvTextureCoordinate2::QvTextureCoordinate2()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "point", point);
    point.setValue(0, 0.0f, 0.0f);
    table.finish();
}

QvFieldTable* QvTextureCoordinate2::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvTextureCoordinate2::getNodeType(QvText& className) const
{
    className = "QvTextureCoordinate2";
    return 33;
}

std::atomic<QvFieldTable*> QvTransform::fieldTable{nullptr};

QvTransform::QvTransform()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "translation", translation);
    table.addField(this, "rotation", rotation);
    table.addField(this, "scaleFactor", scaleFactor);
    table.addField(this, "scaleOrientation", scaleOrientation);
    table.addField(this, "center", center);
    translation.setValue(0.0f, 0.0f, 0.0f);
    setRotation(rotation, 0.0f, 0.0f, 1.0f, 0.0f);
    scaleFactor.setValue(1.0f, 1.0f, 1.0f);
    setRotation(scaleOrientation, 0.0f, 0.0f, 1.0f, 0.0f);
    center.setValue(0.0f, 0.0f, 0.0f);
    table.finish();
}

QvFieldTable* QvTransform::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvTransform::getNodeType(QvText& className) const
{
    className = "QvTransform";
    return 34;
}

std::atomic<QvFieldTable*> QvTranslation::fieldTable{nullptr};

QvTranslation::QvTranslation()
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "translation", translation);
    translation.setValue(0.0f, 0.0f, 0.0f);
    table.finish();
}

QvFieldTable* QvTranslation::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvTranslation::getNodeType(QvText& className) const
{
    className = "QvTranslation";
    return 35;
}

std::atomic<QvFieldTable*> QvWWWAnchor::fieldTable{nullptr};

QvWWWAnchor::QvWWWAnchor() : QvGroup(Derived{})
{
    QvClassTableBuilder table(fieldTable);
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

QvFieldTable* QvWWWAnchor::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvWWWAnchor::getNodeType(QvText& className) const
{
    className = "QvWWWAnchor";
    return 36;
}

std::atomic<QvFieldTable*> QvWWWInline::fieldTable{nullptr};

QvWWWInline::QvWWWInline() : QvGroup(Derived{})
{
    QvClassTableBuilder table(fieldTable);
    table.addField(this, "name", name);
    table.addField(this, "bboxSize", bboxSize);
    table.addField(this, "bboxCenter", bboxCenter);
    name.value.assign("");
    bboxSize.setValue(0.0f, 0.0f, 0.0f);
    bboxCenter.setValue(0.0f, 0.0f, 0.0f);
    table.finish();
}

QvFieldTable* QvWWWInline::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvWWWInline::getNodeType(QvText& className) const
{
    className = "QvWWWInline";
    return 37;
}

bool QvTexture2::readFields(QvSource* source)
{
    if (!QvNode::readFields(source))
        return false;
    if (!filename.isDefault())
        image.setDefault(true);
    return true;
}
