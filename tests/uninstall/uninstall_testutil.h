#pragma once
// Fixtures for the Clean Uninstaller engine tests: folder trees, scratch
// registry keys (their helpers in support/registry.h), a registry remover that
// records its calls, and directory symbolic links made by the host's `ln -s`
// (Wine's CreateSymbolicLinkA reports success but creates nothing).
#include <windows.h>

#include <string>
#include <vector>

#include "support/registry.h"
#include "uninstall/remover.h"

namespace uttest {

// Creates each path below `root`: a path ending in "\" is a folder, anything
// else a file holding its own name.
void MakeTree(const std::string& root, const std::vector<std::string>& paths);

// A key below HKCU\Software\KelvaneTest\uninstall, made empty at the start
// and deleted at the end.
class ScratchKey : public testenv::ScratchKey {
public:
  explicit ScratchKey(const std::string& name) : testenv::ScratchKey("uninstall", name, true) {}
  // The monitor entry: "HKEY_CURRENT_USER\" + path + "\".
  std::string entry() const { return "HKEY_CURRENT_USER\\" + path() + "\\"; }
};

// Deletes directly and records every call as "key <root> <path> <tag>" or
// "value <root> <path> <name> <tag>".
class RecordingRemover : public uninstall::RegistryRemover {
public:
  bool DeleteKey(HKEY root, const std::string& path, const std::string& tag) override;
  bool DeleteValue(HKEY root, const std::string& keyPath, const std::string& valueName,
                   const std::string& tag) override;
  std::vector<std::string> calls;
};

// The host's path of a path in the prefix (empty outside Wine).
std::string HostPath(const std::string& path);
// Runs a host program (a full host path such as /bin/ln) and waits for it.
bool RunOnHost(const std::string& commandLine);

// `ln -s target link` run on the host; false when the link did not appear.
bool MakeDirLink(const std::string& target, const std::string& link);
// Removes a link made by MakeDirLink with the host's `rm` (never following it).
bool RemoveDirLink(const std::string& link);

// Relative paths of every entry below root, without entering reparse points.
std::vector<std::string> TreeListing(const std::string& root);

std::string HiveName(HKEY root);

// The lines of a text file as the record's reader gives them.
std::vector<std::string> Lines(const std::string& path);
std::vector<std::string> Sorted(std::vector<std::string> v);
std::string Lower(std::string s);
// Sorted ignoring case, like the record's lists.
std::vector<std::string> SortedNoCase(std::vector<std::string> v);
// A shell folder's path (a CSIDL); empty when the shell does not know it.
std::string ShellFolder(int csidl);

}  // namespace uttest
