/*
 * Gives the reader's tests one way to read a text and compare what came out of it. readText reads
 * each text twice, through a file source and then a stream source, and expects the same result
 * from both; readTextThrough does a single read over a TextSource, which owns whatever the source
 * stands on. Read errors arrive through the platform's one message log, so takeReports has to
 * empty it before a read as well as after.
 */
#include "vrml_test_util.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>

#include "windows.h"

namespace vrmltest {

std::vector<std::string> takeReports()
{
    std::vector<std::string> out;
    for (const PalixMessageRecord& r : PalixGetMessageLog()) {
        if (r.kind != PalixMessageRecord::kMessageBox)
            continue;
        // Read errors are boxes without owner, with the system's caption and
        // the exclamation icon.
        EXPECT_EQ(r.owner, nullptr) << r.text;
        EXPECT_EQ(r.caption, PALIX_DEFAULT_CAPTION) << r.text;
        EXPECT_EQ(r.flags, UINT(MB_ICONEXCLAMATION)) << r.text;
        out.push_back(r.text);
    }
    PalixClearMessageLog();
    return out;
}

std::string report(const std::string& message, int line)
{
    char location[64];
    std::snprintf(location, sizeof location, "\tOccurred at line %3d", line);
    return "VRML read error: " + message + "\n" + location + "\n";
}

TextSource::TextSource(const std::string& text, Kind kind) : in(kind == kStream ? text : std::string())
{
    if (kind == kStream) {
        stream = std::make_unique<VmStreamSource>(&in);
        reader = stream.get();
        return;
    }
    static std::atomic<int> count{0};
    // The process id keeps the names of test processes running side by side apart, the counter
    // those of several sources in one process.
    path = ::testing::TempDir() + "vrml-text-" + std::to_string(getpid()) + "-" + std::to_string(count++) + ".wrl";
    // The unnamed stream is closed at the end of this statement, so the whole text is in the file
    // before it is opened below.
    std::ofstream(path, std::ios::binary) << text;
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << path;
    mapped = std::make_unique<VmMappedFileSource>();
    if (handle != INVALID_HANDLE_VALUE) {
        file = handle;
        EXPECT_TRUE(mapped->Map(handle)) << path;
    }
    reader = mapped.get();
}

TextSource::~TextSource()
{
    // The mapping goes before the handle it was made from, and the file is removed only once both
    // are gone.
    mapped.reset();
    if (file)
        CloseHandle(static_cast<HANDLE>(file));
    if (!path.empty())
        std::remove(path.c_str());
}

namespace {

// Reads text (the header line is not added) through a source of the kind,
// its values bounded by valueLimit bytes.
ReadResult readTextThrough(const std::string& text, TextSource::Kind kind, int64_t valueLimit)
{
    // Drops reports left by earlier work, so that those taken below belong to this read alone.
    takeReports();
    QvNode::initNameDictionary();
    TextSource over(text, kind);
    QvSource& source = over.source();
    source.valueLimit = valueLimit;
    ReadResult r;
    r.ok = QvReadScene(&source, r.root);
    r.reports = takeReports();
    r.valueBytes = source.valueBytes;
    r.valueBoundReached = source.valueBoundReached;
    return r;
}

}  // namespace

ReadResult readText(const std::string& text, int64_t valueLimit)
{
    // The file first: the stream's read is the one the caller sees, with the
    // dictionaries as it leaves them.
    bool fileOk;
    std::vector<std::string> fileReports;
    std::string fileTree;
    int64_t fileValueBytes;
    bool fileBoundReached;
    {
        // This tree is released at the end of the block, before the stream is read, so the tree is
        // kept as its written text for the comparison.
        ReadResult f = readTextThrough(text, TextSource::kFile, valueLimit);
        fileOk = f.ok;
        fileReports = f.reports;
        fileTree = f.root ? written(f.root) : std::string();
        fileValueBytes = f.valueBytes;
        fileBoundReached = f.valueBoundReached;
    }
    ReadResult r = readTextThrough(text, TextSource::kStream, valueLimit);
    const std::string what = "the file source reads as the stream source: " + text.substr(0, 200);
    EXPECT_EQ(fileOk, r.ok) << what;
    EXPECT_EQ(fileReports, r.reports) << what;
    EXPECT_EQ(fileTree, r.root ? written(r.root) : std::string()) << what;
    EXPECT_EQ(fileValueBytes, r.valueBytes) << what;
    EXPECT_EQ(fileBoundReached, r.valueBoundReached) << what;
    return r;
}

std::string written(QvNode* node)
{
    std::ostringstream out;
    node->write(out);
    return out.str();
}

}  // namespace vrmltest
