// VmMappedFileSource: a source over a world or inline file mapped into
// memory, read straight from the mapped view one byte per get. The owner may
// cancel it from another thread: the parse then ends as at the end of the
// input.
#pragma once

#include <atomic>
#include <cstdint>

#include "vrml/QvSource.h"
#include "win/types.h"

class VmMappedFileSource : public QvSource {
public:
    VmMappedFileSource();
    ~VmMappedFileSource();

    // Maps an open file (which stays the owner's). An empty file is not
    // mapped and reads as no input; so does a file whose mapping or view
    // cannot be made, which is reported as false.
    bool Map(HANDLE file);

    bool get(char& c) override;
    bool eof() override;
    void putBack(char c) override;

    // Set from the user-interface thread while another thread may read.
    void cancel() { cancelled.store(1, std::memory_order_relaxed); }
    bool isCancelled() const { return cancelled.load(std::memory_order_relaxed) != 0; }
    uint32_t getSize() const { return size; }

private:
    HANDLE mapping = nullptr;
    const char* view = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
    std::atomic<int32_t> cancelled{0};
};
