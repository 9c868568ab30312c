// VmMappedFileSource: the source over a world or inline file. The file is
// read block by block into a private buffer, and the characters are taken
// straight from the buffer: the block held is the lexer's window. A view
// mapped over the file would be as fast, but the file is the user's and may
// change while it is read: when it shrinks under a mapping, touching the
// lost pages kills the process (SIGBUS). A block read instead comes back
// short, and the read ends with a read error. The owner may cancel the
// source from another thread: the parse then ends as at the end of the
// input.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "vrml/QvSource.h"
#include "win/types.h"

class VmMappedFileSource : public QvSource {
public:
    // Bytes read from the file at a time.
    static constexpr uint32_t kBlockSize = 64 * 1024;

    VmMappedFileSource();
    ~VmMappedFileSource();

    // Takes an open file (which stays the owner's) and reads it from its
    // start; the input is the file as long as it was here. An empty file
    // reads as no input; so does a file that cannot be read from its start
    // or for which no buffer can be had, which is reported as false.
    bool Map(HANDLE file);

    bool get(char& c) override;
    bool eof() override;
    void putBack(char c) override;

    // Set from the user-interface thread while another thread may read.
    void cancel() { cancelled.store(1, std::memory_order_relaxed); }
    // A question asked before each block is read, by a reader on the
    // thread that would answer a close (an inline world read on the
    // user-interface thread): once it says yes the source is cancelled, so
    // that a huge text ends within a block of the request.
    void setCloseQuestion(bool (*ask)(void* context), void* context)
    {
        closeQuestion = ask;
        closeContext = context;
    }
    bool isCancelled() const { return cancelled.load(std::memory_order_relaxed) != 0; }
    uint64_t getSize() const { return size; }
    // The file ended before its size, or a read of it failed: the input
    // ended there, and a read error said so. A parse that met this is no
    // reading of the world.
    bool hasReadError() const { return readError; }

    // Runs before each block is read, with the offset of that block: tests
    // change the file there, as another program would while it is read.
    static void setBlockHook(void (*hook)(uint64_t offset));

private:
    // Reads the next block; false at the end of the input (its size reached,
    // or the file cut short or unreadable, which is reported).
    bool nextBlock();
    // The end of the characters of the block held.
    const char* heldEnd() const { return buffer.data() + filled; }

    HANDLE file = nullptr;
    uint64_t size = 0;      // the file's size when it was taken
    uint64_t blockEnd = 0;  // offset in the file of the end of the block held
    std::vector<char> buffer;  // the block held; the window's next is the read position in it
    uint32_t filled = 0;       // characters in buffer
    bool readError = false;
    bool (*closeQuestion)(void*) = nullptr;
    void* closeContext = nullptr;
};
