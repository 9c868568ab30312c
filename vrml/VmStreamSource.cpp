/*
 * Serves pending characters first, then reads the stream's buffer directly, so the stream's own
 * state flags stay untouched.
 */
#include "vrml/VmStreamSource.h"

// The stream must not be null, but a null buffer counts as end of input.
VmStreamSource::VmStreamSource(std::istream* stream) : buffer(stream->rdbuf()) {}

bool VmStreamSource::get(char& c)
{
    Pending pending = takePending(c);
    if (pending != Pending::Input)
        return pending == Pending::Char;
    int ch = buffer ? buffer->sbumpc() : std::char_traits<char>::eof();
    if (ch == std::char_traits<char>::eof())
        return endOfInput(c);
    lastGetEnded = false;
    c = std::char_traits<char>::to_char_type(ch);
    return true;
}

bool VmStreamSource::eof()
{
    if (hasPushedText())
        return false;
    // sgetc peeks without consuming, leaving the character for get.
    return !buffer || buffer->sgetc() == std::char_traits<char>::eof();
}

void VmStreamSource::putBack(char c)
{
    if (ungetPending())
        return;
    if (buffer)
        buffer->sputbackc(c);
}
