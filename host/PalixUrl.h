// How palix turns the URLs a plug-in asks for into local files, and which
// MIME type it gives a file.
#pragma once

#include <string>

// MIME type by the file's extension (without regard to case): ".wrl" and
// the compressed worlds ".wrz", ".gz", ".zip" are "x-world/x-vrml", images
// "image/gif", "image/jpeg", "image/x-bmp", and so on; anything else
// "application/octet-stream".
std::string MimeTypeForPath(const std::string& path);

// "file://" URL of an absolute path; '%', '#', '?' and blanks are escaped.
std::string FileUrlForPath(const std::string& absolutePath);

// How the world at `path` that replaces the page is named to the user, in
// the form they named the page's world (`shownName`, from the folder
// `worldDir`): a world below that folder by the same way to it ("b.wrl" for
// the user's "a.wrl", "worlds/b.wrl" for "worlds/a.wrl", a file: URL for a
// file: URL); any other by its absolute path.
std::string NameOfNextWorld(const std::string& shownName, const std::string& worldDir, const std::string& path);

// The local file a URL names: "file:" URLs (file:///p, file://localhost/p,
// file:/p) and plain paths, relative ones taken from `baseDir`. A fragment or
// query is dropped and %XX escapes decoded. False for other schemes (there is
// no network), for an empty reference, and for a URL that decodes to a NUL or
// another control character.
bool LocalPathForUrl(const std::string& url, const std::string& baseDir, std::string& path);

// The local file of the WORLD given on the command line: a path (relative
// ones from the current folder) or a "file:" URL, as users paste them. False
// with a message for the user when it names no file palix can show: another
// scheme, nothing there, a folder, or something that is not a plain file.
bool WorldPathForArgument(const std::string& world, std::string& path, std::string& error);

// The URL, its %XX escapes decoded, holds a NUL or another control character.
bool DecodesToControlCharacter(const std::string& url);

// Absolute form of a path given on the command line; the folder part of a path.
std::string AbsolutePath(const std::string& path);
std::string DirectoryOf(const std::string& path);
