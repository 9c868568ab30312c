// VmKeyMap: the 3D view's table of key bindings. The view fills it with the
// fourteen default bindings and its WM_KEYDOWN handler looks the pressed key
// up by code and modifier mask (FindByKey) and runs the bound command. The
// map owns its bindings. User-interface thread only.
#pragma once

#include <afx.h>

#include "foundation/VmPtrList.h"
#include "shell/VmKeyBinding.h"
#include "shell/VmSerializable.h"

// The navigation commands a key can be bound to. Ids outside 1..14 bind
// nothing: the view passes such a key on to default processing.
enum VmKeyCommand : int {
  kVmCmdForward = 1,
  kVmCmdBackward = 2,
  kVmCmdLeft = 3,
  kVmCmdRight = 4,
  kVmCmdUp = 5,
  kVmCmdDown = 6,
  kVmCmdTurnLeft = 7,
  kVmCmdTurnRight = 8,
  kVmCmdTurnUp = 9,
  kVmCmdTurnDown = 10,
  kVmCmdRollLeft = 11,
  kVmCmdRollRight = 12,
  kVmCmdFaster = 13,
  kVmCmdSlower = 14,
};
constexpr int kVmFirstKeyCommand = kVmCmdForward;
constexpr int kVmLastKeyCommand = kVmCmdSlower;

class VmKeyMap : public VmSerializable {
 public:
  VmKeyMap() = default;
  VmKeyMap(const VmKeyMap&) = delete;
  VmKeyMap& operator=(const VmKeyMap&) = delete;
  ~VmKeyMap() override;
  void Serialize(CArchive& ar) override;

  // Adds the fourteen default bindings (arrows alone, with Shift, with Ctrl,
  // keypad + and -) in their fixed order, as the view's constructor does.
  void SetDefaultBindings();

  // Rebinds the command of that name when the map has it (its key, mask and
  // id replaced in place), else appends a new binding at the tail.
  void SetBinding(int key, int modifiers, const CString& name, int id);
  // The first binding from the head whose name equals name exactly
  // (case matters); null when none.
  POSITION FindByName(const CString& name) const;
  // The first binding from the head with this key and exactly this mask
  // (Shift+Ctrl, mask 3, matches no Shift or Ctrl binding); null when none.
  POSITION FindByKey(int key, int modifiers) const;
  VmKeyBinding* GetAt(POSITION pos) const { return static_cast<VmKeyBinding*>(m_bindings.GetAt(pos)); }

  int GetCount() const { return m_bindings.GetCount(); }
  POSITION GetHeadPosition() const { return m_bindings.GetHeadPosition(); }
  VmKeyBinding* GetNext(POSITION& pos) const { return static_cast<VmKeyBinding*>(m_bindings.GetNext(pos)); }

 private:
  VmPtrList m_bindings;  // of VmKeyBinding*, owned
};
