// A thread-safe log of requests (sounds, help) that tests read and clear.
#pragma once

#include <mutex>
#include <vector>

#include "win/types.h"

namespace ctl {

template <typename Record>
class RequestLog {
 public:
  void Add(const Record& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(r);
  }
  UINT Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return UINT(records_.size());
  }
  BOOL Entry(UINT index, Record* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= records_.size() || !out) return FALSE;
    *out = records_[index];
    return TRUE;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<Record> records_;
};

}  // namespace ctl
