// QvUnknownNode: the node made for a class the reader does not know, when
// its body declares its own fields or is empty. It keeps the class name, owns
// the declared fields and its own field table, and reads values and children
// like any group.
#pragma once

#include <vector>

#include "vrml/QvFieldTable.h"
#include "vrml/QvGroup.h"

class QvField;

class QvUnknownNode : public QvGroup {
public:
    QvUnknownNode();
    ~QvUnknownNode() override;

    void setClassName(const char* name);
    const char* getClassName() const { return className; }
    QvFieldTable* getFieldTable() const override;
    int getNodeType(QvText& name) const override;
    using QvNode::getNodeType;
    void write(std::ostream& out) override;
    // Takes ownership of a field made from the node's "fields" description.
    void adoptField(QvField* field) { declared.push_back(field); }

private:
    char* className = nullptr;
    QvFieldTable* table;
    std::vector<QvField*> declared;
};
