// The mapped-file source: the same tree as a stream over the same text,
// empty files, cancellation.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "vrml_test_util.h"
#include "windows.h"

using namespace vrmltest;

namespace {

std::string dataPath(const std::string& name)
{
    const char* env = std::getenv("PALIX_TEST_DATA");
    return std::string(env ? env : PALIX_TEST_DATA) + "/" + name;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct OpenFile {
    explicit OpenFile(const std::string& path)
        : handle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~OpenFile()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    HANDLE handle;
};

TEST(MappedSource, SameTreeAsTheStreamSource)
{
    for (const char* name : {"vrml/world.wrl", "vrml/crlf.wrl"}) {
        std::string path = dataPath(name);
        OpenFile file(path);
        ASSERT_NE(file.handle, INVALID_HANDLE_VALUE) << path;
        takeReports();
        QvNode::initNameDictionary();
        std::string mappedText;
        int mappedLine;
        {
            VmMappedFileSource source;
            ASSERT_TRUE(source.Map(file.handle));
            QvNode* root = nullptr;
            ASSERT_TRUE(QvReadScene(&source, root)) << name;
            ASSERT_NE(root, nullptr);
            mappedText = written(root);
            mappedLine = source.getLine();
            QvReleaseTree(root);
        }
        EXPECT_TRUE(takeReports().empty());

        std::istringstream in(fileText(path));
        VmStreamSource stream(&in);
        QvNode* root = nullptr;
        ASSERT_TRUE(QvReadScene(&stream, root));
        EXPECT_EQ(written(root), mappedText) << name;
        EXPECT_EQ(stream.getLine(), mappedLine) << name;
        EXPECT_GT(mappedText.size(), 500u);
        QvReleaseTree(root);
    }
}

TEST(MappedSource, EmptyFileHasNoValidHeader)
{
    std::string path = ::testing::TempDir() + "vrml-empty.wrl";
    std::ofstream(path).close();
    OpenFile file(path);
    ASSERT_NE(file.handle, INVALID_HANDLE_VALUE);
    takeReports();
    VmMappedFileSource source;
    EXPECT_TRUE(source.Map(file.handle));
    QvNode* root = nullptr;
    EXPECT_FALSE(QvReadScene(&source, root));
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(takeReports(), std::vector<std::string>{report("File does not have a valid header string", 1)});
    std::remove(path.c_str());
}

TEST(MappedSource, CancelEndsTheInput)
{
    OpenFile file(dataPath("vrml/world.wrl"));
    ASSERT_NE(file.handle, INVALID_HANDLE_VALUE);
    takeReports();
    QvNode::initNameDictionary();
    VmMappedFileSource source;
    ASSERT_TRUE(source.Map(file.handle));
    QvNameRef word;
    ASSERT_TRUE(source.readName(word, true));
    EXPECT_STREQ(word.getString(), "Separator");
    EXPECT_FALSE(source.eof());
    source.cancel();
    EXPECT_TRUE(source.eof());
    char c;
    EXPECT_FALSE(source.get(c));
    // The parse ends as at the end of the input, and reports nothing: the
    // world is not at fault.
    QvNode* node = nullptr;
    EXPECT_FALSE(QvNode::readOneNode(&source, word, node));
    EXPECT_EQ(takeReports(), std::vector<std::string>{});
    QvReleaseTree(node);
}

}  // namespace
