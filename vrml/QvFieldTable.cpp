#include "vrml/QvFieldTable.h"

#include <cstring>
#include <mutex>
#include <string>

#include "vrml/QvField.h"
#include "vrml/QvFields.h"
#include "vrml/QvNode.h"
#include "vrml/QvReader.h"
#include "vrml/QvSource.h"
#include "vrml/QvUnknownNode.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string trimmed(const char* text)
{
    const char* end = text + std::strlen(text);
    while (text < end && isBlank(*text))
        ++text;
    while (end > text && isBlank(end[-1]))
        --end;
    return std::string(text, end);
}

// More fields than any built-in class has: past this a table looks names up
// in its map rather than in order.
constexpr size_t kSearchedFields = 16;

// What one declared field of an unknown node holds besides the field: its
// table entry and the node's pointer to it (vectors that grow by doubling),
// and a node of the name map.
constexpr int64_t kDeclarationBytes = 2 * (sizeof(QvNameRef) + sizeof(ptrdiff_t) + sizeof(QvField*)) + 48;

// Guards the one-time filling of class tables and the list of built tables.
std::mutex gClassTableLock;
std::vector<std::atomic<QvFieldTable*>*> gBuiltTables;

}  // namespace

QvFieldTable::~QvFieldTable()
{
    for (Enum& e : enums) {
        delete[] e.values;
        delete[] e.names;
    }
}

void QvFieldTable::appendField(const QvNode* node, const char* name, const QvField* field)
{
    ptrdiff_t offset = ptrdiff_t(reinterpret_cast<uintptr_t>(field) - reinterpret_cast<uintptr_t>(node));
    fields.push_back(Entry{QvNameRef(name), offset});
    if (fields.size() == kSearchedFields + 1) {
        for (size_t i = 0; i < fields.size(); ++i)
            byName.emplace(fields[i].name.getEntry(), int32_t(i));
    } else if (fields.size() > kSearchedFields) {
        // A name declared twice keeps its first field.
        byName.emplace(fields.back().name.getEntry(), int32_t(fields.size() - 1));
    }
}

QvField* QvFieldTable::getField(const QvNode* node, int32_t i) const
{
    return reinterpret_cast<QvField*>(reinterpret_cast<uintptr_t>(node) + uintptr_t(fields[size_t(i)].offset));
}

QvField* QvFieldTable::findField(const QvNode* node, const QvNameRef& name) const
{
    if (fields.size() > kSearchedFields) {
        auto found = byName.find(name.getEntry());
        return found != byName.end() ? getField(node, found->second) : nullptr;
    }
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name)
            return getField(node, int32_t(i));
    return nullptr;
}

void QvFieldTable::appendEnumValue(const char* typeName, const char* valueName, int32_t value)
{
    QvNameRef type(trimmed(typeName).c_str());
    QvNameRef name(trimmed(valueName).c_str());
    Enum* e = nullptr;
    for (Enum& candidate : enums)
        if (candidate.typeName == type)
            e = &candidate;
    if (!e) {
        enums.push_back(Enum{});
        e = &enums.back();
        e->typeName = type;
    }
    if (e->num == e->capacity) {
        int32_t grown = e->capacity + Enum::kEnumGrowth;
        int32_t* values = new int32_t[size_t(grown)];
        QvNameRef* names = new QvNameRef[size_t(grown)];
        for (int32_t i = 0; i < e->num; ++i) {
            values[i] = e->values[i];
            names[i] = e->names[i];
        }
        delete[] e->values;
        delete[] e->names;
        e->values = values;
        e->names = names;
        e->capacity = grown;
    }
    e->values[e->num] = value;
    e->names[e->num] = name;
    ++e->num;
}

int32_t QvFieldTable::findEnum(const QvNameRef& typeName, const int32_t*& values, const QvNameRef*& names) const
{
    for (const Enum& e : enums) {
        if (e.typeName == typeName) {
            values = e.values;
            names = e.names;
            return e.num;
        }
    }
    values = nullptr;
    names = nullptr;
    return 0;
}

