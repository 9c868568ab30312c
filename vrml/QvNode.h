// QvNode: the base of every VRML node class. It holds the reference count
// that decides when a node is deleted, the node's name (given by DEF), whether
// the class is built in, and the scene renderer's per-node data.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "vrml/QvNameRef.h"
#include "vrml/QvText.h"

class QvFieldTable;
class QvNodeChildren;
class QvSource;
class QvTraversalState;
class VmNodeData;
class VmRenderContext;

// Node type codes reported by getNodeType. Code 4 belongs to no class.
enum QvNodeType : int {
    QV_BASE_COLOR = 0,
    QV_CONE = 1,
    QV_CUBE = 2,
    QV_CYLINDER = 3,
    QV_GROUP = 5,
    QV_INDEXED_FACE_SET = 6,
    QV_INDEXED_LINE_SET = 7,
    QV_LOD = 8,
    QV_SEPARATOR = 9,
    QV_SWITCH = 10,
    QV_TRANSFORM_SEPARATOR = 11,
    QV_ASCII_TEXT = 12,
    QV_COORDINATE3 = 13,
    QV_DIRECTIONAL_LIGHT = 14,
    QV_INFO = 15,
    QV_FONT_STYLE = 16,
    QV_MATERIAL = 17,
    QV_MATERIAL_BINDING = 18,
    QV_MATRIX_TRANSFORM = 19,
    QV_NORMAL = 20,
    QV_NORMAL_BINDING = 21,
    QV_ORTHOGRAPHIC_CAMERA = 22,
    QV_PERSPECTIVE_CAMERA = 23,
    QV_POINT_LIGHT = 24,
    QV_POINT_SET = 25,
    QV_ROTATION = 26,
    QV_SCALE = 27,
    QV_SHAPE_HINTS = 28,
    QV_SPHERE = 29,
    QV_SPOT_LIGHT = 30,
    QV_TEXTURE2 = 31,
    QV_TEXTURE2_TRANSFORM = 32,
    QV_TEXTURE_COORDINATE2 = 33,
    QV_TRANSFORM = 34,
    QV_TRANSLATION = 35,
    QV_WWW_ANCHOR = 36,
    QV_WWW_INLINE = 37,
    QV_UNKNOWN_NODE = 38,
};

class QvNode {
public:
    QvNode();
    virtual ~QvNode();
    QvNode(const QvNode&) = delete;
    QvNode& operator=(const QvNode&) = delete;

    virtual QvFieldTable* getFieldTable() const = 0;
    // What each class does in each traversal mode belongs to the scene
    // renderer; the reader's classes do nothing here.
    virtual void traverse(QvTraversalState* state);
    virtual int32_t addReference();
    // Deletes the node when the count falls to 0 or below.
    virtual int32_t removeReference();
    virtual int traverseShim(QvTraversalState* state, void* unused);
    virtual void write(std::ostream& out);
    // Asks the view for a new frame (the camera navigator, after a move);
    // the node plays no part. The scene renderer supplies what it does.
    virtual void markViewDirty(VmRenderContext* context);
    static void setViewDirtyHandler(void (*handler)(VmRenderContext* context));
    // Stores the class name ("QvCone", ...) and returns the type code.
    virtual int getNodeType(QvText& className) const = 0;
    // The same for any string type that takes a char pointer (CString).
    template <typename String>
    int getNodeType(String& className) const
    {
        QvText text;
        int code = getNodeType(text);
        className = text.getString();
        return code;
    }
    virtual bool readFields(QvSource* source);
    // Group-like classes only: null and failure elsewhere.
    virtual QvNodeChildren* getChildList();
    virtual bool readChildNodes(QvSource* source);

    const QvNameRef& nodeName() const { return name; }
    void assignName(const QvNameRef& newName);
    int32_t getRefCount() const { return refCount; }
    bool isBuiltIn() const { return builtIn; }
    VmNodeData* getNodeData() const { return nodeData; }
    void setNodeData(VmNodeData* data);

    // The query test of the scene renderer's query pass: 0 in every other
    // pass; in the query pass it records a node of the wanted class and
    // answers 1. Defined by the scene renderer, which runs that pass.
    static int32_t queryPrologue(QvNode* node, QvTraversalState* state);

    static void removeName(QvNode* node, const char* nameText);
    // The nodes that bear a name, in the order they were named (for tests and
    // the renderer's look-ups); fills at most max nodes and returns the count.
    static int32_t findNodesByName(const QvNameRef& name, QvNode** nodes, int32_t max);
    static QvNode* createByClassName(const QvNameRef& className);
    static void initNameDictionary();
    static void freeNameDictionary();

    // Reading (see QvRead.cpp).
    static bool readFromSource(QvSource* source, QvNode*& node);
    static QvNode* readUseReference(QvSource* source);
    static bool readOneNode(QvSource* source, const QvNameRef& word, QvNode*& node);
    static bool readNodeInstance(QvSource* source, const QvNameRef& className, const QvNameRef& defName,
                                 QvNode*& node);
    static QvNode* readNodeBody(QvSource* source, const QvNameRef& className);
    static void skipToClosingBrace(QvSource* source);

protected:
    // The first word of a body: "fields" starts a field description, read
    // into the node's table; any other word is put back (an empty one only
    // when putBackEmpty is set). False when the description fails.
    bool readFieldDescription(QvSource* source, bool putBackEmpty);

    bool builtIn = true;

private:
    QvNameRef name;
    int32_t refCount = 1;
    // The node's place in the list of the nodes that bear its name.
    int32_t nameSlot = -1;
    VmNodeData* nodeData = nullptr;
};
