// The built-in VRML node classes: the 36 node types of VRML 1.0 and
// BaseColor. Each holds its fields as members, in the order of its field
// table; the table is built by the first node of the class.
#pragma once

#include <atomic>
#include <iosfwd>

#include "vrml/QvFields.h"
#include "vrml/QvGroup.h"
#include "vrml/QvNode.h"

// Turns each kind of scene node into a class of typed public members, so that a parsed scene
// becomes a tree of objects. QV_NODE_CLASS gives each class a constructor, its type name, its
// writer and one static table pointer shared by all its instances. Reading is driven by that
// table: QvNode::readFields asks the virtual getFieldTable() for it and lets it fill the members,
// so the classes need no parsing code of their own, except where readFields is overridden. Nodes
// that hold children derive from QvGroup, the others directly from QvNode.
class QvFieldTable;

// The members every built-in class declares.
#define QV_NODE_CLASS(className)                                     \
public:                                                              \
    className();                                                     \
    QvFieldTable* getFieldTable() const override;                    \
    int getNodeType(QvText& name) const override;                    \
    using QvNode::getNodeType;                                       \
    void write(std::ostream& out) override;                          \
    static std::atomic<QvFieldTable*> fieldTable

class QvBaseColor : public QvNode {
    QV_NODE_CLASS(QvBaseColor);

    QvMFColor rgb;
};

class QvCone : public QvNode {
    QV_NODE_CLASS(QvCone);
    // One bit per part, so parts combine by OR: SIDES | BOTTOM is 1 | 2 = 3, which is ALL.
    enum Part { SIDES = 1, BOTTOM = 2, ALL = 3 };

    QvSFBitMask parts;
    QvSFFloat bottomRadius;
    QvSFFloat height;
};

class QvCube : public QvNode {
    QV_NODE_CLASS(QvCube);

    QvSFFloat width;
    QvSFFloat height;
    QvSFFloat depth;
};

class QvCylinder : public QvNode {
    QV_NODE_CLASS(QvCylinder);
    // BOTTOM is 4 here but 2 in QvCone, so a mask from one class must not be used with the other.
    enum Part { SIDES = 1, TOP = 2, BOTTOM = 4, ALL = 7 };

    QvSFBitMask parts;
    QvSFFloat radius;
    QvSFFloat height;
};

class QvIndexedFaceSet : public QvNode {
    QV_NODE_CLASS(QvIndexedFaceSet);

    // In VRML 1.0 an index of -1 ends a face: 0, 1, 2, -1, 0, 2, 3, -1 is two triangles that share
    // an edge.
    QvMFLong coordIndex;
    QvMFLong materialIndex;
    QvMFLong normalIndex;
    QvMFLong textureCoordIndex;
};

class QvIndexedLineSet : public QvNode {
    QV_NODE_CLASS(QvIndexedLineSet);

    // Here -1 ends a polyline: 0, 1, 2, -1 draws two joined segments.
    QvMFLong coordIndex;
    QvMFLong materialIndex;
    QvMFLong normalIndex;
    QvMFLong textureCoordIndex;
};

class QvLOD : public QvGroup {
    QV_NODE_CLASS(QvLOD);

    // Ascending distances from center that divide the children: with 10 and 50, the first child
    // serves below 10, the second up to 50 and the third beyond.
    QvMFFloat range;
    QvSFVec3f center;
};

// ReadSceneNodes also creates one without any field text, as the root of a scene with several
// top-level nodes, so the constructor alone must leave the fields usable.
class QvSeparator : public QvGroup {
    QV_NODE_CLASS(QvSeparator);
    enum CullEnabled { ON = 1, OFF = 0, AUTO = 2 };

    QvSFEnum renderCulling;
    QvSFEnum renderCaching;
};

class QvSwitch : public QvGroup {
    QV_NODE_CLASS(QvSwitch);
    // whichChild values besides a child's index.
    enum { NONE = -1, ALL = -3 };

