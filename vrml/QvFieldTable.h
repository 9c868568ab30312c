// QvFieldTable: the description of a node class's fields: each field's name
// and where it lies in the node, and the class's enumerations. One table is
// shared by all nodes of a class (an unknown node has its own).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "vrml/QvNameRef.h"

class QvField;
class QvNode;
class QvSource;
class QvSFEnum;

class QvFieldTable {
public:
    // An enumeration of a class, by its type name. The value and name arrays
    // grow by kEnumGrowth entries, and enumerated fields point into them once
    // the table is complete.
    struct Enum {
        static constexpr int32_t kEnumGrowth = 6;
        QvNameRef typeName;
        int32_t num = 0;
        int32_t capacity = 0;
        int32_t* values = nullptr;
        QvNameRef* names = nullptr;
    };

    QvFieldTable() = default;
    ~QvFieldTable();
    QvFieldTable(const QvFieldTable&) = delete;
    QvFieldTable& operator=(const QvFieldTable&) = delete;

    void appendField(const QvNode* node, const char* name, const QvField* field);
    void appendEnumValue(const char* typeName, const char* valueName, int32_t value);
    // Count, values and names of an enumeration; 0 and none for an unknown type.
    int32_t findEnum(const QvNameRef& typeName, const int32_t*& values, const QvNameRef*& names) const;

    int32_t getNumFields() const { return int32_t(fields.size()); }
    const QvNameRef& getFieldName(int32_t i) const { return fields[size_t(i)].name; }
    QvField* getField(const QvNode* node, int32_t i) const;
    // The field of the node that bears the name, or null.
    QvField* findField(const QvNode* node, const QvNameRef& name) const;

    // Reads name and value pairs. A word that names no field is an error
    // ("Unknown field") when errorOnUnknown is set, and otherwise ends the
    // fields and is put back for the children of a group.
    bool readValues(QvSource* source, QvNode* node, bool errorOnUnknown) const;
    // Reads a "fields [ type name, ... ]" description. The fields are made
    // only for a node that is not built in and whose table is still empty;
    // otherwise the description is read and ignored. Fields made here are
    // owned by the node.
    bool readDescription(QvSource* source, QvNode* node);

private:
    struct Entry {
        QvNameRef name;
        // Distance in bytes from the node to the field. Pointer-sized: an
        // unknown node's fields live on the heap, anywhere from the node.
        ptrdiff_t offset;
    };
    std::vector<Entry> fields;
    // The first field of each name, by its interned entry, once a table has
    // more fields than a built-in class (an unknown node may declare
    // hundreds of thousands): a lookup then costs the same however many
    // there are. Small tables are searched in order.
    std::unordered_map<const QvNameEntry*, int32_t> byName;
    std::vector<Enum> enums;
};

// Building the shared table of a built-in class, done by every constructor:
// the first node of a class fills the table while holding the class-table
// lock, so nodes of one class made at the same time on two threads share one
// complete table; later nodes only read it.
class QvClassTableBuilder {
public:
    explicit QvClassTableBuilder(std::atomic<QvFieldTable*>& slot);
    ~QvClassTableBuilder();
    QvClassTableBuilder(const QvClassTableBuilder&) = delete;
    QvClassTableBuilder& operator=(const QvClassTableBuilder&) = delete;

    bool isBuilding() const { return building; }
    QvFieldTable* getTable() const { return table; }
    // Enters a member field (when building) and makes the node its container.
    void addField(QvNode* node, const char* name, QvField& field);
    void addEnumValue(const char* typeName, const char* valueName, int32_t value);
    // Publishes the table (when building).
    void finish();
    // Binds an enumerated field to the table's enumeration of the type.
    void bindEnum(QvSFEnum& field, const char* typeName) const;

    // Deletes every class table and lets the next node of each class build
    // its table again (from QvReaderCleanup).
    static void freeAllTables();

private:
    std::atomic<QvFieldTable*>& slot;
    QvFieldTable* table;
    bool building;
    bool finished = false;
};
