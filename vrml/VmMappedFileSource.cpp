#include "vrml/VmMappedFileSource.h"

#include "windows.h"

VmMappedFileSource::VmMappedFileSource() = default;

VmMappedFileSource::~VmMappedFileSource()
{
    if (view)
        UnmapViewOfFile(view);
    if (mapping)
        CloseHandle(mapping);
}

bool VmMappedFileSource::Map(HANDLE file)
{
    // The size is the low 32 bits of the file's size.
    size = GetFileSize(file, nullptr);
    if (size == INVALID_FILE_SIZE)
        size = 0;
    position = 0;
    if (size == 0)
        return true;
    // Read-only and committed (committed is what a file mapping always is).
    mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping)
        view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    if (!view) {
        // Without a view there is nothing to read: the header check fails
        // and the read reports it.
        size = 0;
        return false;
    }
    return true;
}

bool VmMappedFileSource::get(char& c)
{
    Pending pending = takePending(c);
    if (pending != Pending::Input)
        return pending == Pending::Char;
    if (isCancelled() || position >= size)
        return endOfInput(c);
    lastGetEnded = false;
    c = view[position++];
    return true;
}

bool VmMappedFileSource::eof()
{
    if (isCancelled())
        return true;
    if (hasPushedText())
        return false;
    return position >= size;
}

void VmMappedFileSource::putBack(char c)
{
    (void)c;
    if (ungetPending())
        return;
    if (position > 0)
        --position;
}