    // Counts from 0, so 0 selects the first child; the special values are negative and can't
    // collide with an index.
    QvSFLong whichChild;
};

class QvTransformSeparator : public QvGroup {
    QV_NODE_CLASS(QvTransformSeparator);

};

class QvAsciiText : public QvNode {
    QV_NODE_CLASS(QvAsciiText);
    enum Justification { LEFT = 0, CENTER = 1, RIGHT = 2 };

    QvMFString string;
    QvSFFloat spacing;
    QvSFEnum justification;
    QvMFFloat width;
};

class QvCoordinate3 : public QvNode {
    QV_NODE_CLASS(QvCoordinate3);

    QvMFVec3f point;
};

class QvDirectionalLight : public QvNode {
    QV_NODE_CLASS(QvDirectionalLight);

    QvSFBool on;
    QvSFFloat intensity;
    QvSFColor color;
    QvSFVec3f direction;
};

class QvInfo : public QvNode {
    QV_NODE_CLASS(QvInfo);

    QvSFString string;
};

class QvFontStyle : public QvNode {
    QV_NODE_CLASS(QvFontStyle);
    enum Family { SERIF = 0, SANS = 1, TYPEWRITER = 2 };
    // NONE is a bit of its own, not zero, so testing the mask against 0 doesn't detect plain text.
    // BOLD | ITALIC is 6.
    enum Style { NONE = 1, BOLD = 2, ITALIC = 4 };

    QvSFFloat size;
    QvSFEnum family;
    QvSFBitMask style;
};

class QvMaterial : public QvNode {
    QV_NODE_CLASS(QvMaterial);

    // The colours and the two lists below are parallel: one index, chosen through the material
    // binding, selects an entry from each.
    QvMFColor ambientColor;
    QvMFColor diffuseColor;
    QvMFColor specularColor;
    QvMFColor emissiveColor;
    QvMFFloat shininess;
    QvMFFloat transparency;
};

class QvMaterialBinding : public QvNode {
    QV_NODE_CLASS(QvMaterialBinding);
    // The enumerators are scoped to the class, which lets QvNormalBinding repeat the same names;
    // the two enums are still distinct types.
    enum Binding {
        DEFAULT = 0, NONE = 1, OVERALL = 2, PER_PART = 3, PER_PART_INDEXED = 4,
        PER_FACE = 5, PER_FACE_INDEXED = 6, PER_VERTEX = 7, PER_VERTEX_INDEXED = 8
    };

    QvSFEnum value;
};

class QvMatrixTransform : public QvNode {
    QV_NODE_CLASS(QvMatrixTransform);

    QvSFMatrix matrix;
};

class QvNormal : public QvNode {
    QV_NODE_CLASS(QvNormal);

    QvMFVec3f vector;
};

class QvNormalBinding : public QvNode {
    QV_NODE_CLASS(QvNormalBinding);
    enum Binding {
        DEFAULT = 0, NONE = 1, OVERALL = 2, PER_PART = 3, PER_PART_INDEXED = 4,
        PER_FACE = 5, PER_FACE_INDEXED = 6, PER_VERTEX = 7, PER_VERTEX_INDEXED = 8
    };

    QvSFEnum value;
};

class QvOrthographicCamera : public QvNode {
    QV_NODE_CLASS(QvOrthographicCamera);

    QvSFVec3f position;
    QvSFRotation orientation;
    QvSFFloat focalDistance;
    // A length, the height of the view volume, unlike the angle a perspective camera has in its
    // place.
    QvSFFloat height;
    QvSFFloat nearDistance;
    QvSFFloat farDistance;
};

class QvPerspectiveCamera : public QvNode {
    QV_NODE_CLASS(QvPerspectiveCamera);

    QvSFVec3f position;
    QvSFRotation orientation;
    QvSFFloat focalDistance;
    // The vertical field of view, in radians.
    QvSFFloat heightAngle;
    QvSFFloat nearDistance;
    QvSFFloat farDistance;
};

class QvPointLight : public QvNode {
    QV_NODE_CLASS(QvPointLight);

