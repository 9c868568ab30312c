// Helpers of the primitive-shape tests: nodes read from VRML text, engine
// meshes with plain faces.
#pragma once

#include <string>
#include <vector>

#include "rl.h"
#include "vrml/QvNodes.h"

namespace shapestest {

// Reads one node from "#VRML V1.0 ascii" + body; released by the holder.
class ReadNode {
public:
    explicit ReadNode(const std::string& body);
    ~ReadNode();
    ReadNode(const ReadNode&) = delete;
    ReadNode& operator=(const ReadNode&) = delete;
    QvNode* get() const { return m_root; }
    template <class T>
    T* as() const
    {
        return static_cast<T*>(m_root);
    }

private:
    QvNode* m_root = nullptr;
};

// A mesh of `count` triangles sharing three vertices; its faces in order.
struct TriangleMesh {
    explicit TriangleMesh(int count);
    ~TriangleMesh();
    RLMesh mesh = 0;
    std::vector<RLFace> faces;
};

}  // namespace shapestest
