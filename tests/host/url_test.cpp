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

// The world that replaces the page is named the way the user named the
// first: relative stays relative to its folder, a URL stays a URL; a world
// elsewhere goes by its absolute path.
TEST(PalixUrlTest, TheNextWorldIsNamedAsTheUserNamedTheFirst) {
  const struct {
    const char* shown;  // the page's world as it is named
    const char* dir;    // its folder
    const char* path;   // the next world
    const char* name;
  } rows[] = {
      {"a.wrl", "/w", "/w/b.wrl", "b.wrl"},
      {"./a.wrl", "/w/.", "/w/./b.wrl", "./b.wrl"},
      {"worlds/a.wrl", "/w/worlds", "/w/worlds/sub/b.wrl", "worlds/sub/b.wrl"},
      {"worlds/a.wrl", "/w/worlds", "/w/worlds/../b.wrl", "worlds/../b.wrl"},
      {"/w/a.wrl", "/w", "/w/b.wrl", "/w/b.wrl"},
      {"/a.wrl", "/", "/b.wrl", "/b.wrl"},
      {"file:///w/a%20b.wrl", "/w", "/w/c d.wrl", "file:///w/c%20d.wrl"},
      {"a.wrl", "/w", "/elsewhere/b.wrl", "/elsewhere/b.wrl"},
      {"a.wrl", "/w", "/wide/b.wrl", "/wide/b.wrl"},  // not below /w, though it begins so
  };
  for (const auto& r : rows) EXPECT_EQ(NameOfNextWorld(r.shown, r.dir, r.path), r.name) << r.shown << " " << r.path;
}

}  // namespace
