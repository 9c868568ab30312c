/*
 * Keeps an ordered list of key bindings and searches it from the head, by name or by key and mask.
 * SetDefaultBindings feeds the constant table through SetBinding, where the name is the identity:
 * FindByName decides whether a binding is changed in place or appended. Two names may share a key
 * and mask; FindByKey then returns the one nearer the head.
 */
#include "shell/VmKeyMap.h"

namespace {

struct DefaultBinding {
  int key;
  int modifiers;
  const char* name;
  int id;
};

// The view's keys: arrows move and turn; Shift slides, Ctrl tilts and rolls;
// the keypad's + and - change the speed (the main keyboard's do not).
constexpr DefaultBinding kDefaultBindings[] = {
    {VK_UP, kVmModNone, "Forward", kVmCmdForward},
    {VK_DOWN, kVmModNone, "Backward", kVmCmdBackward},
    {VK_LEFT, kVmModNone, "Turn left", kVmCmdTurnLeft},
    {VK_RIGHT, kVmModNone, "Turn right", kVmCmdTurnRight},
    {VK_UP, kVmModShift, "Up", kVmCmdUp},
    {VK_DOWN, kVmModShift, "Down", kVmCmdDown},
    {VK_LEFT, kVmModShift, "Left", kVmCmdLeft},
    {VK_RIGHT, kVmModShift, "Right", kVmCmdRight},
    {VK_UP, kVmModCtrl, "Turn up", kVmCmdTurnUp},
    {VK_DOWN, kVmModCtrl, "Turn down", kVmCmdTurnDown},
    {VK_LEFT, kVmModCtrl, "Roll left", kVmCmdRollLeft},
    {VK_RIGHT, kVmModCtrl, "Roll right", kVmCmdRollRight},
    {VK_ADD, kVmModNone, "Faster", kVmCmdFaster},
    {VK_SUBTRACT, kVmModNone, "Slower", kVmCmdSlower},
};

}  // namespace

void VmSerializable::Serialize(CArchive&) {}
void VmKeyBinding::Serialize(CArchive&) {}
void VmKeyMap::Serialize(CArchive&) {}

VmKeyMap::~VmKeyMap() {
  POSITION pos = m_bindings.GetHeadPosition();
  while (pos) delete static_cast<VmKeyBinding*>(m_bindings.GetNext(pos));
  m_bindings.RemoveAll();
}

// Run again on a filled map, this resets the fourteen named commands in place and leaves bindings
// under other names alone.
void VmKeyMap::SetDefaultBindings() {
  for (const DefaultBinding& b : kDefaultBindings) SetBinding(b.key, b.modifiers, b.name, b.id);
}

void VmKeyMap::SetBinding(int key, int modifiers, const CString& name, int id) {
  if (POSITION pos = FindByName(name)) {
    VmKeyBinding* binding = GetAt(pos);
    binding->m_key = key;
    binding->m_modifiers = modifiers;
    binding->m_id = id;
    return;
  }
  m_bindings.AddTail(new VmKeyBinding(key, modifiers, name, id));
}

POSITION VmKeyMap::FindByName(const CString& name) const {
  for (POSITION pos = m_bindings.GetHeadPosition(); pos;) {
    // GetNext moves pos on to the following element, so the position to return is kept first.
    POSITION at = pos;
    if (GetNext(pos)->m_name.Compare(name) == 0) return at;
  }
  return nullptr;
}

POSITION VmKeyMap::FindByKey(int key, int modifiers) const {
  for (POSITION pos = m_bindings.GetHeadPosition(); pos;) {
    POSITION at = pos;
    const VmKeyBinding* binding = GetNext(pos);
    // Ctrl+Up (mask 2) passes over "Forward" (mask 0) and "Up" (mask 1) and stops at "Turn up".
    if (binding->m_key == key && binding->m_modifiers == modifiers) return at;
  }
  return nullptr;
}
