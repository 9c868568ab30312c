// URL resolution against the world's URL, scheme codes and the MIME tables.
#include <gtest/gtest.h>

#include "shell/VmMimeTypes.h"
#include "shell/VmURL.h"

namespace {

// Three lookups are checked here from tables: a reference resolved against a base URL, the code of
// a scheme, and MIME types found by name or by file extension. Each test walks its own local array
// and puts the row's input in the failure message, so a broken row can be told from the rest. No
// row depends on another.
struct ResolveRow {
  const char* reference;
  const char* base;  // NULL for none
  const char* result;  // NULL for a failure
};

TEST(VmURLTest, ResolvesAgainstTheBase) {
  const ResolveRow rows[] = {
      {"tex.gif", "http://h/d/w.wrl", "http://h/d/tex.gif"},
      {"../tex.gif", "http://h/d/w.wrl", "http://h/d/../tex.gif"},
      {"/abs/tex.gif", "http://h/d/w.wrl", "http://h/abs/tex.gif"},
      {"a.gif", "http://h/w.wrl", "http://h/a.gif"},
      {"a.gif", "http://h", "http://h/a.gif"},
      {"tex.gif", "http://h:8080/d/w.wrl", "http://h:8080/d/tex.gif"},
      {"tex.gif", "ftp://h:2121/d/w.wrl", "ftp://h/d/tex.gif"},
      {"tex.gif", "file:///c:/d/w.wrl", "file:///c:/d/tex.gif"},
      {"tex.gif#top", "http://h/d/w.wrl#start", "http://h/d/tex.gif#top"},
      {"HTTP://H/X", nullptr, "http://H/X"},
      {"http://h/a#b#c", nullptr, "http://h/a#b"},
      {"x:y", "http://h/d/w.wrl", "http://h/d/y"},
      {"//other/x.gif", "http://h/d/w.wrl", "other/x.gif"},
      {"mailto:x", nullptr, "mailto:x"},
      {"tex.gif", nullptr, nullptr},
      {"tex.gif", "file:/c:/d/w.wrl", nullptr},
      {"#frag", "http://h/a.wrl", nullptr},
      {"", "http://h/", nullptr},
      // The worlds palix gives: file URLs of absolute paths.
      {"sub/t.gif", "file:///tmp/w/world.wrl", "file:///tmp/w/sub/t.gif"},
      {"url:http://h/x.gif", nullptr, "http://h/x.gif"},
      // A slash in the base's fragment does not make a folder.
      {"t.gif", "http://h/w.wrl#a/b", "http://h/t.gif"},
  };
  for (const ResolveRow& r : rows) {
    // A new object for each row, so no result can carry over from the row before.
    VmURL url;
    BOOL ok = url.Resolve(r.reference, r.base);
    // For a failure only the return value is checked; the result text is merely printed.
    if (!r.result) {
      EXPECT_FALSE(ok) << r.reference << " against " << (r.base ? r.base : "(none)") << " gave "
                       << (LPCSTR)url.GetResult();
    } else {
      EXPECT_TRUE(ok) << r.reference << " against " << (r.base ? r.base : "(none)");
      EXPECT_STREQ((LPCSTR)url.GetResult(), r.result) << r.reference << " against " << (r.base ? r.base : "(none)");
    }
  }
}

// Names match in either case, and any name outside the first ten rows, even an empty one, gets 10.
TEST(VmURLTest, SchemeCodesByPosition) {
  const struct {
    const char* name;
    int code;
  } rows[] = {{"http", 0},   {"FILE", 1},   {"ftp", 2},      {"gopher", 3},   {"mailto", 4}, {"news", 5},
              {"nntp", 6},   {"telnet", 7}, {"wais", 8},     {"prospero", 9}, {"url", 10},   {"javascript", 10},
              {"", 10}};
  for (const auto& r : rows) EXPECT_EQ(VmURL::GetSchemeCode(r.name), r.code) << r.name;
  // SchemeOf takes a whole URL rather than a bare name; a/b.gif, which has no scheme, falls to
  // kVmSchemeUrl.
  EXPECT_EQ(VmURL::SchemeOf("telnet://h"), kVmSchemeTelnet);
  EXPECT_EQ(VmURL::SchemeOf("mailto:x@y"), kVmSchemeMailto);
  EXPECT_EQ(VmURL::SchemeOf("a/b.gif"), kVmSchemeUrl);
}

// Case and surrounding blanks, tabs and line ends are ignored; unknown, empty and null types all
// give -1.
TEST(VmMimeTypesTest, CodesOfTypes) {
  const struct {
    const char* type;
    int code;
  } rows[] = {{"text/plain", 0},     {"text/html", 1},      {" Image/GIF ", 2}, {"audio/x-midi", 3},
              {"audio/x-wav", 4},    {"image/jpeg", 5},     {"x-world/x-vrml", 6}, {"image/x-bmp", 7},
              {"image/png", -1},     {"", -1},              {nullptr, -1},      {"\tX-WORLD/X-VRML\n", 6}};
  for (const auto& r : rows) EXPECT_EQ(VmGetMimeTypeCode(r.type), r.code) << (r.type ? r.type : "(null)");
}

// The last dot after the last backslash decides: a.b.gif is a GIF, but cache.d\file has no
// extension.
TEST(VmMimeTypesTest, TypesOfFileExtensions) {
  const struct {
    const char* file;
    const char* type;
  } rows[] = {{"c:\\cache\\a.GIF", "image/gif"}, {"c:\\cache\\a.tmp", ""},  {"c:\\cache.d\\file", ""},
              {"w.wrl", "x-world/x-vrml"},       {"p.htm", "text/html"},    {"p.jpg", "image/jpeg"},
              {"p.BMP", "image/x-bmp"},          {"p.txt", "text/plain"},   {"s.wav", "audio/x-wav"},
              {"s.mid", "audio/x-midi"},         {"noext", ""},             {"p.jpeg", ""},
              {"a.b.gif", "image/gif"},
              // A control character anywhere in the name: no type by extension.
              {"tex.bmp\x01.wrl", ""},          {"inner\n.wrl", ""},       {"a.gif\x7F", ""}};
  for (const auto& r : rows) {
    // Filled beforehand, so rows expecting an empty type pass only if the call clears the string.
    CString type = "stale";
    VmGetMimeTypeForFile(r.file, type);
    EXPECT_STREQ((LPCSTR)type, r.type) << r.file;
  }
}

}  // namespace
