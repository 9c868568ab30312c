// Test helpers: a world read from VRML text, and the nodes in it by class,
// so that shape geometry is tested from real node fields.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "vrml/Vrml.h"

namespace shapesb {

class World {
public:
    explicit World(const std::string& body)
    {
        QvNode::initNameDictionary();
        std::istringstream in("#VRML V1.0 ascii\n" + body);
        VmStreamSource source(&in);
        ok = QvReadScene(&source, root);
        if (root)
            Collect(root);
    }
    ~World() { QvReleaseTree(root); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The k-th node of a class in reading order, or null.
    template <typename Node>
    Node* Find(int type, int k = 0) const
    {
        for (QvNode* n : nodes) {
            QvText name;
            if (n->getNodeType(name) == type && k-- == 0)
                return static_cast<Node*>(n);
        }
        return nullptr;
    }

    bool ok = false;
    QvNode* root = nullptr;
    std::vector<QvNode*> nodes;

private:
    void Collect(QvNode* n)
    {
        nodes.push_back(n);
        if (QvNodeChildren* children = n->getChildList())
            for (int32_t i = 0; i < children->getLength(); ++i)
                Collect((*children)[i]);
    }
};

}  // namespace shapesb
