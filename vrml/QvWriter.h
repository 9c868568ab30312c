// The VRML writer's shared operations: every node class writes itself, its
// set fields and (for groups) its children as VRML 1.0 text, indented with
// tabs by nesting depth.
#pragma once

#include <iosfwd>

class QvField;
class QvSFEnum;
class QvSFBitMask;

// The nesting level shared by all writes; back at its starting value after
// every complete write.
int QvGetWriteLevel();

void QvWriteBeginNode(const char* name, std::ostream& out);
void QvWriteEndNode(std::ostream& out);
void QvWriteIndent(int count, std::ostream& out);
void QvWriteEnum(const QvSFEnum& field, std::ostream& out);
void QvWriteBitMask(const QvSFBitMask& field, std::ostream& out);
