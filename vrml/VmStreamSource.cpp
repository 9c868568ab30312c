#include "vrml/VmStreamSource.h"

VmStreamSource::VmStreamSource(std::istream* stream) : buffer(stream->rdbuf()) {}

bool VmStreamSource::get(char& c)
{
    if (getPushed(c))
        return true;
    if (!headerRead && !checkHeader()) {
        lastGetEnded = true;
        c = kEndChar;
        return false;
    }
    int ch = buffer ? buffer->sbumpc() : std::char_traits<char>::eof();
    if (ch == std::char_traits<char>::eof()) {
        lastGetEnded = true;
        c = kEndChar;
        return false;
    }
    lastGetEnded = false;
    c = std::char_traits<char>::to_char_type(ch);
    return true;
}

bool VmStreamSource::eof()
{
    if (pushedPos >= 0 && pushedText.getString()[pushedPos] != '\0')
        return false;
    return !buffer || buffer->sgetc() == std::char_traits<char>::eof();
}

void VmStreamSource::putBack(char c)
{
    if (lastGetEnded)
        return;
    if (ungetPushed())
        return;
    if (buffer)
        buffer->sputbackc(c);
}
