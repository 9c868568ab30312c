// Placeholders for the solid shapes and the texture images until their own
// sources define them: the makers answer null (the node's traversal then
// makes no instance). The file goes when those sources arrive.
#include "scene/VmRenderContext.h"
#include "scene/VmShape.h"

VmShape* VmNewConeShape() { return nullptr; }
VmShape* VmNewCubeShape() { return nullptr; }
VmShape* VmNewCylinderShape() { return nullptr; }
