// Test helpers over a built scene: nodes of a class in a node tree, and the
// shapes among the render instances.
#pragma once

#include <vector>

#include "scene/VmInstance.h"
#include "vrml/Vrml.h"

namespace shapesb {

template <typename Node>
Node* FindNode(QvNode* root, int type)
{
    if (!root)
        return nullptr;
    QvText name;
    if (root->getNodeType(name) == type)
        return static_cast<Node*>(root);
    if (QvNodeChildren* children = root->getChildList())
        for (int32_t i = 0; i < children->getLength(); ++i)
            if (Node* found = FindNode<Node>((*children)[i], type))
                return found;
    return nullptr;
}

template <typename Shape>
void FindShapes(VmInstance* root, std::vector<Shape*>& out)
{
    if (auto* shape = dynamic_cast<Shape*>(root))
        out.push_back(shape);
    if (auto* group = dynamic_cast<VmGroupInstance*>(root))
        for (int i = 0; i < group->GetChildCount(); ++i)
            FindShapes(group->GetChild(i), out);
}

// The one shape of its class in the tree, null when there is none or more.
template <typename Shape>
Shape* FindOnlyShape(VmInstance* root)
{
    std::vector<Shape*> shapes;
    FindShapes(root, shapes);
    return shapes.size() == 1 ? shapes[0] : nullptr;
}

}  // namespace shapesb
