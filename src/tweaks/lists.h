#pragma once
// The list tools of the Tweak UI page: control-panel applets (loaded or
// hidden), the shell's "New" menu items, extra actions of file types and the
// installed screen savers. Each fill returns rows; each action returns whether
// it worked, so the page changes a row only after success.
#include <windows.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "tweaks/switches.h"

namespace tweaks {

// ---- control-panel applets ------------------------------------------------------

struct AppletRow {
  std::string file;  // file name part of the path
  std::string name;  // display name; empty when the applet has none or failed
  std::string path;
  bool loaded = true;  // the row's check box
};

// The display name of one applet file, as the helper process reported it.
struct AppletName {
  bool ok = false;  // the applet initialised (a crash or hang gives false)
  std::string name;
};

// Asks for the names of many applet files at once.
using AppletNamer = std::function<std::vector<AppletName>(const std::vector<std::string>& paths)>;

// Loads the applets in a separate process (`helperExe`, which runs
// RunAppletNameHelper) so that an applet that crashes or hangs cannot take the
// program with it. One helper serves the whole list; it is restarted only after
// an applet crashed it or did not answer within `timeoutMs`.
AppletNamer HelperAppletNamer(std::string helperExe, DWORD timeoutMs = 5000);

// The helper's side: reads one applet path per line from `in` and writes one
// line per path to `out`: "+" and the name when the applet initialised, "-"
// when it did not or has no "CPlApplet" entry. Returns when `in` ends.
int RunAppletNameHelper(HANDLE in, HANDLE out);

struct AppletSources {
  std::string controlIni;  // "control.ini" in the Windows folder
  std::string systemDir;   // where "*.cpl" are enumerated
  Place dontLoad{HKEY_CURRENT_USER, "Control Panel\\don't load"};
};
// The default sources of this system.
AppletSources SystemAppletSources();

// Fills the applet list; one fill at a time per object, and Apply refuses to
// run while a fill is under way.
class AppletList {
public:
  // Rows from the "MMCPL" section of control.ini, then every "*.cpl" of the
  // system folder; unchecked when their file name is a value with data "no"
  // under the "don't load" key; sorted by display name. False (rows
  // untouched) when another fill runs or `stop` was set.
  bool Fill(const AppletSources& sources, const AppletNamer& namer, std::vector<AppletRow>& rows,
            const std::atomic<bool>* stop = nullptr);
  bool filling() const { return filling_.load(); }

  // For the listed rows only: an unchecked row gets "yes" in the "don't load"
  // section of control.ini and the value "No" under the "don't load" key; a
  // checked row loses both. Entries of applets not listed stay. False without
  // writing anything while a fill runs; otherwise the file names that could
  // not be written are added to `failed`.
  bool Apply(const AppletSources& sources, const std::vector<AppletRow>& rows, std::vector<std::string>& failed);

private:
  std::atomic<bool> filling_{false};
};

// ---- "New" menu items ---------------------------------------------------------------

struct NewMenuRow {
  std::string ext;          // the class key, for example ".txt"
  std::string description;  // the file type's friendly name, or the ShellNew data
  bool checked = true;      // offered in the "New" menu
  bool underClass = false;  // found under <ext>\<class>\ShellNew rather than <ext>\ShellNew
};

// `classes` is the classes key (HKLM "SOFTWARE\Classes" by default).
std::vector<NewMenuRow> ListNewMenuItems(const Place& classes, const std::atomic<bool>* stop = nullptr);

// Checked: "NullFile-", "FileName-", "Command-" become "NullFile", "FileName",
// "Command" in both ShellNew keys of the extension; unchecked: the reverse.
// Each rename copies type and data whole and refuses when the target name
// exists. False when any rename failed.
bool SetNewMenuItem(const Place& classes, const std::string& ext, bool checked);

enum class AddResult { Added, NoExtension, Failed };
// The extension is taken from the file-name part of `file`; "FileName" = the
// full path is written under <ext>\ShellNew.
AddResult AddNewMenuItem(const Place& classes, const std::string& file, std::string* ext = nullptr);
// The extension of a path's file-name part ("C:\my.dir\file" has none).
std::string ExtensionOf(const std::string& path);

// The registry-scan deletion of values with their undo file: root, key, the
// values present there. True when they were deleted.
using UndoValuesDeleter =
    std::function<bool(HKEY root, const std::string& key, const std::vector<std::string>& names)>;

inline constexpr const char* kNewMenuUndoStem = "NewMenuEntries-";

// Deletes the six ShellNew values of the extension (both ShellNew keys), each
// key's values present through `deleter` (undo set kNewMenuUndoStem): a key
// whose undo file cannot be made keeps its values. Null deletes directly.
// False when any deletion failed.
bool RemoveNewMenuItem(const Place& classes, const std::string& ext, const UndoValuesDeleter& deleter = nullptr);

// True only when a list item's check box changed (state image 1 <-> 2) and
// the list is not being filled: selection and focus changes, and the items
// that a refill inserts, do not count.
bool IsCheckToggle(UINT oldState, UINT newState, bool filling);

// ---- file-type actions ----------------------------------------------------------------

struct FileTypeRow {
  std::string cls;
  std::string verb;
};

// Classes whose name contains "file" and no '.', with their verbs except
// those containing "open", "play", "add", "edit" or "print"; sorted by class.
// `classes` is HKEY_CLASSES_ROOT by default.
std::vector<FileTypeRow> ListFileTypeActions(const Place& classes = {HKEY_CLASSES_ROOT, ""},
                                             const std::atomic<bool>* stop = nullptr);

// The registry-scan deletion of a key tree with its undo file: root, key, file
// prefix, running number, undo set name. True when the key was deleted.
using UndoKeyDeleter = std::function<bool(HKEY root, const std::string& key, const std::string& prefix, int n,
                                          const std::string& set)>;

inline constexpr const char* kFileTypeUndoStem = "FileTypeEntries-";
inline constexpr const char* kFileTypeUndoPrefix = "TypeHKCR";
std::string FileTypeUndoSet(std::time_t now);

// Deletes <class>\shell\<verb> through `deleter` (undo set FileTypeUndoSet,
// prefix "TypeHKCR"). The page removes the row only when this returns true.
bool RemoveFileTypeAction(const Place& classes, const FileTypeRow& row, const UndoKeyDeleter& deleter, int n,
                          const std::string& set);

// ---- screen savers ----------------------------------------------------------------------

struct ScreenSaverRow {
  std::string title;  // GetFileTitle of the file
  unsigned long long size = 0;
  std::string path;
};

// "*.scr" files of each folder in turn (folders and reparse points skipped,
// only names that really end in ".scr"), sorted by title.
std::vector<ScreenSaverRow> ListScreenSavers(const std::vector<std::string>& folders);
// The Windows folder, then the system folder.
std::vector<std::string> ScreenSaverFolders();

// ---- shared actions ---------------------------------------------------------------------

// Starts `path` with the shell `verb` in the file's own folder, given to the
// shell as the working directory: the process's current directory stays.
bool OpenInItsFolder(const std::string& path, const char* verb = nullptr);

// The display properties on their screen-saver page ("rundll32.exe" with
// "Shell32.dll,Control_RunDLL Desk.cpl @0,1").
bool OpenScreenSaverSettings();

// Sends one listed file to the Recycle Bin (silent, no confirmation, no error
// dialog). False for an empty path or when the shell fails.
bool RecycleListedFile(const std::string& path);

}  // namespace tweaks
