// QvField: the base of the field objects embedded in every node. A field
// parses its value from a source, keeps a default flag that stays set until a
// value is read, and knows the node that contains it.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "vrml/QvNameRef.h"

class QvNode;
class QvSource;

class QvField {
public:
    virtual ~QvField() = default;
    virtual bool parseValue(QvSource* source) = 0;
    // Writes the value text that follows the field name (the writer's layout).
    virtual void writeValue(std::ostream& out) const = 0;

    // Reads one value, with "~" standing for the default (see readField).
    bool readField(QvSource* source, const QvNameRef& name);
    // Marks the field default and records its node.
    void setContainer(QvNode* node);
    QvNode* getContainer() const { return container; }
    bool isDefault() const { return defaultFlag; }
    void setDefault(bool d) { defaultFlag = d; }

    // The field factory: one of the 18 field type names, compared exactly;
    // null for any other name. heapBytes, when given, is set to the heap
    // the new field holds.
    static QvField* createByTypeName(const char* typeName, int64_t* heapBytes = nullptr);

protected:
    QvField() = default;

private:
    bool defaultFlag = true;
    QvNode* container = nullptr;
};

class QvSingleField : public QvField {
};

// A multiple-value field: a count and an array of exactly count values. A new
// field holds one value, which the node's constructor sets.
class QvMultiField : public QvField {
public:
    int32_t num = 1;

    bool parseValue(QvSource* source) override;
    // Calls resize only when n differs from the count.
    virtual void setCount(int32_t n);
    // Reallocates to exactly n values (no array for n of 0 or less), keeping
    // the leading values.
    virtual void resize(int32_t n) = 0;
    virtual bool parseValueAt(QvSource* source, int32_t index) = 0;
    int32_t getNum() const { return num; }

protected:
    // Sets the count while a list is read; the storage grows geometrically
    // (so long lists read in linear time) and parseValue trims it back to
    // exactly the count at the end. The storage read is counted in the
    // source's value bytes, old and new array together while one replaces
    // the other; past the source's bound they throw QvValueBoundReached.
    virtual void growForList(QvSource* source, int32_t n) = 0;
    virtual void trimToCount(QvSource* source) = 0;
    // The count of a list read whole (growForList and trimToCount).
    void setCountRead(QvSource* source, int32_t n)
    {
        growForList(source, n);
        trimToCount(source);
    }
};
