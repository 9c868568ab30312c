// Fuzz target of the renderer: any text the reader accepts is attached as a
// scene the way the 3D view attaches a world (scan, default camera, reset,
// build traversal, bounding boxes, camera choice, build pass), drawn once in
// a small headless window and released. One view serves every input, as one
// view serves the worlds a user opens one after another. Seeds: the example
// worlds and the reader's seeds (tests/data/fuzz/scene_build/).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "SceneHost.h"
#include "vrml/Vrml.h"
#include "windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SceneHost* host = new SceneHost(48, 36);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    VmStreamSource source(&in);
    QvNode::initNameDictionary();
    QvNode* root = nullptr;
    if (!QvReadScene(&source, root)) {
        // A world that fails to read is released unseen, as the view does.
        QvReleaseTree(root);
        root = nullptr;
    }
    if (root) {
        host->SetScene(root);
        host->Render();
        host->ClearScene();
    }
    PalixClearMessageLog();
    return 0;
}
