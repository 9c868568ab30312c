// Helpers of the reader's tests: reading a text, collecting the read errors
// that the platform records as message boxes, releasing trees.
#pragma once

#include <sstream>
#include <string>
#include <vector>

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
    ReadResult() = default;
    ReadResult(ReadResult&& other) noexcept : ok(other.ok), root(other.root), reports(std::move(other.reports))
    {
        other.root = nullptr;
    }
    ~ReadResult() { QvReleaseTree(root); }
};

// Reads text (the header line is not added) through a stream source.
ReadResult readText(const std::string& text);
// Reads kHeader + body.
inline ReadResult readBody(const std::string& body) { return readText(std::string(kHeader) + body); }

// The writer's text of a node.
std::string written(QvNode* node);

}  // namespace vrmltest
