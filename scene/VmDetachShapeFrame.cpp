/*
 * Deletes the shape's frame from its parent, if it has one, and clears both handles either way.
 */
#include "scene/VmDetachShapeFrame.h"

#include "scene/VmShape.h"

void VmDetachShapeFrame(VmShape* shape)
{
    if (shape->m_frame) {
        if (RLFrame parent = rl_frame_get_parent(shape->m_frame))
            rl_frame_delete_child(parent, shape->m_frame);
    }
    shape->m_frame = 0;
    shape->m_mesh = 0;
}
