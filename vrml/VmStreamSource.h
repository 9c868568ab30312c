// VmStreamSource: a source over an input stream holding VRML text that the
// program has in memory. The owner creates and destroys the stream and puts
// the header line in front of the text.
#pragma once

#include <istream>

#include "vrml/QvSource.h"

class VmStreamSource : public QvSource {
public:
    explicit VmStreamSource(std::istream* stream);
    ~VmStreamSource() = default;

    bool get(char& c) override;
    bool eof() override;
    void putBack(char c) override;

private:
    std::streambuf* buffer;
};
