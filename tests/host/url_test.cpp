#include "PalixUrl.h"

#include <gtest/gtest.h>

namespace {

TEST(PalixUrlTest, MimeTypeFollowsTheExtension) {
  const struct {
    const char* path;
    const char* type;
  } rows[] = {
      {"/w/world.wrl", "x-world/x-vrml"}, {"/w/WORLD.WRL", "x-world/x-vrml"}, {"a.wrl.gz", "x-world/x-vrml"},
      {"t.gif", "image/gif"},             {"t.JPG", "image/jpeg"},            {"t.jpeg", "image/jpeg"},
      {"t.bmp", "image/x-bmp"},           {"s.wav", "audio/x-wav"},           {"noext", "application/octet-stream"},
      {"dir.d/file", "application/octet-stream"},
  };
  for (const auto& r : rows) EXPECT_EQ(MimeTypeForPath(r.path), r.type) << r.path;
}

TEST(PalixUrlTest, MapsFileUrlsAndPathsToLocalFiles) {
  const struct {
    const char* url;
    bool ok;
    const char* path;
  } rows[] = {
      {"file:///srv/w/tex.gif", true, "/srv/w/tex.gif"},
      {"FILE://localhost/srv/a.wrl", true, "/srv/a.wrl"},
      {"file:/srv/a.wrl", true, "/srv/a.wrl"},
      {"file:///srv/a%20b.gif#frag", true, "/srv/a b.gif"},
      {"file:///srv/a.wrl?1.00,2.00,3.00", true, "/srv/a.wrl"},
      {"tex.gif", true, "/base/tex.gif"},
      {"sub\\tex.gif", true, "/base/sub/tex.gif"},
      {"/abs/x.wrl", true, "/abs/x.wrl"},
      {"file://otherhost/x.wrl", false, ""},
      {"http://h/d/tex.gif", false, ""},
      {"mailto:x", false, ""},
      {"", false, ""},
      {"#only", false, ""},
      // A NUL or another control character, escaped or not, names no file.
      {"tex.bmp%00.wrl", false, ""},
      {"file:///srv/inner.bmp%00.wrl", false, ""},
      {"a%0Ab.gif", false, ""},
      {"a%1fb.gif", false, ""},
      {"a%7Fb.gif", false, ""},
      {"a\tb.gif", false, ""},
      {"caf%C3%A9.gif", true, "/base/caf\xC3\xA9.gif"},
  };
  for (const auto& r : rows) {
    std::string path;
    EXPECT_EQ(LocalPathForUrl(r.url, "/base", path), r.ok) << r.url;
    if (r.ok) {
      EXPECT_EQ(path, r.path) << r.url;
    }
  }
}

TEST(PalixUrlTest, FileUrlsRoundTrip) {
  const char* paths[] = {"/a/b.wrl", "/with space/100%.wrl", "/odd#name?.gif"};
  for (const char* p : paths) {
    std::string url = FileUrlForPath(p), back;
    ASSERT_TRUE(LocalPathForUrl(url, "/elsewhere", back)) << url;
    EXPECT_EQ(back, p) << url;
  }
  EXPECT_EQ(FileUrlForPath("/a b"), "file:///a%20b");
}

}  // namespace