bool QvFieldTable::readValues(QvSource* source, QvNode* node, bool errorOnUnknown) const
{
    if (fields.empty())
        return true;
    for (;;) {
        QvNameRef name;
        if (!source->readName(name, true) || name.isEmpty())
            return true;
        // A field may appear any number of times; the last value counts.
        QvField* field = findField(node, name);
        if (field) {
            if (!field->readField(source, name))
                return false;
            continue;
        }
        if (errorOnUnknown) {
            QvReportReadError(source, "Unknown field \"%s\"", name.getString());
            return false;
        }
        source->putBackString(name.getString());
        return true;
    }
}

bool QvFieldTable::readDescription(QvSource* source, QvNode* node)
{
    char c;
    if (!source->readChar(c) || c != '[')
        return false;
    if (!source->readChar(c))
        return false;
    if (c == ']')
        return true;
    source->putBack(c);
    // Only an unknown node whose table is still empty takes the fields; a
    // built-in node reads the description and ignores it.
    QvUnknownNode* unknown = node->isBuiltIn() ? nullptr : static_cast<QvUnknownNode*>(node);
    bool creating = unknown && fields.empty();
    for (;;) {
        QvNameRef typeName, fieldName;
        if (!source->readName(typeName, true) || !source->readName(fieldName, true))
            return false;
        if (creating) {
            int64_t bytes = 0;
            QvField* field = QvField::createByTypeName(typeName.getString(), &bytes);
            if (!field)
                return false;
            // A declared field counts as a value: its object, its entry in
            // the table (and in the name map past kSearchedFields) and the
            // node's pointer to it, the vectors at twice their size.
            try {
                source->takeValueBytes(bytes + kDeclarationBytes);
            } catch (...) {
                delete field;
                throw;
            }
            field->setContainer(node);
            unknown->adoptField(field);
            appendField(node, fieldName.getString(), field);
        }
        if (!source->readChar(c))
            return false;
        if (c == ',') {
            if (!source->readChar(c))
                return false;
            if (c == ']')
                return true;
            source->putBack(c);
        } else if (c == ']') {
            return true;
        } else {
            return false;
        }
    }
}

QvClassTableBuilder::QvClassTableBuilder(std::atomic<QvFieldTable*>& s)
    : slot(s), table(s.load(std::memory_order_acquire)), building(false)
{
    if (table)
        return;
    // The first node of the class: hold the lock until the table is complete,
    // so a node made at the same time on another thread waits and then
    // shares it.
    gClassTableLock.lock();
    table = slot.load(std::memory_order_acquire);
    if (table) {
        gClassTableLock.unlock();
        return;
    }
    table = new QvFieldTable;
    building = true;
}

QvClassTableBuilder::~QvClassTableBuilder()
{
    if (!finished)
        finish();
}

void QvClassTableBuilder::addField(QvNode* node, const char* name, QvField& field)
{
    if (building)
        table->appendField(node, name, &field);
    field.setContainer(node);
}

void QvClassTableBuilder::addEnumValue(const char* typeName, const char* valueName, int32_t value)
{
    if (building)
        table->appendEnumValue(typeName, valueName, value);
}

void QvClassTableBuilder::finish()
{
    finished = true;
    if (!building)
        return;
    slot.store(table, std::memory_order_release);
    gBuiltTables.push_back(&slot);
    building = false;
    gClassTableLock.unlock();
}

void QvClassTableBuilder::bindEnum(QvSFEnum& field, const char* typeName) const
{
    const int32_t* values;
    const QvNameRef* names;
    int32_t count = table->findEnum(QvNameRef(typeName), values, names);
    field.setEnums(count, values, names);
}

void QvClassTableBuilder::freeAllTables()
{
    std::lock_guard<std::mutex> hold(gClassTableLock);
    for (std::atomic<QvFieldTable*>* s : gBuiltTables)
        delete s->exchange(nullptr);
    gBuiltTables.clear();
}
