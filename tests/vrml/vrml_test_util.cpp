#include "vrml_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>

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

ReadResult readText(const std::string& text, int64_t valueLimit)
{
    takeReports();
    QvNode::initNameDictionary();
    std::istringstream in(text);
    VmStreamSource source(&in);
    source.valueLimit = valueLimit;
    ReadResult r;
    r.ok = QvReadScene(&source, r.root);
    r.reports = takeReports();
    r.valueBytes = source.valueBytes;
    r.valueBoundReached = source.valueBoundReached;
    return r;
}

std::string written(QvNode* node)
{
    std::ostringstream out;
    node->write(out);
    return out.str();
}

}  // namespace vrmltest
