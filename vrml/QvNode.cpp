/*
 * Implements what the node classes share: lifetime by reference count, naming, and creation from a
 * class name. Naming a node interns the name, repaired if needed, and adds the node to that name's
 * list in a process-wide dictionary; renaming or destroying it takes it out again. The dictionary
 * holds plain pointers and no references, so a node's destructor must run that removal. One mutex
 * guards the dictionary and its lists, and names are interned before it is taken. The virtual
 * methods for children, writing and traversal have neutral defaults that derived classes override.
 */
#include "vrml/QvNode.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "vrml/QvHashTable.h"
#include "vrml/QvNodes.h"
#include "vrml/QvPtrList.h"
#include "vrml/QvReader.h"
#include "vrml/QvTraversalState.h"
#include "vrml/VmNodeData.h"

namespace {

constexpr uint32_t kDictionaryBuckets = 251;

// The nodes that bear one name, in the order they were named. Each node
// knows its slot, so forgetting a name costs no search (a world may give
// one name to a million nodes, and they go one after the other); the slot
// of a node that is gone stays empty until half the list is empty, when
// the list is closed up.
struct NameList : public QvOwnedValue {
    // Null where a node has left; a node's nameSlot is its index here.
    std::vector<QvNode*> slots;
    // The number of non-null slots. A list whose count reaches 0 is deleted.
    size_t live = 0;
};

// The node-name dictionary is process-wide: load threads name the nodes they
// read while the user-interface thread forgets the names of nodes it deletes.
std::mutex gDictionaryLock;
// Made when first needed, and used only with gDictionaryLock held.
QvHashTable* gDictionary = nullptr;

bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// Name characters: letters and digits, and every other character that is no
// blank and no control character, except + ' " \ { and }.
bool isNameChar(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would fail the control character
    // test. Unsigned, they pass, so UTF-8 names survive.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || u == ' ')
        return false;
    switch (c) {
    case '+':
    case '\'':
    case '"':
    case '\\':
    case '{':
    case '}':
        return false;
    default:
        return true;
    }
}

}  // namespace

QvNode::QvNode() = default;

QvNode::~QvNode()
{
    if (!name.isEmpty())
        removeName(this, name.getString());
    delete nodeData;
    nodeData = nullptr;
}

void QvNode::traverse(QvTraversalState* state)
{
    if (state)
        state->traverseNode(this);
}

int32_t QvNode::addReference() { return ++refCount; }

int32_t QvNode::removeReference()
{
    // A node starts with a count of 1, held by its creator. The new count is copied because the
    // member is gone after the delete.
    int32_t count = --refCount;
    if (count <= 0)
        delete this;
    return count;
}

int QvNode::traverseShim(QvTraversalState* state, void*)
{
    traverse(state);
    return 0;
}

void QvNode::write(std::ostream&) {}

namespace {
std::atomic<void (*)(VmRenderContext*)> viewDirtyHandler{nullptr};
}

void QvNode::setViewDirtyHandler(void (*handler)(VmRenderContext*)) { viewDirtyHandler = handler; }

void QvNode::markViewDirty(VmRenderContext* context)
{
    // Loaded once, so the handler that is tested is the one that is called, even if another thread
    // replaces it in between.
    if (auto handler = viewDirtyHandler.load())
        if (context)
            handler(context);
}

QvNodeChildren* QvNode::getChildList() { return nullptr; }

bool QvNode::readChildNodes(QvSource*) { return false; }

void QvNode::setNodeData(VmNodeData* data)
{
    // The node owns its data. Setting the same pointer again must not delete it, and setting null
    // drops the old data.
    if (nodeData != data)
        delete nodeData;
    nodeData = data;
}

void QvNode::assignName(const QvNameRef& newName)
{
    // This must come before name and nameSlot change, as both are needed to find the old entry.
    if (!name.isEmpty())
        removeName(this, name.getString());

    const char* text = newName.getString();
    bool repair = text[0] != '\0' && !isIdentStart(text[0]);
    for (const char* p = text; *p && !repair; ++p)
        repair = !isNameChar(*p);
    // "a+b" becomes "a_b" and "3x" becomes "_3x". A bad first character is both prefixed and
    // replaced, so "+x" becomes "__x". Different names can therefore end up as the same one.
    if (repair) {
        QvText fixed;
        if (!isIdentStart(text[0]))
            fixed.append('_');
        for (const char* p = text; *p; ++p)
            fixed.append(isNameChar(*p) ? *p : '_');
        name = QvNameRef(fixed.getString());
    } else {
        name = newName;
    }
    if (name.isEmpty())
        return;

    std::lock_guard<std::mutex> hold(gDictionaryLock);
    if (!gDictionary)
        gDictionary = new QvHashTable(kDictionaryBuckets);
    void* found;
    NameList* list;
    if (gDictionary->find(name.getKey(), found)) {
        // The table stores the QvOwnedValue pointer as void*, so it must be cast back to that type
        // before going down to NameList.
        list = static_cast<NameList*>(static_cast<QvOwnedValue*>(found));
    } else {
        list = new NameList;
        // Owned, so that removing the entry or deleting the dictionary also deletes the list.
        gDictionary->insert(name.getKey(), static_cast<QvOwnedValue*>(list), true);
    }
    list->slots.push_back(this);
    ++list->live;
    nameSlot = int32_t(list->slots.size() - 1);
}

