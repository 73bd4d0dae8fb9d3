#pragma once
// Files and folders: one shell file operation, path tests, folder listing and
// sizes, name helpers, a line-difference routine over text files and a string
// checksum.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>

// The Windows folder and the system folder, without a trailing backslash; ""
// when the system does not give them.
std::string WindowsFolder();
std::string SystemFolder();

// Whether something stands at `path`: anything, a file (not a folder), a folder.
bool PathExists(const std::string& path);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);

// `path` without its trailing backslash, except the one after a drive colon.
std::string WithoutTrailingBackslash(const char* path);

// One shell file operation (FO_COPY, FO_MOVE, FO_DELETE, FO_RENAME) on one path
// without an owner window; FOF_ALLOWUNDO in `flags` sends deletions to the
// Recycle Bin. A trailing backslash of `path` is dropped, except after a drive
// colon ("C:\\" stays the root of C:). True when the shell
// reports success and nothing was aborted.
bool FileOp(const char* path, UINT operation, FILEOP_FLAGS flags,
            const char* destination = nullptr);

// False when `path` is an existing folder (which then becomes the current
// directory) or a file that opens for reading; true when the open fails
// because the file or its folder does not exist; false for any other failure
// (a locked file, access denied).
bool PathMissing(const char* path);

// Makes `folder` current and looks for any entry other than "." and "..".
// True when there is one, or when the folder cannot be listed. Makes `returnTo`
// (the program's data folder) current again.
bool FolderHasEntries(const char* folder, const char* returnTo);

// Makes `folder` current and sums the sizes of all its entries (not recursive;
// the current directory stays there). 0 when the folder cannot be entered.
unsigned long long FolderBytes(const char* folder);

// A character from 'A' to 'z' (by code), a colon and a backslash.
bool IsDriveRoot(const char* text);

// The text contains ":\" and exactly one colon.
bool HasOneDriveColon(const char* text);

// `out` = the path from its last backslash on, the backslash included
// ("C:\dir\a.txt" -> "\a.txt"). Without a backslash the path follows a
// backslash, so the name always starts at out[1].
void FileNameWithSlash(std::string& out, const char* path);

// Used after a wildcard match so that "*.txt" does not take "a.txt2": false
// when the mask starts with '~' and the name does not; true when the mask has
// no '.' or a '*' after its last '.'; otherwise true only when both extensions
// (from the last '.') have the same length.
bool ExtensionLengthMatches(const char* name, const char* mask);

// The first occurrence of `pattern` in `text` ignoring case, or null. An empty
// or null pattern gives `text`.
const char* FindNoCase(const char* text, const char* pattern);

// Counts the line feeds from the file's position to its end and closes it.
long CountLines(HANDLE file);

// Longest line, in characters without its line end, that AppendMissingLines
// compares.
inline constexpr size_t kMaxCompareLine = 65535;

// Appends to `output` (created when missing) every line of `fileA` that is not
// found in `fileB`, followed by CR LF. B is searched forward from just after
// the last line that matched, so both files are expected in the same order; a
// line not found leaves the search position where it was. Only complete lines
// (ended by a line feed) of at most kMaxCompareLine characters take part; a CR
// before the line feed is not part of the line. False when A, B or the output
// cannot be opened.
bool AppendMissingLines(const char* fileA, const char* fileB, const char* output);

// The standard CRC-32 (reflected 0xEDB88320, initial all ones, complemented)
// over the bytes of the text without its terminator.
uint32_t Crc32String(const char* text);
