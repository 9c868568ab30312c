// Takes the frame of a shape that draws nothing out of the scene and forgets
// its frame and mesh (the line set without a segment, text without glyphs).
#pragma once

class VmShape;

void VmDetachShapeFrame(VmShape* shape);
