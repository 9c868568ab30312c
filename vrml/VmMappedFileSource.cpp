#include "vrml/VmMappedFileSource.h"

#include <new>

#include "vrml/QvReader.h"
#include "windows.h"

namespace {

std::atomic<void (*)(uint64_t)> gBlockHook{nullptr};

}  // namespace

VmMappedFileSource::VmMappedFileSource() = default;

VmMappedFileSource::~VmMappedFileSource() = default;

void VmMappedFileSource::setBlockHook(void (*hook)(uint64_t offset)) { gBlockHook = hook; }

bool VmMappedFileSource::Map(HANDLE handle)
{
    file = nullptr;
    size = blockEnd = 0;
    filled = 0;
    window = Window{};
    readError = false;
    DWORD high = 0;
    DWORD low = GetFileSize(handle, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        return false;
    uint64_t length = (uint64_t(high) << 32) | low;
    if (length == 0)
        return true;
    // Without a buffer, or without the file's start, there is nothing to
    // read: the header check fails and the read reports it.
    LONG startHigh = 0;
    if (SetFilePointer(handle, 0, &startHigh, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != ERROR_SUCCESS)
        return false;
    try {
        buffer.resize(kBlockSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    file = handle;
    size = length;
    window = Window{buffer.data(), buffer.data(), buffer.data()};
    return true;
}

bool VmMappedFileSource::nextBlock()
{
    if (blockEnd >= size || readError)
        return false;
    if (auto hook = gBlockHook.load())
        hook(blockEnd);
    if (closeQuestion && closeQuestion(closeContext)) {
        cancel();
        return false;
    }
    uint64_t rest = size - blockEnd;
    DWORD wanted = rest < kBlockSize ? DWORD(rest) : kBlockSize;
    DWORD got = 0;
    BOOL ok = ReadFile(file, buffer.data(), wanted, &got, nullptr);
    if (!ok || got < wanted) {
        // The file shrank since it was taken, or cannot be read: what is
        // left of it is no longer the world that was asked for.
        readError = true;
        QvReportReadError(this, ok ? "File was cut short while it was read" : "File could not be read");
        return false;
    }
    blockEnd += got;
    // A new block is read only by a get, which takes its first character:
    // a put back then steps back within the block, never into the one
    // before.
    window.begin = window.next = buffer.data();
    filled = got;
    return true;
}

bool VmMappedFileSource::get(char& c)
{
    Pending pending = takePending(c);
    if (pending != Pending::Input)
        return pending == Pending::Char;
    if (isCancelled() || (window.next >= heldEnd() && !nextBlock()))
        return endOfInput(c);
    lastGetEnded = false;
    c = *window.next++;
    // Reading from the block, the lexer may go on reading it directly.
    window.end = heldEnd();
    return true;
}

bool VmMappedFileSource::eof()
{
    if (isCancelled())
        return true;
    if (hasPushedText())
        return false;
    return window.next >= heldEnd() && (blockEnd >= size || readError);
}

void VmMappedFileSource::putBack(char c)
{
    (void)c;
    if (ungetPending())
        return;
    if (window.next > window.begin)
        --window.next;
}
