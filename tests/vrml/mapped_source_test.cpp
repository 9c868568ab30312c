// The mapped-file source: the same tree as a stream over the same text,
// empty files, cancellation, a file that shrinks while it is read, and files
// beyond 4 GiB.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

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

// A cancel is seen before the next token, however much of the block the
// lexer could still read straight from memory.
TEST(MappedSource, CancelEndsTheInputBeforeTheNextToken)
{
    OpenFile file(dataPath("vrml/world.wrl"));
    ASSERT_NE(file.handle, INVALID_HANDLE_VALUE);
    takeReports();
    VmMappedFileSource source;
    ASSERT_TRUE(source.Map(file.handle));
    QvNameRef word;
    ASSERT_TRUE(source.readName(word, true));
    EXPECT_STREQ(word.getString(), "Separator");
    source.cancel();
    char c;
    EXPECT_FALSE(source.readChar(c));
    float f;
    EXPECT_FALSE(source.readFloat(f));
    int32_t i;
    EXPECT_FALSE(source.readInt(i));
    ASSERT_TRUE(source.readName(word, true));
    EXPECT_TRUE(word.isEmpty());
    EXPECT_TRUE(source.eof());
    EXPECT_EQ(takeReports(), std::vector<std::string>{});
}

// A world of many small Separators, larger than a few of the source's blocks.
std::string manySeparators(size_t bytes)
{
    std::string text = kHeader;
    text += "Group {\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += "  Separator { Translation { translation " + std::to_string(i) + " 0 0 } Cube { } }\n";
    return text + "}\n";
}

std::string gCutPath;
uint64_t gCutAt = 0;
off_t gCutTo = 0;
int gBlocks = 0;

// The block hook: shrinks the file once, before the block at gCutAt is read,
// as another program truncating the file would.
void cutBeforeBlock(uint64_t offset)
{
    ++gBlocks;
    if (offset == gCutAt) {
        ASSERT_EQ(truncate(gCutPath.c_str(), gCutTo), 0);
    }
}

// The file shrinks while the reader is in its middle: the part still to be
// read is gone. The read ends there with a read error (no crash, no reading
// beyond what is left), and the parse is no reading of the world.
TEST(MappedSource, AFileCutShortWhileReadEndsWithAReadError)
{
    const uint32_t block = VmMappedFileSource::kBlockSize;
    struct Row {
        const char* what;
        uint64_t cutAt;  // the offset of the block before which the file shrinks
        off_t cutTo;     // its new length
    } rows[] = {
        {"cut inside the next block", 2 * block, off_t(2 * block + 100)},
        {"cut at the block's start", 2 * block, off_t(2 * block)},
        {"cut back to inside the block already read", 3 * block, off_t(block)},
        {"emptied", block, 0},
    };
    const std::string text = manySeparators(5 * block);
    for (const Row& row : rows) {
        gCutPath = ::testing::TempDir() + "vrml-shrinks.wrl";
        std::ofstream(gCutPath, std::ios::binary) << text;
        gCutAt = row.cutAt;
        gCutTo = row.cutTo;
        gBlocks = 0;
        OpenFile file(gCutPath);
        ASSERT_NE(file.handle, INVALID_HANDLE_VALUE);
        takeReports();
        QvNode::initNameDictionary();
        VmMappedFileSource::setBlockHook(cutBeforeBlock);
        VmMappedFileSource source;
        ASSERT_TRUE(source.Map(file.handle));
        EXPECT_EQ(source.getSize(), text.size());
        QvNode* root = nullptr;
        QvReadScene(&source, root);
        VmMappedFileSource::setBlockHook(nullptr);
        EXPECT_TRUE(source.hasReadError()) << row.what;
        EXPECT_TRUE(source.eof()) << row.what;
        EXPECT_EQ(uint64_t(gBlocks), row.cutAt / block + 1) << row.what << ": no block read after the short one";
        std::vector<std::string> reports = takeReports();
        ASSERT_FALSE(reports.empty()) << row.what;
        EXPECT_NE(reports[0].find("VRML read error: File was cut short while it was read"), std::string::npos)
            << row.what << ": " << reports[0];
        QvReleaseTree(root);
        std::remove(gCutPath.c_str());
    }
}

// A file that stays as it was reads whole, block after block, with the
// characters put back across the blocks' boundaries where the lexer needs it.
TEST(MappedSource, ReadsAcrossBlocksAsTheStreamSourceDoes)
{
    const std::string text = manySeparators(3 * VmMappedFileSource::kBlockSize + 1234);
    std::string path = ::testing::TempDir() + "vrml-blocks.wrl";
    std::ofstream(path, std::ios::binary) << text;
    OpenFile file(path);
    ASSERT_NE(file.handle, INVALID_HANDLE_VALUE);
    takeReports();
    QvNode::initNameDictionary();
    std::string mappedText;
    {
        VmMappedFileSource source;
        ASSERT_TRUE(source.Map(file.handle));
        QvNode* root = nullptr;
        ASSERT_TRUE(QvReadScene(&source, root));
        EXPECT_FALSE(source.hasReadError());
        mappedText = written(root);
        QvReleaseTree(root);
    }
    EXPECT_TRUE(takeReports().empty());
    std::istringstream in(text);
    VmStreamSource stream(&in);
    QvNode* root = nullptr;
    ASSERT_TRUE(QvReadScene(&stream, root));
    EXPECT_EQ(written(root), mappedText);
    QvReleaseTree(root);

    // Every character through get, each put back and read again: across
    // every boundary the same characters come.
    VmMappedFileSource source;
    ASSERT_TRUE(source.Map(file.handle));
    std::string again;
    char c;
    while (source.get(c)) {
        source.putBack(c);
        char d = 0;
        ASSERT_TRUE(source.get(d));
        ASSERT_EQ(c, d) << "at " << again.size();
        again += d;
    }
    // The header line went to the header check.
    EXPECT_EQ(again, text.substr(std::string(kHeader).size()));
    std::remove(path.c_str());
}

// A file of 4 GiB and one byte (sparse, so it takes no room): its size is
// taken whole, not cut to the low 32 bits (which would make it one byte
// long). Its zeros are no header, and only the first block is read.
TEST(MappedSource, AFileBeyond4GiBKeepsItsWholeSize)
{
    std::string path = ::testing::TempDir() + "vrml-sparse.wrl";
    const uint64_t size = (uint64_t(1) << 32) + 1;
    int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t(size)), 0);
    close(fd);
    OpenFile file(path);
    ASSERT_NE(file.handle, INVALID_HANDLE_VALUE);
    takeReports();
    gBlocks = 0;
    gCutAt = ~uint64_t(0);
    VmMappedFileSource::setBlockHook(cutBeforeBlock);
    VmMappedFileSource source;
    ASSERT_TRUE(source.Map(file.handle));
    EXPECT_EQ(source.getSize(), size);
    QvNode* root = nullptr;
    EXPECT_FALSE(QvReadScene(&source, root));
    VmMappedFileSource::setBlockHook(nullptr);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(gBlocks, 1);
    EXPECT_FALSE(source.hasReadError());
    EXPECT_EQ(takeReports(), std::vector<std::string>{report("File does not have a valid header string", 1)});
    std::remove(path.c_str());
}

}  // namespace
