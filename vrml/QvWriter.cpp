#include "vrml/QvWriter.h"

#include <cmath>
#include <cstring>
#include <ostream>

#include "vrml/QvFields.h"
#include "vrml/QvNodes.h"
#include "vrml/QvUnknownNode.h"

namespace {

// The nesting level of the write in progress. Writes are made on the
// user-interface thread; each thread keeps its own level all the same, so a
// write elsewhere can never disturb its indentation.
thread_local int gWriteLevel = 0;

// Writes one field line unless the field holds its default; enumerated
// fields without an enumeration are not written either.
void writeField(std::ostream& out, const char* name, const QvField& field)
{
    if (field.isDefault())
        return;
    if (auto e = dynamic_cast<const QvSFEnum*>(&field); e && e->numEnums == 0)
        return;
    QvWriteIndent(gWriteLevel, out);
    out << name;
    field.writeValue(out);
}

// The writer's layout of a node: the opening line, the fields one level
// deeper, the children, the closing brace at the fields' depth.
struct NodeWriter {
    NodeWriter(const char* name, std::ostream& o) : out(o)
    {
        QvWriteBeginNode(name, out);
        ++gWriteLevel;
    }
    ~NodeWriter()
    {
        QvWriteEndNode(out);
        --gWriteLevel;
    }
    NodeWriter& operator()(const char* name, const QvField& field)
    {
        writeField(out, name, field);
        return *this;
    }
    std::ostream& out;
};

// A number as the stream formats it, except that an infinity (which the
// reader makes of a value beyond the float range) is written as such a value,
// since the reader has no word for it.
void writeNumber(std::ostream& out, float v)
{
    if (std::isinf(v))
        out << (v < 0 ? "-1e+39" : "1e+39");
    else
        out << double(v);
}

void writeComponents(std::ostream& out, const float* v, int n)
{
    for (int i = 0; i < n; ++i) {
        writeNumber(out, v[i]);
        out << ' ';
    }
}

// A string between quotation marks. Quotation marks and backslashes are
// escaped with a backslash, so that the reader gives back the text stored.
void writeQuoted(std::ostream& out, const char* text)
{
    out << '"';
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            out << '\\';
        out << *c;
    }
    out << '"';
}

}  // namespace

int QvGetWriteLevel() { return gWriteLevel; }

void QvWriteIndent(int count, std::ostream& out)
{
    for (int i = 0; i < count; ++i)
        out << '\t';
}

void QvWriteBeginNode(const char* name, std::ostream& out)
{
    QvWriteIndent(gWriteLevel, out);
    out << name << " {\n";
}

void QvWriteEndNode(std::ostream& out)
{
    QvWriteIndent(gWriteLevel, out);
    out << "}\n";
}

void QvWriteEnum(const QvSFEnum& field, std::ostream& out)
{
    for (int32_t i = 0; i < field.numEnums; ++i) {
        if (field.enumValues[i] == field.value) {
            out << field.enumNames[i].getString();
            return;
        }
    }
}

// "ALL" when the value is exactly the ALL entry; otherwise the names of the
// other entries that share a bit with the value, in parentheses.
void QvWriteBitMask(const QvSFBitMask& field, std::ostream& out)
{
    for (int32_t i = 0; i < field.numEnums; ++i) {
        if (std::strcmp(field.enumNames[i].getString(), "ALL") == 0 && field.enumValues[i] == field.value) {
            out << "\tALL\n";
            return;
        }
    }
    out << "\t(";
    bool first = true;
    for (int32_t i = 0; i < field.numEnums; ++i) {
        if (std::strcmp(field.enumNames[i].getString(), "ALL") == 0 || !(field.enumValues[i] & field.value))
            continue;
        if (!first)
            out << " | ";
        out << field.enumNames[i].getString();
        first = false;
    }
    out << ")\n";
}

// ---- value texts ----

void QvSFFloat::writeValue(std::ostream& out) const
{
    out << '\t';
    writeNumber(out, value);
    out << '\n';
}

void QvSFLong::writeValue(std::ostream& out) const { out << '\t' << value << '\n'; }

void QvSFBool::writeValue(std::ostream& out) const { out << (value ? "\tTRUE\n" : "\tFALSE\n"); }

void QvWriteSFFloats(std::ostream& out, const float* values, int count)
{
    out << '\t';
    writeComponents(out, values, count);
    out << '\n';
}

void QvSFRotation::writeValue(std::ostream& out) const
{
    out << '\t';
    writeComponents(out, axis, 3);
    writeNumber(out, angle);
    out << '\n';
}

void QvSFMatrix::writeValue(std::ostream& out) const
{
    out << '\t';
    writeComponents(out, &value[0][0], 16);
    out << '\n';
}

void QvSFString::writeValue(std::ostream& out) const
{
    out << '\t';
    writeQuoted(out, value.getString());
    out << '\n';
}

