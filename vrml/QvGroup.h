// QvGroup: the base of the group-like node classes (Group, LOD, Separator,
// Switch, TransformSeparator, WWWAnchor, WWWInline and unknown nodes). Its
// child list holds the children's references without taking new ones.
#pragma once

#include <atomic>

#include "vrml/QvNode.h"
#include "vrml/QvPtrList.h"

class QvGroup : public QvNode {
public:
    QvGroup();
    ~QvGroup() override;

    QvFieldTable* getFieldTable() const override;
    int getNodeType(QvText& className) const override;
    using QvNode::getNodeType;
    void write(std::ostream& out) override;
    // Reads an optional "fields" description, the field values (a word that
    // is no field ends them), then the children up to the closing brace.
    bool readFields(QvSource* source) override;
    QvNodeChildren* getChildList() override { return children; }
    bool readChildNodes(QvSource* source) override;

    int childCount() const { return children->getLength(); }
    QvNode* childAt(int index) const { return (*children)[index]; }

    static std::atomic<QvFieldTable*> fieldTable;

protected:
    // For derived classes, which build their own table.
    struct Derived {};
    explicit QvGroup(Derived);
    // Writes every child, in order, one level deeper.
    void writeChildren(std::ostream& out, int first, int count);

private:
    QvNodeChildren* children;
};
