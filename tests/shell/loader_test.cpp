// The browser loader: requests, stream matching by URL (the scheme and host
// in any case, the path as spelled), entries of unrequested streams, and what happens to requests whose
// files never come.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/VmUrlRequest.h"
#include "shell/VmBrowserLoader.h"
#include "shell/VmCommands.h"
#include "shell/VmPlugIn.h"

NP_EXPORT(NPError) NP_Initialize(NPNetscapeFuncs* pFuncs);
NP_EXPORT(NPError) NP_Shutdown(void);

namespace {

std::vector<std::string> g_calls;
int g_deleted = 0;

NPError RecordGetURL(NPP, const char* url, const char* target) {
  g_calls.push_back(std::string(url) + " " + (target ? target : "(null)"));
  return NPERR_NO_ERROR;
}

class CountedRequest : public VmUrlRequest {
 public:
  CountedRequest(int kind, const char* url) : VmUrlRequest(nullptr, kind, url) {}
  ~CountedRequest() override { ++g_deleted; }
};

class LoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    g_deleted = 0;
    m_browser.size = (uint16)NP_NETSCAPEFUNCS_SIZE;
    m_browser.geturl = RecordGetURL;
    ASSERT_EQ(NP_Initialize(&m_browser), NPERR_NO_ERROR);
  }
  void TearDown() override { NP_Shutdown(); }
  NPNetscapeFuncs m_browser{};
};

TEST_F(LoaderTest, RequestsGoToTheBrowserByKind) {
  VmBrowserLoader loader;
  struct Row {
    int kind;  // 0 for no requester
    const char* url;
    const char* base;
    const char* call;  // NULL: not requested
  } rows[] = {
      {kVmKindTexture, "t.gif", "http://h/d/w.wrl", "http://h/d/t.gif (null)"},
      {kVmKindInline, "in.wrl", "file:///w/a.wrl", "file:///w/in.wrl (null)"},
      {0, "next.wrl", "http://h/d/w.wrl", "http://h/d/next.wrl _current"},
      {kVmKindWorld, "x.wrl", "http://h/", "http://h/x.wrl _current"},
      {kVmKindTexture, "ftp://f/t.gif", nullptr, "ftp://f/t.gif (null)"},
      {kVmKindTexture, "gopher://g/t", nullptr, "gopher://g/t (null)"},
      // A world cannot make the browser open mail, news or telnet handlers.
      {kVmKindTexture, "mailto:someone@h", nullptr, nullptr},
      {kVmKindInline, "telnet://h/", nullptr, nullptr},
      {kVmKindInline, "news://h/group", "http://h/", nullptr},
      {kVmKindTexture, "t.gif", nullptr, nullptr},
      // An anchor may lead anywhere: the user clicked it.
      {0, "mailto:someone@h", nullptr, "mailto:someone@h _current"},
  };
  int requested = 0;
  for (const Row& r : rows) {
    g_calls.clear();
    g_deleted = 0;
    VmUrlRequest* request = r.kind ? new CountedRequest(r.kind, r.url) : nullptr;
    EXPECT_EQ(loader.RequestURL(r.url, request, r.base, 4), 1);
    if (r.call) {
      ASSERT_EQ(g_calls.size(), 1u) << r.url;
      EXPECT_EQ(g_calls[0], r.call);
      ++requested;
    } else {
      EXPECT_TRUE(g_calls.empty()) << r.url;
      EXPECT_EQ(g_deleted, request ? 1 : 0) << "an unrequested request is deleted: " << r.url;
    }
  }
  EXPECT_EQ(loader.GetEntryCount(), requested);
}

TEST_F(LoaderTest, StreamsMatchTheirEntriesWithTheSchemeAndHostInAnyCase) {
  VmBrowserLoader loader;
  auto* first = new CountedRequest(kVmKindTexture, "A.GIF");
  auto* second = new CountedRequest(kVmKindTexture, "A.GIF");
  auto* lower = new CountedRequest(kVmKindTexture, "a.gif");
  loader.RequestURL("HTTP://H/A.GIF", first, nullptr, 4);
  loader.RequestURL("HTTP://H/A.GIF", second, nullptr, 4);
  loader.RequestURL("http://h/a.gif", lower, nullptr, 4);
  EXPECT_EQ(loader.GetEntryCount(), 3);

  // The path tells the files apart: a.gif is not A.GIF.
  loader.SetStreamMimeType("http://h/a.gif", "image/jpeg");
  CString type;
  VmUrlRequest* taken = nullptr;
  ASSERT_TRUE(loader.TakeStreamRequest("http://h/a.gif", type, taken));
  EXPECT_EQ(taken, lower);
  EXPECT_STREQ((LPCSTR)type, "image/jpeg");
  delete taken;
  EXPECT_TRUE(loader.RemoveURL("http://h/a.gif"));

  loader.SetStreamMimeType("http://h/A.GIF", "image/gif");
  ASSERT_TRUE(loader.TakeStreamRequest("http://H/A.GIF", type, taken));
  EXPECT_EQ(taken, first);
  EXPECT_STREQ((LPCSTR)type, "image/gif");
  EXPECT_TRUE(loader.RemoveURL("Http://h/A.GIF")) << "the delivered entry goes first";
  delete taken;

  loader.SetStreamMimeType("http://h/A.GIF", "image/gif");
  ASSERT_TRUE(loader.TakeStreamRequest("http://h/A.GIF", type, taken));
  EXPECT_EQ(taken, second);
  delete taken;
  EXPECT_TRUE(loader.RemoveURL("http://h/A.GIF"));
  EXPECT_EQ(loader.GetEntryCount(), 0);
  EXPECT_FALSE(loader.TakeStreamRequest("http://h/A.GIF", type, taken));
  EXPECT_EQ(taken, nullptr);
  EXPECT_TRUE(type.IsEmpty());
}