void QvNode::removeName(QvNode* node, const char* nameText)
{
    // Interning an equal text gives the same entry, and so the key the name was stored under. It
    // is done before the dictionary lock is taken.
    QvNameRef key(nameText);
    {
        std::lock_guard<std::mutex> hold(gDictionaryLock);
        void* found;
        if (gDictionary && gDictionary->find(key.getKey(), found)) {
            NameList* list = static_cast<NameList*>(static_cast<QvOwnedValue*>(found));
            std::vector<QvNode*>& slots = list->slots;
            size_t slot = size_t(node->nameSlot);
            // The remembered slot is tried first. If it does not hold this node, the list is
            // searched, and a node not found gives slots.size(), which the next test rejects.
            if (node->nameSlot < 0 || slot >= slots.size() || slots[slot] != node)
                slot = size_t(std::find(slots.begin(), slots.end(), node) - slots.begin());
            if (slot < slots.size()) {
                slots[slot] = nullptr;
                node->nameSlot = -1;
                --list->live;
                // A name no node bears any more leaves the dictionary: a
                // viewer shown world after world would otherwise keep a list
                // for every name it ever met.
                if (list->live == 0) {
                    // This deletes the list, so neither list nor slots may be touched afterwards.
                    gDictionary->remove(key.getKey());
                    return;
                }
                while (!slots.empty() && !slots.back())
                    slots.pop_back();
                // With five nodes, removing the first three leaves 2 live in 5 slots; 4 < 5, so
                // the last two move to slots 0 and 1. Their order is kept and each nameSlot is
                // updated.
                if (list->live * 2 < slots.size()) {
                    size_t kept = 0;
                    for (QvNode* named : slots) {
                        if (!named)
                            continue;
                        named->nameSlot = int32_t(kept);
                        slots[kept++] = named;
                    }
                    slots.resize(kept);
                }
                return;
            }
        }
    }
    // Reached with the lock already released, when the name or the node was not found.
    QvPostDebugError("QvNode::removeName", "Name \"%s\" (node %p) is not in dictionary", nameText,
                     static_cast<void*>(node));
}

int32_t QvNode::findNodesByName(const QvNameRef& name, QvNode** nodes, int32_t max)
{
    std::lock_guard<std::mutex> hold(gDictionaryLock);
    void* found;
    if (!gDictionary || !gDictionary->find(name.getKey(), found))
        return 0;
    NameList* list = static_cast<NameList*>(static_cast<QvOwnedValue*>(found));
    int32_t filled = 0;
    for (QvNode* named : list->slots)
        if (named && filled < max)
            nodes[filled++] = named;
    // The full number of bearers, which may exceed max and so the number of pointers stored. No
    // references are added for the caller.
    return int32_t(list->live);
}

void QvNode::initNameDictionary()
{
    std::lock_guard<std::mutex> hold(gDictionaryLock);
    if (!gDictionary)
        gDictionary = new QvHashTable(kDictionaryBuckets);
}

void QvNode::freeNameDictionary()
{
    std::lock_guard<std::mutex> hold(gDictionaryLock);
    // Deletes the lists but not the nodes. A node still named after this gets the error report
    // when its name is removed.
    delete gDictionary;
    gDictionary = nullptr;
}

QvNode* QvNode::createByClassName(const QvNameRef& className)
{
    struct Maker {
        const char* name;
        QvNode* (*make)();
    };
// Names are listed without the Qv prefix: Cone is matched as "Cone" and makes a QvCone. The cast
// gives every lambda the return type that the function pointer needs.
#define QV_MAKER(name) {#name, [] { return static_cast<QvNode*>(new Qv##name); }}
    static const Maker kMakers[] = {
        QV_MAKER(Separator),       QV_MAKER(Coordinate3),       QV_MAKER(IndexedFaceSet),
        QV_MAKER(Material),        QV_MAKER(Transform),         QV_MAKER(MaterialBinding),
        QV_MAKER(Normal),          QV_MAKER(NormalBinding),     QV_MAKER(ShapeHints),
        QV_MAKER(Translation),     QV_MAKER(Rotation),          QV_MAKER(Scale),
        QV_MAKER(MatrixTransform), QV_MAKER(Group),             QV_MAKER(Switch),
        QV_MAKER(TextureCoordinate2), QV_MAKER(Texture2),       QV_MAKER(Texture2Transform),
        QV_MAKER(IndexedLineSet),  QV_MAKER(PointSet),          QV_MAKER(Cube),
        QV_MAKER(Cone),            QV_MAKER(Cylinder),          QV_MAKER(Sphere),
        QV_MAKER(AsciiText),       QV_MAKER(FontStyle),         QV_MAKER(Info),
        QV_MAKER(LOD),             QV_MAKER(TransformSeparator), QV_MAKER(BaseColor),
        QV_MAKER(DirectionalLight), QV_MAKER(PointLight),       QV_MAKER(SpotLight),
        QV_MAKER(OrthographicCamera), QV_MAKER(PerspectiveCamera), QV_MAKER(WWWAnchor),
        QV_MAKER(WWWInline),
    };
#undef QV_MAKER
    const char* text = className.getString();
    for (const Maker& m : kMakers)
        if (std::strcmp(m.name, text) == 0)
            return m.make();
    // Matching is exact, including case. The caller must handle null for an unknown class.
    return nullptr;
}
