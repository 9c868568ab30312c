/*
 * Converts between local paths and file: URLs, and picks a MIME type from a path's extension.
 * SchemeOf decides whether a text is a URL or a plain path, and the conversions branch on that.
 * EscapedPath writes the escapes that Unescape reads back, so a path turned into a URL here
 * survives the return through LocalPathForUrl. WorldPathForArgument builds on these and then
 * checks the file on disk.
 */
#include "PalixUrl.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>

namespace {

struct MimeEntry {
  const char* extension;
  const char* type;
};

// Extensions are compared after lower-casing the path's, so entries here must be lower case.
constexpr MimeEntry kMimeTypes[] = {
    {"wrl", "x-world/x-vrml"}, {"wrz", "x-world/x-vrml"}, {"gz", "x-world/x-vrml"}, {"zip", "x-world/x-vrml"},
    {"gif", "image/gif"},      {"jpg", "image/jpeg"},     {"jpeg", "image/jpeg"},   {"bmp", "image/x-bmp"},
    {"dib", "image/x-bmp"},    {"txt", "text/plain"},     {"htm", "text/html"},     {"html", "text/html"},
    {"wav", "audio/x-wav"},    {"mid", "audio/x-midi"},
};

std::string Lower(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = (char)std::tolower((unsigned char)c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One pass only: "%2541" becomes "%41", not "A". A '%' without two hex digits after it is kept as
// it stands.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += (char)(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A NUL would cut the path where the file is opened while the type still
// came from what follows it ("tex.bmp%00.wrl" opened tex.bmp as a world);
// no file name needs any other control character either.
bool HasControlCharacter(const std::string& s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// The scheme of a URL, lower-cased; empty for a plain path. One letter
// before the colon is a drive ("c:/x"), not a scheme.
std::string SchemeOf(const std::string& url) {
  size_t i = 0;
  while (i < url.size() && (std::isalnum((unsigned char)url[i]) || url[i] == '+' || url[i] == '-' || url[i] == '.')) ++i;
  if (i < 2 || i >= url.size() || url[i] != ':') return "";
  return Lower(url.substr(0, i));
}

}  // namespace

std::string MimeTypeForPath(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  size_t dot = path.rfind('.');
  // A dot in a folder name does not count: "/a.d/world" has no extension. Only the last extension
  // does, so "a.wrl.gz" is looked up as "gz".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    std::string ext = Lower(path.substr(dot + 1));
    for (const MimeEntry& e : kMimeTypes) {
      if (ext == e.extension) return e.type;
    }
  }
  return "application/octet-stream";
}

namespace {

// A path as the path of a URL: '%', '#', '?' and blanks as %XX escapes.
std::string EscapedPath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : path) {
    // '%' must be escaped too, or a file really named "a%20b" would come back as "a b". '#' and
    // '?' would otherwise cut the path.
    if (c == '%' || c == '#' || c == '?' || c == ' ') {
      out += '%';
      out += kHex[(unsigned char)c >> 4];
      out += kHex[(unsigned char)c & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string FileUrlForPath(const std::string& absolutePath) { return "file://" + EscapedPath(absolutePath); }

std::string NameOfNextWorld(const std::string& shownName, const std::string& worldDir, const std::string& path) {
  // The closing slash keeps "/w" from matching "/worlds/b.wrl".
  const std::string folder = worldDir.empty() || worldDir.back() == '/' ? worldDir : worldDir + "/";
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return path;
  std::string rest = path.substr(folder.size());
  if (!SchemeOf(shownName).empty()) rest = EscapedPath(rest);
  size_t slash = shownName.rfind('/');
  // The shown name's folder replaces worldDir: with "w/a.wrl" shown from "/home/w",
  // "/home/w/sub/b.wrl" becomes "w/sub/b.wrl".
  return slash == std::string::npos ? rest : shownName.substr(0, slash + 1) + rest;
}

// Looks at the whole URL, including what follows '#' or '?', which LocalPathForUrl drops before
// its own check.
bool DecodesToControlCharacter(const std::string& url) { return HasControlCharacter(Unescape(url)); }

bool LocalPathForUrl(const std::string& url, const std::string& baseDir, std::string& path) {
  std::string rest = url;
  std::string scheme = SchemeOf(url);
  if (!scheme.empty()) {
    if (scheme != "file") return false;
    // Skips "file:", five characters in either case.
    rest = url.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
      // file://host/path: only this machine.
      size_t slash = rest.find('/', 2);
      std::string host = Lower(rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2));
      if (!host.empty() && host != "localhost") return false;
      rest = slash == std::string::npos ? "/" : rest.substr(slash);
    }
  }
  // Cut before unescaping, so that "%23" can stand for a '#' in a file name.
  size_t cut = rest.find_first_of("#?");
  if (cut != std::string::npos) rest.resize(cut);
  rest = Unescape(rest);
  if (rest.empty() || HasControlCharacter(rest)) return false;
  // Runs after unescaping, so "%5C" becomes a slash as well.
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  path = rest[0] == '/' ? rest : (baseDir.empty() ? rest : baseDir + "/" + rest);
  return true;
}

bool WorldPathForArgument(const std::string& world, std::string& path, std::string& error) {
  std::string scheme = SchemeOf(world);
  if (scheme.empty()) {
    // A plain argument is taken literally; '%' and '#' have a special meaning only in a file: URL.
    path = AbsolutePath(world);
  } else if (scheme != "file" || !LocalPathForUrl(world, AbsolutePath("."), path)) {
    error = "world " + world + " is not a local file (palix reads files only, no network)";
    return false;
  }
  struct stat st;
  // stat follows links, so the checks below judge the target.
  if (stat(path.c_str(), &st) != 0) {
    error = "world " + world + " not found";
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "world " + world + " is a folder, not a world file";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "world " + world + " is not a plain file";
    return false;
  }
  if (access(path.c_str(), R_OK) != 0) {
    error = "world " + world + " cannot be read (no permission)";
    return false;
  }
  return true;
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  // Without a current folder the path stays relative. "." and ".." are not resolved in any case.
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // Keeps the root for "/a.wrl", where cutting at the slash would leave an empty text.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}
