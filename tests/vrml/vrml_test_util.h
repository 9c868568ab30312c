// Helpers of the reader's tests: reading a text, collecting the read errors
// that the platform records as message boxes, releasing trees.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "vrml/QvSource.h"
#include "vrml/Vrml.h"

namespace vrmltest {

constexpr const char* kHeader = "#VRML V1.0 ascii\n";

// The read errors shown since the last call, oldest first.
std::vector<std::string> takeReports();

// A read error as the user sees it.
std::string report(const std::string& message, int line);

struct ReadResult {
    bool ok = false;
    QvNode* root = nullptr;
    std::vector<std::string> reports;
    int64_t valueBytes = 0;  // what the source counted for the values read
    bool valueBoundReached = false;
    ReadResult() = default;
    ReadResult(ReadResult&& other) noexcept
        : ok(other.ok), root(other.root), reports(std::move(other.reports)), valueBytes(other.valueBytes),
          valueBoundReached(other.valueBoundReached)
    {
        other.root = nullptr;
    }
    ~ReadResult() { QvReleaseTree(root); }
};

// A source over a text as the reader meets one: a stream over it in memory,
// or the file source over the text written to a scratch file (the source of
// worlds, whose lexer reads the characters of its blocks directly).
class TextSource {
public:
    enum Kind { kStream, kFile };
    TextSource(const std::string& text, Kind kind);
    ~TextSource();
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;
    QvSource& source() { return *reader; }

private:
    std::istringstream in;
    std::unique_ptr<VmStreamSource> stream;
    std::unique_ptr<VmMappedFileSource> mapped;
    QvSource* reader = nullptr;
    std::string path;
    void* file = nullptr;
};

// Reads text through a stream source, and checks that the file source reads
// it alike: the same success, reports, tree and values counted.
ReadResult readText(const std::string& text, int64_t valueLimit = QvSource::kMaxValueBytes);
// Reads kHeader + body.
inline ReadResult readBody(const std::string& body, int64_t valueLimit = QvSource::kMaxValueBytes)
{
    return readText(std::string(kHeader) + body, valueLimit);
}

// The writer's text of a node.
std::string written(QvNode* node);

}  // namespace vrmltest