void QvSFEnum::writeValue(std::ostream& out) const
{
    out << '\t';
    QvWriteEnum(*this, out);
    out << '\n';
}

void QvSFBitMask::writeValue(std::ostream& out) const { QvWriteBitMask(*this, out); }

// Images are never written by a node; the value text is width, height,
// components and the pixels in hexadecimal, as they are read.
void QvSFImage::writeValue(std::ostream& out) const
{
    out << '\t' << size[0] << ' ' << size[1] << ' ' << numComponents;
    int64_t pixels = int64_t(size[0]) * size[1];
    for (int64_t p = 0; p < pixels && numComponents > 0; ++p) {
        uint32_t pixel = 0;
        for (int32_t k = 0; k < numComponents; ++k)
            pixel = (pixel << 8) | bytes[p * numComponents + k];
        out << " 0x" << std::hex << pixel << std::dec;
    }
    out << '\n';
}

// The values of a list are separated by commas, which the reader requires:
// "," before every value after the first.
void QvMFFloat::writeValue(std::ostream& out) const { QvWriteMFFloats(out, values, num, 1); }

void QvMFLong::writeValue(std::ostream& out) const
{
    out << "\t[";
    for (int32_t i = 0; i < num; ++i)
        out << (i > 0 ? ", " : " ") << values[i];
    out << "]\n";
}

// Values of one or several components: "," before the first component of
// every value after the first.
void QvWriteMFFloats(std::ostream& out, const float* values, int32_t num, int perValue)
{
    out << "\t[";
    for (int32_t i = 0; i < num; ++i) {
        if (i > 0)
            out << ',';
        for (int k = 0; k < perValue; ++k) {
            out << ' ';
            writeNumber(out, values[size_t(i) * perValue + k]);
        }
    }
    out << "]\n";
}

void QvMFString::writeValue(std::ostream& out) const
{
    out << "\t[";
    // Each string ends its line; a comma follows every one but the last.
    for (int32_t i = 0; i < num; ++i) {
        out << ' ';
        writeQuoted(out, values[i].getString());
        out << (i + 1 < num ? ",\n" : "\n");
    }
    out << "]\n";
}

// ---- nodes ----

void QvGroup::writeChildren(std::ostream& out, int first, int count)
{
    for (int i = first; i < first + count && i < childCount(); ++i)
        childAt(i)->write(out);
}

void QvGroup::write(std::ostream& out)
{
    NodeWriter w("Group", out);
    writeChildren(out, 0, childCount());
}

// Unknown nodes are written as their opening and closing lines only, under
// the class's own name rather than the name read.
void QvUnknownNode::write(std::ostream& out) { NodeWriter w("QvUnknownNode", out); }

void QvBaseColor::write(std::ostream& out)
{
    NodeWriter w("BaseColor", out);
    w("rgb", rgb);
}

void QvCone::write(std::ostream& out)
{
    NodeWriter w("Cone", out);
    w("parts", parts)("bottomRadius", bottomRadius)("height", height);
}

void QvCube::write(std::ostream& out)
{
    NodeWriter w("Cube", out);
    w("width", width)("height", height)("depth", depth);
}

void QvCylinder::write(std::ostream& out)
{
    NodeWriter w("Cylinder", out);
    w("parts", parts)("radius", radius)("height", height);
}

void QvIndexedFaceSet::write(std::ostream& out)
{
    NodeWriter w("IndexedFaceSet", out);
    w("coordIndex", coordIndex)("materialIndex", materialIndex)("normalIndex", normalIndex)("textureCoordIndex", textureCoordIndex);
}

void QvIndexedLineSet::write(std::ostream& out)
{
    NodeWriter w("IndexedLineSet", out);
    w("coordIndex", coordIndex)("materialIndex", materialIndex)("normalIndex", normalIndex)("textureCoordIndex", textureCoordIndex);
}

void QvLOD::write(std::ostream& out)
{
    NodeWriter w("LOD", out);
    w("range", range)("center", center);
    writeChildren(out, 0, childCount());
}

void QvSeparator::write(std::ostream& out)
{
    NodeWriter w("Separator", out);
    w("renderCulling", renderCulling);
    writeChildren(out, 0, childCount());
}

void QvSwitch::write(std::ostream& out)
{
    NodeWriter w("Switch", out);
    // The chosen child alone; -3 writes all, anything else none. A chosen
    // child is the only child written, so the text chooses child 0: read
    // back, the switch shows the same child.
    int32_t chosen = whichChild.value;
    if (chosen >= 0 && chosen < childCount()) {
        QvSFLong written = whichChild;
        written.value = 0;
        w("whichChild", written);
        writeChildren(out, chosen, 1);
    } else {
        w("whichChild", whichChild);
        if (chosen == ALL)
            writeChildren(out, 0, childCount());
    }
}

