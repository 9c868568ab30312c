// Open files behind HANDLEs (internal to libwin32).
#pragma once

#include <string>

#include "kernel_object.h"

namespace palix::kernel {

class FileObject : public Object {
 public:
  ~FileObject() override;
  int fd = -1;
  std::string path;
  bool canRead = false;
  bool canWrite = false;
  bool deleteOnClose = false;
};

// The open file behind a handle; null (with ERROR_INVALID_HANDLE) otherwise.
std::shared_ptr<FileObject> LookupFile(HANDLE handle);

}  // namespace palix::kernel
