/*
 * Sets up and frees what one such node owns, and reports its type under a fixed name instead of
 * the class name it keeps.
 */
#include "vrml/QvUnknownNode.h"

#include <cstring>

#include "vrml/QvField.h"

QvUnknownNode::QvUnknownNode() : QvGroup(Derived{}), table(new QvFieldTable)
{
    builtIn = false;
}

QvUnknownNode::~QvUnknownNode()
{
    delete[] className;
    for (QvField* field : declared)
        delete field;
    delete table;
}

void QvUnknownNode::setClassName(const char* name)
{
    // Null before the first call, which delete[] accepts.
    delete[] className;
    size_t length = std::strlen(name);
    className = new char[length + 1];
    std::memcpy(className, name, length + 1);
}

QvFieldTable* QvUnknownNode::getFieldTable() const { return table; }

int QvUnknownNode::getNodeType(QvText& name) const
{
    name = "QvUnknownNode";
    return QV_UNKNOWN_NODE;
}
