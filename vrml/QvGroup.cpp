#include "vrml/QvGroup.h"

#include "vrml/QvFieldTable.h"
#include "vrml/QvReader.h"
#include "vrml/QvSource.h"

std::atomic<QvFieldTable*> QvGroup::fieldTable{nullptr};

QvGroup::QvGroup() : children(new QvNodeChildren)
{
    QvClassTableBuilder table(fieldTable);
    table.finish();
}

QvGroup::QvGroup(Derived) : children(new QvNodeChildren) {}

// The children are not released here: the scene's release pass does that.
QvGroup::~QvGroup() { delete children; }

QvFieldTable* QvGroup::getFieldTable() const { return fieldTable.load(std::memory_order_acquire); }

int QvGroup::getNodeType(QvText& className) const
{
    className = "QvGroup";
    return QV_GROUP;
}

bool QvGroup::readFields(QvSource* source)
{
    if (!readFieldDescription(source, false))
        return false;
    // A word that is no field of the class ends the fields: it is the class
    // name of the first child.
    if (!getFieldTable()->readValues(source, this, false))
        return false;
    return readChildNodes(source);
}

bool QvGroup::readChildNodes(QvSource* source)
{
    for (;;) {
        QvNode* child = nullptr;
        if (!readFromSource(source, child)) {
            // A child that failed after it was made is no child of ours;
            // nothing else holds it, so it and its subtree are released.
            QvReleaseTree(child);
            return false;
        }
        if (!child)
            return true;
        try {
            children->append(child);
        } catch (...) {
            QvReleaseTree(child);
            throw;
        }
    }
}
