// Fuzz target of the VRML reader: any text is read into a tree, the tree is
// written back, and released. Reports go to the platform's message boxes.
// Each text is read twice, from memory through the stream source and from a
// file through the file source, as the viewer reads worlds; the two must give
// the same tree and the same line count. Both read under a small bound on
// the memory of their values, which must refuse the same texts.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unordered_map>

#include "vrml/Vrml.h"
#include "windows.h"

namespace {

struct Read {
    std::string text;  // the tree written back
    int32_t line = 0;
    bool ok = false;
};

// The writer writes a node once for every use, so a few lines of doubling
// USEs stand for more nodes than any text could hold. Counts the nodes the
// writer would write, each shared node counted once a use; stops at `cap`.
size_t writtenNodes(QvNode* node, size_t cap, std::unordered_map<QvNode*, size_t>& counted)
{
    auto found = counted.find(node);
    if (found != counted.end())
        return found->second;
    size_t count = 1;
    if (QvGroup* group = dynamic_cast<QvGroup*>(node))
        for (int i = 0; i < group->childCount() && count < cap; ++i)
            count += writtenNodes(group->childAt(i), cap, counted);
    count = count < cap ? count : cap;
    counted[node] = count;
    return count;
}

bool writable(QvNode* root)
{
    const size_t cap = 200000;
    std::unordered_map<QvNode*, size_t> counted;
    return writtenNodes(root, cap, counted) < cap;
}

Read readFrom(QvSource& source)
{
    Read r;
    QvNode* root = nullptr;
    r.ok = QvReadScene(&source, root);
    if (root && writable(root)) {
        std::ostringstream out;
        root->write(out);
        r.text = out.str();
    }
    QvReleaseTree(root);
    r.line = source.getLine();
    return r;
}

// One file for every run, rewritten each time.
const std::string& scratchPath()
{
    static const std::string path = "/tmp/palix_fuzz_vrml_" + std::to_string(getpid()) + ".wrl";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QvNode::initNameDictionary();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    VmStreamSource stream(&in);
    // A bound on the values that small texts reach, so that the refusal of
    // a text past it is taken as often as the reading of one within it.
    constexpr int64_t kValueLimit = 64 * 1024;
    stream.valueLimit = kValueLimit;
    Read fromStream = readFrom(stream);

    const std::string& path = scratchPath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        bool written = std::fwrite(data, 1, size, f) == size;
        written = std::fclose(f) == 0 && written;
        HANDLE file = written ? CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr)
                              : INVALID_HANDLE_VALUE;
        if (file != INVALID_HANDLE_VALUE) {
            Read fromFile;
            {
                VmMappedFileSource source;
                source.valueLimit = kValueLimit;
                source.Map(file);
                fromFile = readFrom(source);
            }
            CloseHandle(file);
            if (fromFile.ok != fromStream.ok || fromFile.text != fromStream.text || fromFile.line != fromStream.line) {
                std::fprintf(stderr, "the file source read %s (line %d), the stream source %s (line %d)\n",
                             fromFile.ok ? "well" : "badly", fromFile.line, fromStream.ok ? "well" : "badly",
                             fromStream.line);
                std::abort();
            }
        }
    }
    // Read errors are message boxes, which the platform logs; keep the log
    // from growing over millions of runs.
    PalixClearMessageLog();
    return 0;
}
