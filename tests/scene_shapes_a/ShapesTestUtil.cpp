#include "ShapesTestUtil.h"

#include <gtest/gtest.h>

#include <sstream>

#include "vrml/QvReader.h"
#include "vrml/VmStreamSource.h"

namespace shapestest {

ReadNode::ReadNode(const std::string& body)
{
    QvNode::initNameDictionary();
    std::istringstream in("#VRML V1.0 ascii\n" + body);
    VmStreamSource source(&in);
    EXPECT_TRUE(QvReadScene(&source, m_root)) << body;
    EXPECT_NE(m_root, nullptr) << body;
}

ReadNode::~ReadNode() { QvReleaseTree(m_root); }

TriangleMesh::TriangleMesh(int count) : mesh(rl_create_mesh())
{
    const RLVector vertices[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const RLVector normal = {0, 0, 1};
    std::vector<uint32_t> list;
    for (int i = 0; i < count; ++i)
        list.insert(list.end(), {3, 0, 0, 1, 0, 2, 0});
    list.push_back(0);
    int made = 0;
    RLFace* out = nullptr;
    EXPECT_EQ(rl_mesh_add_faces(mesh, 3, vertices, 1, &normal, list.data(), &made, &out), RLERR_NONE);
    faces.assign(out, out + made);
    rl_free(out);
}

TriangleMesh::~TriangleMesh() { rl_object_destroy(mesh); }

}  // namespace shapestest
