// VmKeyBinding: one row of the 3D view's key map, a key with its modifier
// mask bound to a named navigation command.
#pragma once

#include <afx.h>

#include "shell/VmSerializable.h"

// Modifier masks of a binding; Alt is never looked at.
enum : int { kVmModNone = 0, kVmModShift = 1, kVmModCtrl = 2 };

class VmKeyBinding : public VmSerializable {
 public:
  VmKeyBinding(int key, int modifiers, const CString& name, int id)
      : m_key(key), m_modifiers(modifiers), m_name(name), m_id(id) {}
  void Serialize(CArchive& ar) override;

  int m_key;         // Windows virtual-key code
  int m_modifiers;   // kVmModShift | kVmModCtrl, or kVmModNone
  CString m_name;    // the command's name, unique within a map
  int m_id;          // the navigation command, kVmCmdForward .. kVmCmdSlower
};