    QvSFBool on;
    QvSFFloat intensity;
    QvSFColor color;
    QvSFVec3f location;
};

class QvPointSet : public QvNode {
    QV_NODE_CLASS(QvPointSet);
    enum { ALL = -1 };  // numPoints: every point from startIndex on

    QvSFLong startIndex;
    // Counts points rather than naming the last one: startIndex 2 with numPoints 3 covers points
    // 2, 3 and 4.
    QvSFLong numPoints;
};

class QvRotation : public QvNode {
    QV_NODE_CLASS(QvRotation);

    QvSFRotation rotation;
};

class QvScale : public QvNode {
    QV_NODE_CLASS(QvScale);

    QvSFVec3f scaleFactor;
};

class QvShapeHints : public QvNode {
    QV_NODE_CLASS(QvShapeHints);
    // In all three enums here zero means that nothing is known about the shape.
    enum VertexOrdering { UNKNOWN_ORDERING = 0, CLOCKWISE = 1, COUNTERCLOCKWISE = 2 };
    enum ShapeType { UNKNOWN_SHAPE_TYPE = 0, SOLID = 1 };
    enum FaceType { UNKNOWN_FACE_TYPE = 0, CONVEX = 1 };

    QvSFEnum vertexOrdering;
    QvSFEnum shapeType;
    QvSFEnum faceType;
    QvSFFloat creaseAngle;
};

class QvSphere : public QvNode {
    QV_NODE_CLASS(QvSphere);

    QvSFFloat radius;
};

class QvSpotLight : public QvNode {
    QV_NODE_CLASS(QvSpotLight);

    QvSFBool on;
    QvSFFloat intensity;
    QvSFColor color;
    QvSFVec3f location;
    QvSFVec3f direction;
    QvSFFloat dropOffRate;
    QvSFFloat cutOffAngle;
};

// Overrides readFields, which readNodeInstance calls virtually, so the special handling applies to
// named and unnamed textures alike.
class QvTexture2 : public QvNode {
    QV_NODE_CLASS(QvTexture2);
    enum Wrap { REPEAT = 0, CLAMP = 1 };
    // A texture with a file name ignores an image written in the same node.
    bool readFields(QvSource* source) override;

    QvSFString filename;
    QvSFImage image;
    QvSFEnum wrapS;
    QvSFEnum wrapT;
};

class QvTexture2Transform : public QvNode {
    QV_NODE_CLASS(QvTexture2Transform);

    QvSFVec2f translation;
    // A single angle in radians, since texture coordinates turn in a plane and need no axis.
    QvSFFloat rotation;
    QvSFVec2f scaleFactor;
    QvSFVec2f center;
};

class QvTextureCoordinate2 : public QvNode {
    QV_NODE_CLASS(QvTextureCoordinate2);

    QvMFVec2f point;
};

class QvTransform : public QvNode {
    QV_NODE_CLASS(QvTransform);

    // Points are scaled about center, then rotated about it, then translated. With center (1,0,0)
    // and a scale of 2, the point (3,0,0) goes to (3-1)*2+1 = 5 on x before rotation and
    // translation.
    QvSFVec3f translation;
    QvSFRotation rotation;
    QvSFVec3f scaleFactor;
    QvSFRotation scaleOrientation;
    QvSFVec3f center;
};

class QvTranslation : public QvNode {
    QV_NODE_CLASS(QvTranslation);

    QvSFVec3f translation;
};

class QvWWWAnchor : public QvGroup {
    QV_NODE_CLASS(QvWWWAnchor);
    enum Map { NONE = 0, POINT = 1 };

    QvSFString name;
    QvSFString description;
    QvSFEnum map;
};

class QvWWWInline : public QvGroup {
    QV_NODE_CLASS(QvWWWInline);

    QvSFString name;
    // Together with bboxCenter this gives the extent of the inlined scene, so its place can be
    // known before its contents are.
    QvSFVec3f bboxSize;
    QvSFVec3f bboxCenter;
};
