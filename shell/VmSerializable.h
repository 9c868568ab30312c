// VmSerializable: the base of the shell's data classes that were meant to
// be saved and restored. Nothing saves them; Serialize does nothing.
#pragma once

#include <afx.h>

class VmSerializable {
 public:
  virtual ~VmSerializable() = default;
  virtual void Serialize(CArchive& ar);
};