TEST_F(LoaderTest, AnUnrequestedStreamGetsAnEntryWithoutRequester) {
  VmBrowserLoader loader;
  loader.SetStreamMimeType("file:///w/world.wrl", "x-world/x-vrml");
  EXPECT_EQ(loader.GetEntryCount(), 1);
  CString type;
  VmUrlRequest* taken = reinterpret_cast<VmUrlRequest*>(1);
  EXPECT_TRUE(loader.TakeStreamRequest("file:///w/world.wrl", type, taken));
  EXPECT_EQ(taken, nullptr);
  EXPECT_STREQ((LPCSTR)type, "x-world/x-vrml");
  EXPECT_TRUE(loader.RemoveURL("file:///w/world.wrl"));
  // A stream that ends without its file: the entry goes, undelivered.
  loader.SetStreamMimeType("file:///w/missing.wrl", "x-world/x-vrml");
  EXPECT_FALSE(loader.RemoveURL("file:///w/missing.wrl"));
  EXPECT_FALSE(loader.RemoveURL("file:///w/missing.wrl"));
  EXPECT_EQ(loader.GetEntryCount(), 0);
}

TEST_F(LoaderTest, RequestsOfAGoneWindowAreDroppedAndTheirFilesIgnored) {
  VmBrowserLoader loader;
  loader.RequestURL("t.gif", new CountedRequest(kVmKindTexture, "t.gif"), "http://h/w.wrl", 4);
  loader.RequestURL("i.wrl", new CountedRequest(kVmKindInline, "i.wrl"), "http://h/w.wrl", 4);
  loader.DropRequests();
  EXPECT_EQ(g_deleted, 2);
  CString type;
  VmUrlRequest* taken = nullptr;
  BOOL dropped = FALSE;
  loader.SetStreamMimeType("http://h/i.wrl", "x-world/x-vrml");
  ASSERT_TRUE(loader.TakeStreamRequest("http://h/i.wrl", type, taken, &dropped));
  EXPECT_EQ(taken, nullptr);
  EXPECT_TRUE(dropped) << "the late inline must not be taken for a world";
}

TEST_F(LoaderTest, RequestsWhoseFilesNeverComeAreFreed) {
  {
    VmBrowserLoader loader;
    loader.RequestURL("t.gif", new CountedRequest(kVmKindTexture, "t.gif"), "http://h/w.wrl", 4);
    // Ended in error: removed without delivery.
    loader.SetStreamMimeType("http://h/t.gif", "image/gif");
    EXPECT_FALSE(loader.RemoveURL("http://h/t.gif"));
    EXPECT_EQ(g_deleted, 1);
    loader.RequestURL("u.gif", new CountedRequest(kVmKindTexture, "u.gif"), "http://h/w.wrl", 4);
  }
  EXPECT_EQ(g_deleted, 2) << "the loader's destructor frees requests still waiting";
}

// A world of thousands of textures: each of many URLs asked for once, and
// one URL asked for as many times. Streams come in the order asked, each
// over before the next, in the browser's spelling (the scheme and host in
// another case): each one is matched to its own entry, oldest first, and
// the list empties.
TEST_F(LoaderTest, ThousandsOfEntriesAreEachMatchedToTheirOwnStream) {
  VmBrowserLoader loader;
  constexpr int kEach = 2000;
  std::vector<VmUrlRequest*> asked;
  for (int i = 0; i < kEach; ++i) {
    std::string distinct = "tex" + std::to_string(i) + ".GIF";
    asked.push_back(new CountedRequest(kVmKindTexture, distinct.c_str()));
    loader.RequestURL(distinct.c_str(), asked.back(), "http://h/w.wrl", 4);
    asked.push_back(new CountedRequest(kVmKindTexture, "same.gif"));
    loader.RequestURL("Same.gif", asked.back(), "http://h/w.wrl", 4);
  }
  EXPECT_EQ(loader.GetEntryCount(), 2 * kEach);
  for (int i = 0; i < kEach; ++i) {
    const std::string urls[2] = {"http://h/tex" + std::to_string(i) + ".GIF", "HTTP://H/Same.gif"};
    for (int k = 0; k < 2; ++k) {
      loader.SetStreamMimeType(urls[k].c_str(), "image/gif");
      CString type;
      VmUrlRequest* taken = nullptr;
      ASSERT_TRUE(loader.TakeStreamRequest(urls[k].c_str(), type, taken)) << urls[k];
      ASSERT_EQ(taken, asked[size_t(2 * i + k)]) << urls[k] << " takes the oldest of its entries";
      delete taken;
      ASSERT_TRUE(loader.RemoveURL(urls[k].c_str())) << urls[k];
    }
  }
  EXPECT_EQ(loader.GetEntryCount(), 0);
  EXPECT_EQ(g_deleted, 2 * kEach);
}

}  // namespace
