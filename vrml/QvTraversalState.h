// QvTraversalState: the property context of a walk over a node tree. Fifteen
// stacks, one per kind of property, hold elements that point to the property
// nodes in force, each tagged with the nesting depth at which it was added;
// leaving a level removes what the level added.
#pragma once

#include <cstdint>

class QvNode;

class QvStateElement {
public:
    // What an element stands for; 0 for everything that is not a camera, a
    // light or a transformation.
    enum Kind : int32_t {
        UNRECOGNISED = 0,
        ORTHOGRAPHIC_CAMERA = 1,
        PERSPECTIVE_CAMERA = 2,
        DIRECTIONAL_LIGHT = 3,
        POINT_LIGHT = 4,
        SPOT_LIGHT = 5,
        NO_OP_TRANSFORM = 6,
        MATRIX_TRANSFORM = 7,
        ROTATION = 8,
        SCALE = 9,
        TRANSFORM = 10,
        TRANSLATION = 11,
    };

    QvStateElement() = default;
    virtual ~QvStateElement() = default;
    virtual void unused() {}

    int32_t depth = -1;
    QvStateElement* next = nullptr;
    QvNode* node = nullptr;  // not owned
    int32_t kind = UNRECOGNISED;
};

class QvTraversalState {
public:
    enum Stack : int {
        CAMERA = 0,
        COORDINATES = 1,
        LIGHTS = 2,
        MATERIAL_BINDING = 3,
        MATERIAL = 4,
        NORMAL_BINDING = 5,
        NORMALS = 6,
        SHAPE_HINTS = 7,
        TEXTURE = 8,
        TEXTURE_TRANSFORM = 9,
        TEXTURE_COORDINATES = 10,
        TRANSFORMATION = 11,
        FONT_STYLE = 12,
        BASE_COLOR = 13,
        SHADING_HINT = 14,
        NUM_STACKS = 15,
    };

    QvTraversalState();
    // Pops the levels above 0; elements added at depth 0 are left to the
    // owner, which pops once more at depth 0 before this runs.
    virtual ~QvTraversalState();
    QvTraversalState(const QvTraversalState&) = delete;
    QvTraversalState& operator=(const QvTraversalState&) = delete;

    // Puts the element on top of a stack at the current depth and takes
    // ownership of it; returns the previous top.
    QvStateElement* addStackElement(int stack, QvStateElement* element);
    void push() { ++depth; }
    void pop();
    // Removes and deletes the top element of a stack that is not empty.
    virtual void popStackElement(int stack);
    // What a node's traverse does with this state. The reader's own walks
    // do nothing; the scene renderer's states carry out each node class's
    // part of their pass here.
    virtual void traverseNode(QvNode* node);

    int32_t depth = 0;
    QvStateElement** tops;
};
