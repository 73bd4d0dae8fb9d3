#pragma once
// Path helpers shared by the search and the removal: joining, lower-casing for
// comparisons, the ANSI length limit, and the Wine host-root test.
#include <windows.h>

#include <string>

namespace scanfiles {

// The ANSI file calls take at most MAX_PATH - 1 characters.
inline bool PathFitsAnsi(const std::string& path) { return path.size() < MAX_PATH; }

// "C:" + "a" -> "C:\a"; "C:\x\" + "a" -> "C:\x\a"; "C:\x" + "a" -> "C:\x\a".
std::string JoinPath(const std::string& folder, const std::string& name);

// Lower case by the system's ANSI rules, for comparisons only.
std::string LowerCopy(const std::string& text);

// The path without trailing backslashes, except that "C:\" keeps its own.
std::string WithoutTrailingSlash(const std::string& path);

// The full, long form of a folder path, lower-cased, without a trailing
// backslash: the form folder comparisons use. Empty when `path` is empty.
std::string ComparableFolder(const std::string& path);

// True when `inner` is `outer` or lies below it (both comparable forms).
bool IsSameOrBelow(const std::string& inner, const std::string& outer);

// Under Wine a drive can map the host's whole file system ("/"); walking it
// would reach everything the host has. False on Windows.
bool IsHostRootDrive(char letter);

}  // namespace scanfiles
