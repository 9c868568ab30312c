// Paths as the program writes them ('\' separators) turned into host paths,
// and the per-user folder the platform keeps its state in.
#pragma once

#include <string>

namespace palix::kernel {

// Turns every '\' into '/'. Nothing else changes: a path stays relative or
// absolute as given.
std::string HostPath(const char* path);

// $XDG_CONFIG_HOME/palix (an absolute XDG_CONFIG_HOME only), else
// ~/.config/palix; created when missing. No trailing '/'.
std::string ConfigRoot();

// Creates a folder and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::string& path);

}  // namespace palix::kernel
