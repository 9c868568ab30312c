// Fuzz target of the VRML reader: any text is read into a tree, the tree is
// written back, and released. Reports go to the platform's message boxes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "vrml/Vrml.h"
#include "windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QvNode::initNameDictionary();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    VmStreamSource source(&in);
    QvNode* root = nullptr;
    QvReadScene(&source, root);
    if (root) {
        std::ostringstream out;
        root->write(out);
    }
    QvReleaseTree(root);
    // Read errors are message boxes, which the platform logs; keep the log
    // from growing over millions of runs.
    PalixClearMessageLog();
    return 0;
}
