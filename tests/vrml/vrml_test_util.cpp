#include "vrml_test_util.h"

#include <cstdio>

// Until the platform's message-box log is in place the tests read this one.
extern std::vector<std::string> gTempBoxes;

namespace vrmltest {

std::vector<std::string> takeReports()
{
    std::vector<std::string> out;
    out.swap(gTempBoxes);
    return out;
}

std::string report(const std::string& message, int line)
{
    char location[64];
    std::snprintf(location, sizeof location, "\tOccurred at line %3d", line);
    return "VRML read error: " + message + "\n" + location + "\n";
}

ReadResult readText(const std::string& text)
{
    takeReports();
    QvNode::initNameDictionary();
    std::istringstream in(text);
    VmStreamSource source(&in);
    ReadResult r;
    r.ok = QvReadScene(&source, r.root);
    r.reports = takeReports();
    return r;
}

std::string written(QvNode* node)
{
    std::ostringstream out;
    node->write(out);
    return out.str();
}

}  // namespace vrmltest