void QvTransformSeparator::write(std::ostream& out)
{
    NodeWriter w("TransformSeparator", out);
    writeChildren(out, 0, childCount());
}

void QvAsciiText::write(std::ostream& out)
{
    NodeWriter w("AsciiText", out);
    w("string", string)("width", width)("spacing", spacing)("justification", justification);
}

void QvCoordinate3::write(std::ostream& out)
{
    NodeWriter w("Coordinate3", out);
    w("point", point);
}

void QvDirectionalLight::write(std::ostream& out)
{
    NodeWriter w("DirectionalLight", out);
    w("on", on)("intensity", intensity)("color", color)("direction", direction);
}

void QvInfo::write(std::ostream& out)
{
    NodeWriter w("Info", out);
    w("string", string);
}

void QvFontStyle::write(std::ostream& out)
{
    NodeWriter w("FontStyle", out);
    w("size", size)("family", family)("style", style);
}

void QvMaterial::write(std::ostream& out)
{
    NodeWriter w("Material", out);
    w("ambientColor", ambientColor)("diffuseColor", diffuseColor)("specularColor", specularColor)("emissiveColor", emissiveColor)("shininess", shininess)("transparency", transparency);
}

void QvMaterialBinding::write(std::ostream& out)
{
    NodeWriter w("MaterialBinding", out);
    w("value", value);
}

void QvMatrixTransform::write(std::ostream& out)
{
    NodeWriter w("MatrixTransform", out);
    w("matrix", matrix);
}

void QvNormal::write(std::ostream& out)
{
    NodeWriter w("Normal", out);
    w("vector", vector);
}

void QvNormalBinding::write(std::ostream& out)
{
    NodeWriter w("NormalBinding", out);
    w("value", value);
}

void QvOrthographicCamera::write(std::ostream& out)
{
    NodeWriter w("OrthographicCamera", out);
    w("position", position)("orientation", orientation)("focalDistance", focalDistance)("height", height);
}

void QvPerspectiveCamera::write(std::ostream& out)
{
    NodeWriter w("PerspectiveCamera", out);
    w("position", position)("orientation", orientation)("focalDistance", focalDistance)("heightAngle", heightAngle);
}

void QvPointLight::write(std::ostream& out)
{
    NodeWriter w("PointLight", out);
    w("on", on)("intensity", intensity)("color", color)("location", location);
}

void QvPointSet::write(std::ostream& out)
{
    NodeWriter w("PointSet", out);
    w("startIndex", startIndex)("numPoints", numPoints);
}

void QvRotation::write(std::ostream& out)
{
    NodeWriter w("Rotation", out);
    w("rotation", rotation);
}

void QvScale::write(std::ostream& out)
{
    NodeWriter w("Scale", out);
    w("scaleFactor", scaleFactor);
}

void QvShapeHints::write(std::ostream& out)
{
    NodeWriter w("ShapeHints", out);
    w("vertexOrdering", vertexOrdering)("shapeType", shapeType)("faceType", faceType)("creaseAngle", creaseAngle);
}

void QvSphere::write(std::ostream& out)
{
    NodeWriter w("Sphere", out);
    w("radius", radius);
}

void QvSpotLight::write(std::ostream& out)
{
    NodeWriter w("SpotLight", out);
    w("on", on)("intensity", intensity)("color", color)("location", location)("direction", direction)("dropOffRate", dropOffRate)("cutOffAngle", cutOffAngle);
}

void QvTexture2::write(std::ostream& out)
{
    NodeWriter w("Texture2", out);
    w("filename", filename)("wrapS", wrapS)("wrapT", wrapT);
}

void QvTexture2Transform::write(std::ostream& out)
{
    NodeWriter w("Texture2Transform", out);
    w("translation", translation)("rotation", rotation)("scaleFactor", scaleFactor)("center", center);
}

void QvTextureCoordinate2::write(std::ostream& out)
{
    NodeWriter w("TextureCoordinate2", out);
    w("point", point);
}

void QvTransform::write(std::ostream& out)
{
    NodeWriter w("Transform", out);
    w("translation", translation)("rotation", rotation)("scaleFactor", scaleFactor)("scaleOrientation", scaleOrientation)("center", center);
}

void QvTranslation::write(std::ostream& out)
{
    NodeWriter w("Translation", out);
    w("translation", translation);
}

void QvWWWAnchor::write(std::ostream& out)
{
    NodeWriter w("WWWAnchor", out);
    w("name", name)("map", map);
    // Only the first child: an anchor's or an inline's content.
    writeChildren(out, 0, 1);
}

void QvWWWInline::write(std::ostream& out)
{
    NodeWriter w("WWWInline", out);
    w("name", name)("bboxSize", bboxSize)("bboxCenter", bboxCenter);
    // Only the first child: an anchor's or an inline's content.
    writeChildren(out, 0, 1);
}
