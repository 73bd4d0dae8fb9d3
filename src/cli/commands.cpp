// The commands over the engines: startup entries, the registry and file
// scans, removal of findings, and the undo sets.
#include "cli/commands.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/ids.h"
#include "scanfiles/lists.h"
#include "scanfiles/remove_engine.h"
#include "scanfiles/scan_engine.h"
#include "scanreg/regcommon.h"
#include "scanreg/regremove.h"
#include "scanreg/regscan.h"
#include "startup/startup.h"
#include "sysinfo/sysfacts.h"
#include "ui/language.h"
#include "ui/settings_file.h"

namespace cli {

// Looks the key up in the language file the context names and passes the text through Utf8, as
// with every other text in the document. The std::string is built from the local buffer before
// that buffer goes out of scope.
std::string LangText(const Context& context, const char* key) {
  char buffer[lang::kTextSize];
  return Utf8(std::string(lang::Lookup(lang::kKelvane, context.languageFile.c_str(), key, buffer)));
}

// Folds an action's counts into an exit code. Nothing refused or failed gives kExitNothing, even
// when nothing was done (0, 0, 0) or every entry was unchanged. Refusals with nothing done and
// nothing failed give kExitRefused (0, 2, 0). Any other mix gives kExitPartial, such as (1, 1, 0)
// or a run where everything failed (0, 0, 2).
int ActionExitCode(int done, int refused, int failed) {
  if (refused == 0 && failed == 0) return kExitNothing;
  if (done == 0 && failed == 0) return kExitRefused;
  return kExitPartial;
}

namespace {

// ---- startup ----------------------------------------------------------------------

const char* ValueTypeName(DWORD type) {
  // Maps a registry value type to its constant's name for the JSON. A type not listed gives an
  // empty string, not null.
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN: return "REG_DWORD_BIG_ENDIAN";
    case REG_LINK: return "REG_LINK";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    default: return "";
  }
}

// One startup entry paired with the id that the list shows and that disable and enable accept
// back.
struct ListedEntry {
  std::string id;  // UTF-8
  startup::Entry entry;
};

// Every entry of the eleven places, whatever the StartUp Manager's location
// switches say. An entry whose place, state and name repeat (two win.ini items
// with the same file name) gets "#2", "#3", ... after its name.
std::vector<ListedEntry> ListStartup(const Context& context) {
  // All switches are on, so the listing ignores which locations the settings turn off. The counter
  // key adds "+" or "-" for the state, so an enabled and a disabled entry with the same place and
  // name share one id without a suffix. RunStartupToggle relies on this to find the copy in the
  // other state. A place with no code is shown as "unknown".
  startup::LocationSwitches all;
  all.fill(true);
  std::vector<ListedEntry> listed;
  std::map<std::string, int> seen;
  startup::ListEntries(startup::DefaultPlaces(), all, [&](const startup::Entry& entry) {
    const char* code = StartupPlaceCode(entry.location);
    std::string id = std::string(code ? code : "unknown") + "/" + Utf8(entry.name);
    int n = ++seen[id + (entry.enabled ? "+" : "-")];
    if (n > 1) id += "#" + std::to_string(n);
    listed.push_back({id, entry});
  }, context.stop);
  return listed;
}

// valueType is filled only for places of registry kind and is null elsewhere, so a consumer can
// tell "no type" from an unlisted type, which is an empty string. placeName is language-file text
// looked up with the location's nameKey as the key. Both place and placeName are empty strings
// when the location is not known.
Json StartupEntryJson(const Context& context, const ListedEntry& item) {
  const startup::Entry& e = item.entry;
  const startup::Location* location = startup::GetLocation(e.location);
  Json row;
  row["id"] = item.id;
  row["place"] = StartupPlaceCode(e.location) ? StartupPlaceCode(e.location) : "";
  row["location"] = e.location;
  row["placeName"] = location ? LangText(context, std::to_string(location->nameKey).c_str()) : "";
  row["enabled"] = e.enabled;
  row["name"] = Utf8(e.name);
  row["command"] = Utf8(e.command);
  if (location && location->kind == startup::LocationKind::Registry) {
    row["valueType"] = ValueTypeName(e.valueType);
  } else {
    row["valueType"] = nullptr;
  }
  return row;
}

}  // namespace

// enabledCount may be null when the caller needs only the array.
Json StartupEntriesJson(const Context& context, int* enabledCount) {
  Json entries = Json::array();
  int enabled = 0;
  for (const ListedEntry& item : ListStartup(context)) {
    entries.push_back(StartupEntryJson(context, item));
    enabled += item.entry.enabled ? 1 : 0;
  }
  if (enabledCount) *enabledCount = enabled;
  return entries;
}

namespace {

// Lists without changing anything, so it always exits with kExitNothing.
int RunStartupList(const Context& context, const ParsedArgs&, Json& doc, std::string&) {
  int enabled = 0;
  Json entries = StartupEntriesJson(context, &enabled);
  doc["count"] = entries.size();
  doc["enabledCount"] = enabled;
  doc["entries"] = entries;
  return kExitNothing;
}

int RunStartupToggle(const Context& context, const ParsedArgs& args, Json& doc, std::string& error, bool enable) {
  // One listing serves both the id check and the moves. Ids are matched against this snapshot, not
  // against the system at the moment of each move.
  std::vector<ListedEntry> listed = ListStartup(context);
  // Every id must name an entry before anything moves.
  for (const std::string& id : args.arguments) {
    bool known = false;
    for (const ListedEntry& item : listed) known = known || item.id == id;
    if (!known) {
      error = "no startup entry has the id \"" + id + "\" (see \"kelvanec startup list\")";
      return kExitUsage;
    }
  }
  startup::Places places = startup::DefaultPlaces();
  int done = 0, refused = 0, failed = 0;
  Json results = Json::array();
  for (const std::string& id : args.arguments) {
    // The entry in the other state is the one to move; when there is none the
    // entry is already where it was asked to be.
    const ListedEntry* target = nullptr;
    // The first match is kept as a fallback. A match in the other state replaces it and ends the
    // search. target cannot be null afterwards, because the check above found every id in this
    // same listing.
    for (const ListedEntry& item : listed) {
      if (item.id != id) continue;
      if (!target) target = &item;
      if (item.entry.enabled != enable) {
        target = &item;
        break;
      }
    }
    // Unchanged is counted in none of the three totals, so a run where every entry was already in
    // place exits with kExitNothing.
    startup::Outcome outcome = startup::SetEnabled(places, target->entry, enable);
    const char* result = "failed";
    const char* detail = "";
    switch (outcome) {
      case startup::Outcome::Done: result = "done"; ++done; break;
      case startup::Outcome::Unchanged: result = "unchanged"; detail = "already in that state"; break;
      // Collision and NeedsShortPath are refusals that leave the entry as it was. NotFound and the
      // write and remove errors count as failures.
      case startup::Outcome::Collision:
        result = "refused", detail = "the name is taken there: both entries are kept";
        ++refused;
        break;
      case startup::Outcome::NeedsShortPath:
        result = "refused", detail = "the command holds blanks and has no short form";
        ++refused;
        break;
      case startup::Outcome::NotFound: detail = "the entry is no longer where it was listed"; ++failed; break;
      case startup::Outcome::WriteFailed: detail = "the target could not be written: the entry was kept"; ++failed; break;
      case startup::Outcome::RemoveFailed: detail = "written, but the old entry could not be removed"; ++failed; break;
      default: detail = "not changed"; ++failed; break;
    }
    Json row;
    row["id"] = id;
    row["outcome"] = result;
    row["detail"] = detail;
    results.push_back(row);
  }
  doc["action"] = enable ? "enable" : "disable";
  doc["done"] = done;
  doc["refused"] = refused;
  doc["failed"] = failed;
  doc["results"] = results;
  return ActionExitCode(done, refused, failed);
}

// Thin wrappers that give the shared toggle the CommandHandler signature.
int RunStartupDisable(const Context& c, const ParsedArgs& a, Json& d, std::string& e) {
  return RunStartupToggle(c, a, d, e, false);
}
int RunStartupEnable(const Context& c, const ParsedArgs& a, Json& d, std::string& e) {
  return RunStartupToggle(c, a, d, e, true);
}

// ---- registry scan ------------------------------------------------------------------

const char* const kCategoryNames[scanreg::kCategoryCount] = {
    "valueNames", "valueData", "curVer", "typeLib", "progId", "classClsid",
    "emptyVendor", "extension", "font", "uninstall", "classesRoot"};

// Accepts either a name from kCategoryNames or the index as decimal text. "font" and "8" both give
// 8, while "08" matches neither and is rejected.
bool ParseCategory(const std::string& text, int& category) {
  for (int i = 0; i < scanreg::kCategoryCount; ++i)
    if (text == kCategoryNames[i] || text == std::to_string(i)) {
      category = i;
      return true;
    }
  return false;
}

// Short root names for the JSON. Any other root gives an empty string.
const char* RootName(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return "HKLM";
  if (root == HKEY_CURRENT_USER) return "HKCU";
  if (root == HKEY_CLASSES_ROOT) return "HKCR";
  if (root == HKEY_USERS) return "HKUS";
  return "";
}

// Without --category the categories come from the settings file. With it, every category starts
// off and only the named ones are turned on, so "--category font --category 8" scans just one. The
// first unknown category ends the command with a usage error before any scanning.
int RunScanRegistry(const Context& context, const ParsedArgs& args, Json& doc, std::string& error) {
  scanreg::ScanSettings settings;
  if (args.Values("--category").empty()) {
    settings.categories = scanreg::ReadScanMethods(context.settingsFile);
  } else {
    settings.categories.assign(scanreg::kCategoryCount, false);
    for (const std::string& text : args.Values("--category")) {
      int category = 0;
      if (!ParseCategory(text, category)) {
        error = "unknown category \"" + text + "\" (0-10 or a name; see --help)";
        return kExitUsage;
      }
      settings.categories[category] = true;
    }
  }
  // The drive restriction and the exclusions always come from the settings file; no option
  // overrides them.
  settings.fixedDrivesOnly = scanreg::ReadRegistryOptions(context.settingsFile).exclude;
  settings.exclusions = scanreg::LoadExclusions(context.settingsFile);

  Json findings = Json::array();
  std::vector<int> counts(scanreg::kCategoryCount, 0);
  scanreg::ScanCallbacks callbacks;
  // Called once per finding, in the order the engine reports them. The id built here is the one
  // RunRemove parses back with ParseRegistryId. valueName is null for key findings, so a key can
  // be told apart from a value with an empty name.
  callbacks.onFinding = [&](const scanreg::Finding& f) {
    bool isValue = f.kind == scanreg::EntryKind::Value;
    Json row;
    row["id"] = MakeRegistryId(f.root, Utf8(f.keyPath), isValue, Utf8(f.valueName));
    row["category"] = f.category;
    row["categoryName"] = f.category >= 0 && f.category < scanreg::kCategoryCount ? kCategoryNames[f.category] : "";
    row["kind"] = isValue ? "value" : "key";
    row["root"] = RootName(f.root);
    row["keyPath"] = Utf8(f.keyPath);
    if (isValue) row["valueName"] = Utf8(f.valueName);
    else row["valueName"] = nullptr;
    row["keyText"] = Utf8(f.keyText);
    row["nameText"] = Utf8(f.nameText);
    row["dataText"] = Utf8(f.dataText);
    findings.push_back(row);
    // Only in-range categories are counted. An out-of-range category still appears in findings,
    // with an empty categoryName, but in no count.
    if (f.category >= 0 && f.category < scanreg::kCategoryCount) ++counts[f.category];
  };
  // The engine is given context.stop; a stop yields ScanOutcome::Stopped with the findings
  // gathered so far.
  scanreg::ScanOutcome outcome = scanreg::ScanRegistry(settings, callbacks, context.stop);

  Json chosen = Json::array();
  Json byCategory;
  // countsByCategory carries every category name, with 0 for categories not scanned. The
  // "categories" list holds only the scanned ones.
  for (int i = 0; i < scanreg::kCategoryCount; ++i) {
    if (settings.categories[i]) chosen.push_back(kCategoryNames[i]);
    byCategory[kCategoryNames[i]] = counts[i];
  }
  doc["categories"] = chosen;
  doc["stopped"] = outcome == scanreg::ScanOutcome::Stopped;
  doc["count"] = findings.size();
  doc["countsByCategory"] = byCategory;
  doc["findings"] = findings;
  // A stopped scan exits kExitPartial even when it found something. Otherwise kExitFindings tells
  // a finished scan with findings from one without.
  if (outcome == scanreg::ScanOutcome::Stopped) return kExitPartial;
  return findings.empty() ? kExitNothing : kExitFindings;
}

// ---- file scan -------------------------------------------------------------------------

const char* StageName(scanfiles::Stage stage) {
  // Stage names for the JSON. A value outside these cases gives an empty string.
  switch (stage) {
    case scanfiles::Stage::LogFiles: return "logFiles";
    case scanfiles::Stage::StartMenu: return "startMenu";
    case scanfiles::Stage::ProgramFiles: return "programFiles";
    case scanfiles::Stage::WindowsFolder: return "windowsFolder";
    case scanfiles::Stage::JunkFolders: return "junkFolders";
    case scanfiles::Stage::Masks: return "masks";
    case scanfiles::Stage::Shortcuts: return "shortcuts";
  }
  return "";
}

// A value outside the listed refusals is reported as "other".
const char* JunkRefusalName(scanfiles::JunkRefusal why) {
  switch (why) {
    case scanfiles::JunkRefusal::None: return "none";
    case scanfiles::JunkRefusal::NotAbsolute: return "notAbsolute";
    case scanfiles::JunkRefusal::DriveRoot: return "driveRoot";
    case scanfiles::JunkRefusal::CoversSystemFolder: return "coversSystemFolder";
    case scanfiles::JunkRefusal::ReparsePoint: return "reparsePoint";
    case scanfiles::JunkRefusal::TooLong: return "tooLong";
  }
  return "other";
}

// Receives each find from RunSearch and turns it into a JSON row. finds and byStage are read after
// the search returns.
class FindCollector : public scanfiles::SearchSink {
public:
  Json finds = Json::array();
  std::map<std::string, int> byStage;
  void OnFind(const scanfiles::Find& find) override {
    // The id carries the size and last-write time for folders too, although their rows show null.
    // RunRemove hands these values back to the removal engine together with the path.
    FileId id;
    id.isFolder = find.isFolder;
    id.size = find.size;
    id.lastWrite = find.lastWrite;
    id.path = Utf8(find.path);
    Json row;
    row["id"] = MakeFileId(id);
    row["path"] = id.path;
    row["reason"] = Utf8(find.reason);
    row["stage"] = StageName(find.stage);
    row["isFolder"] = find.isFolder;
    if (find.isFolder) {
      row["size"] = nullptr;
      row["lastWrite"] = nullptr;
    } else {
      row["size"] = find.size;
      row["lastWrite"] = IsoUtc(find.lastWrite);
    }
    finds.push_back(row);
    // byStage is a std::map, so countsByStage comes out ordered by stage name and holds only the
    // stages that found something.
    ++byStage[StageName(find.stage)];
  }
};

// The drives the Scan Files page checks at start: fixed drives, and on the
// NT family only those whose volume answers the disk-extents query.
std::vector<std::string> DefaultDriveRoots() {
  // GetVersionExA is used only to tell the NT family from older systems. If the call fails, the
  // zeroed platform id is not NT and the extents check is skipped.
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  std::vector<std::string> roots;
  for (const DriveRecord& drive : ReadDriveTable()) {
    if (drive.driveType != DRIVE_FIXED || drive.root.empty()) continue;
    if (version.dwPlatformId == VER_PLATFORM_WIN32_NT && !VolumeHasDiskExtents(drive.root[0])) continue;
    // Only the letter and the colon are kept: a root of "C:\" becomes "C:", the same form --drive
    // gives.
    roots.push_back(std::string(1, drive.root[0]) + ":");
  }
  return roots;
}

// True for a letter and a colon with at most a trailing backslash. "C:", "c:" and "D:\" pass;
// "C:\x", "1:" and "CC:" do not.
bool IsDriveArgument(const std::string& text) {
  return (text.size() == 2 || (text.size() == 3 && text[2] == '\\')) && text[1] == ':' &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

int RunScanFiles(const Context& context, const ParsedArgs& args, Json& doc, std::string& error) {
  scanfiles::SearchSettings settings;
  SettingsSection options(context.settingsFile, scanfiles::kOptionsSection);
  // A stage is on when the text of its setting starts with '1'.
  auto on = [&options](const char* key) { return options.ReadText(key)[0] == '1'; };
  settings.logFiles = on("Logfiles");
  settings.startMenu = on("StartMenu");
  settings.programFiles = on("ProgramFiles");
  settings.windowsFolder = on("WinSystem");
  settings.junkFolders = on("CleanDir");
  // Either --no-stages or any --stage first turns off all five stages that the settings drive. The
  // --stage values then name exactly the stages wanted rather than adding to the settings. Masks
  // are chosen separately below.
  if (args.Has("--no-stages") || !args.Values("--stage").empty()) {
    settings.logFiles = settings.startMenu = settings.programFiles = settings.windowsFolder = settings.junkFolders =
        false;
  }
  for (const std::string& stage : args.Values("--stage")) {
    if (stage == "logfiles") settings.logFiles = true;
    else if (stage == "startmenu") settings.startMenu = true;
    else if (stage == "programfiles") settings.programFiles = true;
    else if (stage == "windows") settings.windowsFolder = true;
    else if (stage == "junk") settings.junkFolders = true;
    else {
      error = "unknown stage \"" + stage + "\" (logfiles, startmenu, programfiles, windows, junk)";
      return kExitUsage;
    }
  }
  // Masks given with --mask replace the saved list entirely. Each is converted to ANSI and must be
  // a bare pattern with no \, / or :, so "*.tmp" passes and "C:\*.tmp" is rejected. A given mask
  // fills both fields of its row and is always checked.
  if (args.Values("--mask").empty()) {
    for (const scanfiles::ListRow& row : scanfiles::ReadFlaggedList(context.settingsFile, scanfiles::kMasksSection))
      settings.masks.push_back({row.first, row.second, row.checked});
  } else {
    for (const std::string& mask : args.Values("--mask")) {
      std::string ansi;
      if (mask.empty() || !AnsiFromUtf8(mask, ansi) || ansi.find_first_of("\\/:") != std::string::npos) {
        error = "a mask is a file name pattern such as *.tmp, not \"" + mask + "\"";
        return kExitUsage;
      }
      settings.masks.push_back({ansi, ansi, true});
    }
  }
  // Exclusions always come from the settings file.
  for (const scanfiles::ListRow& row : scanfiles::ReadFlaggedList(context.settingsFile, scanfiles::kExclusionsSection))
    settings.exclusions.push_back({row.first, row.checked});
  // The junk folder list is built only when the junk stage is on. The descriptions looked up here
  // are handed to BuiltInJunkFolders in this order.
  if (settings.junkFolders) {
    std::vector<std::string> descriptions;
    char buffer[lang::kTextSize];
    for (const char* key : {"1341", "1342", "1343", "1344", "1345", "1348"})
      descriptions.push_back(lang::Lookup(lang::kKelvane, context.languageFile.c_str(), key, buffer));
    for (const scanfiles::ListRow& row :
         scanfiles::LoadJunkFolders(context.settingsFile, scanfiles::BuiltInJunkFolders(descriptions)))
      settings.junk.push_back({row.first, row.second, row.checked});
  }
  // Drives and folders both add to the roots. Only the letter and colon of a drive are stored, so
  // "d:\" becomes "d:".
  for (const std::string& drive : args.Values("--drive")) {
    if (!IsDriveArgument(drive)) {
      error = "a drive is given as a letter and a colon, such as C:, not \"" + drive + "\"";
      return kExitUsage;
    }
    settings.roots.push_back(drive.substr(0, 2));
  }
  for (const std::string& folder : args.Values("--folder")) {
    std::string ansi;
    // A folder must convert to ANSI and exist as a folder. It is stored in that ANSI form.
    DWORD attributes = AnsiFromUtf8(folder, ansi) ? GetFileAttributesA(ansi.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      error = "no folder \"" + folder + "\"";
      return kExitUsage;
    }
    settings.roots.push_back(ansi);
  }
  // The default fixed drives are scanned only when neither --drive nor --folder was given.
  if (args.Values("--drive").empty() && args.Values("--folder").empty()) settings.roots = DefaultDriveRoots();
  char buffer[lang::kTextSize];
  settings.logFilesLabel = lang::Lookup(lang::kKelvane, context.languageFile.c_str(), "1380", buffer);
  settings.startMenuLabel = lang::Lookup(lang::kKelvane, context.languageFile.c_str(), "1472", buffer);
  settings.programFilesLabel = lang::Lookup(lang::kKelvane, context.languageFile.c_str(), "1510", buffer);
  settings.windowsFolderLabel = lang::Lookup(lang::kKelvane, context.languageFile.c_str(), "5214", buffer);
  settings.folders = scanfiles::SystemFolders::FromSystem();

  FindCollector sink;
  // The search runs to its end here. context.stop lets a console break end it early with
  // result.stopped set.
  scanfiles::SearchResult result = scanfiles::RunSearch(settings, sink, context.stop);

  Json roots = Json::array();
  for (const std::string& root : settings.roots) roots.push_back(Utf8(root));
  // Only checked masks are reported, since unchecked rows from the settings play no part.
  Json masks = Json::array();
  for (const scanfiles::MaskRow& mask : settings.masks)
    if (mask.checked) masks.push_back(Utf8(mask.mask));
  Json skipped = Json::array();
  for (const scanfiles::SkippedJunkFolder& s : result.skippedJunkFolders) {
    Json row;
    row["path"] = Utf8(s.path);
    row["why"] = JunkRefusalName(s.why);
    skipped.push_back(row);
  }
  Json byStage = Json::object();
  for (const auto& [stage, count] : sink.byStage) byStage[stage] = count;
  doc["roots"] = roots;
  doc["masks"] = masks;
  doc["stopped"] = result.stopped;
  doc["count"] = sink.finds.size();
  doc["totalBytes"] = result.totalBytes;
  doc["longPathsSkipped"] = result.longPathsSkipped;
  doc["countsByStage"] = byStage;
  doc["findings"] = sink.finds;
  doc["skippedJunkFolders"] = skipped;
  // Same exit rule as the registry scan: stopped means partial, whatever was found.
  if (result.stopped) return kExitPartial;
  return sink.finds.empty() ? kExitNothing : kExitFindings;
}

// ---- removal ---------------------------------------------------------------------------

// A path that names something below a drive root or a share.
bool IsAbsoluteBelowRoot(const std::string& path) {
  // The drive form needs something after "X:\", so "C:\" alone is refused while "C:\a" passes.
  if (path.size() > 3 && path[1] == ':' && path[2] == '\\') return true;
  if (path.rfind("\\\\", 0) == 0) {
    // "\\server\share\x": at least four backslashes with text between them.
    size_t share = path.find('\\', 2);
    size_t below = share == std::string::npos ? share : path.find('\\', share + 1);
    return below != std::string::npos && below + 1 < path.size();
  }
  return false;
}

// Appends the ids of one scan document to `ids`. The name is widened so a UTF-8 file name reaches
// the file. parse is told not to throw, so bad JSON shows up as discarded. Rows without a string
// id are skipped silently, and an empty findings array adds nothing.
bool ReadIdsFrom(const std::string& file, std::vector<std::string>& ids, std::string& error) {
  std::ifstream in(Wide(file).c_str(), std::ios::binary);
  if (!in) {
    error = "cannot read " + file;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  Json doc = Json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("findings") || !doc["findings"].is_array()) {
    error = file + " is not the JSON output of a scan";
    return false;
  }
  for (const Json& finding : doc["findings"])
    if (finding.is_object() && finding.contains("id") && finding["id"].is_string())
      ids.push_back(finding["id"].get<std::string>());
  return true;
}

// Works in three passes. First every id is parsed before anything is touched, then registry
// findings go to the registry engine, then files and folders go to the files engine. Results are
// reported in the order the ids were given. Any id that cannot be read stops the command with a
// usage error and no change.
int RunRemove(const Context& context, const ParsedArgs& args, Json& doc, std::string& error) {
  // Positional ids come first, then the ids from each --ids-from file in turn. A repeated id is
  // kept and appears twice in items.
  std::vector<std::string> ids = args.arguments;
  for (const std::string& file : args.Values("--ids-from"))
    if (!ReadIdsFrom(file, ids, error)) return kExitUsage;
  if (ids.empty()) {
    error = "\"remove\" needs the ids of the findings to remove";
    return kExitUsage;
  }
  // --yes is checked after the id files are read, so a bad file is reported first. Without --yes
  // nothing past here runs.
  if (!args.Has("--yes")) {
    error = "\"remove\" changes the system only when --yes is given; nothing was removed";
    return kExitUsage;
  }
  // One requested removal. Only the registry fields or only the file fields are filled, as
  // `registry` says. outcome and detail stay empty until an engine result or a refusal sets them.
  struct Item {
    std::string id;
    bool registry = false;
    RegistryId reg;
    std::wstring keyPath, valueName;  // the registry finding's exact names
    FileId file;
    std::string outcome, detail, undoFile;
  };
  std::vector<Item> items;
  for (const std::string& id : ids) {
    Item item;
    item.id = id;
    std::wstring wide;
    // The system's calls end a name at a NUL: such an id would reach another entry.
    if (id.find('\0') != std::string::npos) {
      error = "an id that holds a NUL character is not the id of a registry or file finding";
      return kExitUsage;
    }
    if (!WideFromUtf8(id, wide)) {
      error = "\"" + id + "\" is not the id of a registry or file finding (not UTF-8 text)";
      return kExitUsage;
    }
    // Registry ids are tried first. An id that parses as neither form stops the command.
    if (ParseRegistryId(id, item.reg)) {
      item.registry = true;
      if (!WideFromUtf8(item.reg.keyPath, item.keyPath) || !WideFromUtf8(item.reg.valueName, item.valueName)) {
        error = "\"" + id + "\" names a key or value that is not UTF-8 text";
        return kExitUsage;
      }
    } else if (!ParseFileId(id, item.file)) {
      error = "\"" + id + "\" is not the id of a registry or file finding";
      return kExitUsage;
    }
    items.push_back(item);
  }

  int done = 0, refused = 0, failed = 0;
  auto refuse = [&refused](Item& item, const char* why) {
    item.outcome = "refused";
    item.detail = why;
    ++refused;
  };
  auto fail = [&failed](Item& item, const char* why) {
    item.outcome = "failed";
    item.detail = why;
    ++failed;
  };

  // Registry findings: one removal run of the engine over the exact wide names
  // the ids carry (also names the code page cannot show), into one undo set;
  // every deletion is exported and the export checked before anything goes.
  scanreg::UndoSet set(context.undoFolder, "InvalidEntries-", true);
  // entries and entryItems are parallel: the engine's index into entries finds the Item through
  // entryItems. These are pointers into `items`, which must not grow after this point.
  std::vector<scanreg::RemovalEntry> entries;
  std::vector<Item*> entryItems;
  for (Item& item : items) {
    if (!item.registry) continue;
    // Findings are never a root or a top-level key of it.
    if (item.keyPath.empty() || (!item.reg.isValue && item.keyPath.find(L'\\') == std::wstring::npos)) {
      refuse(item, "a root or a top-level key is never removed");
      continue;
    }
    // What gets here is a whole key at least one level below the top, such as "Software\X", or a
    // value anywhere, including directly under "Software".
    scanreg::RemovalEntry entry;
    entry.root = item.reg.root;
    entry.keyPath = item.keyPath;
    entry.valueName = item.valueName;
    entry.wholeKey = !item.reg.isValue;
    entries.push_back(entry);
    entryItems.push_back(&item);
  }
  // reached records which entries the engine called back for. undoFiles is the set's file count
  // before the run, so any growth seen in a callback belongs to that callback's entry.
  std::vector<bool> reached(entries.size(), false);
  size_t undoFiles = set.files().size();
  scanreg::RemovalCallbacks callbacks;
  callbacks.stopRequested = [&context] { return context.stop && context.stop->load(); };
  callbacks.onEntry = [&](size_t index, scanreg::RemoveStatus status) {
    Item& item = *entryItems[index];
    reached[index] = true;
    // When the set gained a file since the previous callback, its newest file is taken as this
    // entry's export. An entry that exported nothing keeps an empty undoFile.
    if (set.files().size() > undoFiles) item.undoFile = Utf8(set.files().back());
    undoFiles = set.files().size();
    switch (status) {
      case scanreg::RemoveStatus::Removed: item.outcome = "removed"; ++done; break;
      // An entry that is already gone counts as done, since the end state is the one asked for.
      case scanreg::RemoveStatus::AlreadyGone: item.outcome = "gone"; item.detail = "no longer there"; ++done; break;
      case scanreg::RemoveStatus::NotExported:
        refuse(item, "the undo file could not be made or checked: nothing deleted");
        break;
      case scanreg::RemoveStatus::Unreadable:
        refuse(item, "a key of the tree cannot be read: nothing exported or deleted");
        break;
      case scanreg::RemoveStatus::Ambiguous:
        refuse(item, "the name stands for more than one entry: nothing deleted");
        break;
      case scanreg::RemoveStatus::AccessDenied: fail(item, "the key cannot be opened for deleting"); break;
      case scanreg::RemoveStatus::Failed: fail(item, "the deletion failed (a tree may be partly deleted)"); break;
      default: refuse(item, "refused by the removal's rules"); break;
    }
  };
  scanreg::RemoveEntries(set, entries, callbacks);
  // Entries the engine never called back for, as after a stop, are marked failed here so that
  // every registry item has an outcome.
  for (size_t i = 0; i < entryItems.size(); ++i)
    if (!reached[i]) fail(*entryItems[i], "not tried: the removal was stopped");

  // Files and folders: checked again by the engine just before each is touched.
  // The files engine works through the ANSI calls (the scan lists only paths
  // the code page carries), so a path outside the code page cannot be reached
  // exactly and is refused.
  std::vector<scanfiles::Find> finds;
  std::vector<Item*> findItems;
  for (Item& item : items) {
    if (item.registry) continue;
    std::string path;
    if (!AnsiFromUtf8(item.file.path, path)) {
      refuse(item, "the path holds characters the system's code page cannot carry");
      continue;
    }
    if (!IsAbsoluteBelowRoot(path)) {
      refuse(item, "not a full path below a drive or share");
      continue;
    }
    scanfiles::Find find;
    find.path = path;
    find.isFolder = item.file.isFolder;
    find.size = item.file.size;
    find.lastWrite = item.file.lastWrite;
    finds.push_back(find);
    findItems.push_back(&item);
  }
  // Files go to the Recycle Bin unless --delete is given.
  bool deleteForGood = args.Has("--delete");
  if (!finds.empty()) {
    scanfiles::RemoveMode mode = deleteForGood ? scanfiles::RemoveMode::Delete : scanfiles::RemoveMode::RecycleBin;
    scanfiles::RemoveSummary summary = scanfiles::RemoveFinds(finds, mode, "", nullptr, context.stop);
    for (size_t i = 0; i < findItems.size(); ++i) {
      Item& item = *findItems[i];
      // Outcomes are read by index in the order of finds. An index past the end of outcomes is
      // taken as NotTried.
      scanfiles::Outcome outcome = i < summary.outcomes.size() ? summary.outcomes[i] : scanfiles::Outcome::NotTried;
      switch (outcome) {
        case scanfiles::Outcome::Removed: item.outcome = "removed"; ++done; break;
        case scanfiles::Outcome::Skipped:
          refuse(item, "changed since the scan, gone, a link, or a folder that is not empty");
          break;
        case scanfiles::Outcome::Failed: fail(item, "in use, denied, or not removed by the system"); break;
        case scanfiles::Outcome::NotTried: fail(item, "not tried: the removal was stopped"); break;
        default: refuse(item, "refused by the removal's rules"); break;
      }
    }
  }

  Json results = Json::array();
  // Rows follow the order of the ids. undoFile is null where no export was linked to the item,
  // which includes every file item.
  for (const Item& item : items) {
    Json row;
    row["id"] = item.id;
    row["kind"] = item.registry ? "registry" : (item.file.isFolder ? "folder" : "file");
    row["outcome"] = item.outcome;
    row["detail"] = item.detail;
    row["undoFile"] = item.undoFile.empty() ? Json(nullptr) : Json(item.undoFile);
    results.push_back(row);
  }
  doc["filesTo"] = deleteForGood ? "deleted" : "recycleBin";
  // undoSet is null when the set reports that it was not created.
  if (set.created()) {
    Json undo;
    undo["name"] = Utf8(set.name());
    undo["folder"] = Utf8(set.folder());
    undo["files"] = set.files().size();
    doc["undoSet"] = undo;
  } else {
    doc["undoSet"] = nullptr;
  }
  doc["removed"] = done;
  doc["refused"] = refused;
  doc["failed"] = failed;
  doc["results"] = results;
  return ActionExitCode(done, refused, failed);
}

// ---- undo sets ---------------------------------------------------------------------------

int CountRegFiles(const std::string& folder) {
  // Counts the .reg files directly in the folder, skipping anything marked as a directory. A
  // missing folder or no match gives 0.
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*.reg").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
  } while (FindNextFileA(find, &data));
  FindClose(find);
  return count;
}

// Lists the sets found in the undo folder. lastWrite is in local time, unlike the UTC times of the
// file scan. Always exits kExitNothing.
int RunUndoList(const Context& context, const ParsedArgs&, Json& doc, std::string&) {
  Json sets = Json::array();
  for (const scanreg::StoredEntry& entry : scanreg::ListUndoSets(context.undoFolder)) {
    Json row;
    row["name"] = Utf8(entry.name);
    row["lastWrite"] = IsoLocal(entry.lastWrite);
    row["bytes"] = entry.bytes;
    row["files"] = CountRegFiles(context.undoFolder + "\\" + entry.name);
    sets.push_back(row);
  }
  doc["undoFolder"] = Utf8(context.undoFolder);
  doc["count"] = sets.size();
  doc["sets"] = sets;
  return kExitNothing;
}

int RunUndoRestore(const Context& context, const ParsedArgs& args, Json& doc, std::string& error) {
  // Reads the first argument, so it relies on the parser requiring one for this command.
  const std::string& name = args.arguments[0];
  std::string ansi;
  // The name must be one plain folder name: "..", "a\b" or "x:" would point outside the undo
  // folder or form another path, so they are refused before any file call. It must also convert to
  // ANSI and be an existing folder inside the undo folder.
  bool plain = !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:*?\"<>|") == std::string::npos;
  DWORD attributes = plain && AnsiFromUtf8(name, ansi)
                         ? GetFileAttributesA((context.undoFolder + "\\" + ansi).c_str())
                         : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = "no undo set \"" + name + "\" in " + Utf8(context.undoFolder) + " (see \"kelvanec undo list\")";
    return kExitUsage;
  }
  // The restore gets the checked ANSI name. "set" in the document keeps the name as it was given.
  scanreg::RestoreReport report = scanreg::RestoreUndoSet(context.undoFolder, ansi);
  Json failed = Json::array();
  for (const std::string& what : report.failed) failed.push_back(Utf8(what));
  doc["set"] = name;
  doc["files"] = report.files;
  doc["restored"] = report.ok();
  doc["notRestored"] = failed;
  // Any file not restored makes the exit kExitPartial.
  return report.ok() ? kExitNothing : kExitPartial;
}

// Pairs a command's words with its handler. The names must match the CommandInfo names exactly,
// since RunMain looks the handler up by parsed.command->name and calls the result without a null
// check.
struct Handler {
  const char* name;
  CommandHandler run;
};
const Handler kHandlers[] = {
    {"report", RunReport},
    {"startup list", RunStartupList},
    {"startup disable", RunStartupDisable},
    {"startup enable", RunStartupEnable},
    {"scan registry", RunScanRegistry},
    {"scan files", RunScanFiles},
    {"remove", RunRemove},
    {"software list", RunSoftwareList},
    {"undo list", RunUndoList},
    {"undo restore", RunUndoRestore},
};

}  // namespace

// Linear search by exact name; returns nullptr when no handler has the name.
CommandHandler HandlerOf(const std::string& name) {
  for (const Handler& h : kHandlers)
    if (name == h.name) return h.run;
  return nullptr;
}

// ---- the program ---------------------------------------------------------------------------

namespace {

// Set by the console control handler, which the system runs on a thread of its own, and read by
// the engines through Context::stop; hence atomic.
std::atomic<bool> g_stop{false};

BOOL WINAPI OnConsoleBreak(DWORD) {
  // Engines poll the flag and end at their next item; the partial result is written.
  g_stop.store(true);
  // TRUE tells the system the event was handled, so the default handler does not end the process
  // and the partial document can still be written.
  return TRUE;
}

void Message(const std::string& text) {
  // Every diagnostic goes to stderr with the program prefix and is flushed at once, kept apart
  // from the document.
  fputs(("kelvanec: " + text + "\n").c_str(), stderr);
  fflush(stderr);
}

std::string ProgramFolder() {
  char path[MAX_PATH] = {};
  // GetModuleFileNameA returns MAX_PATH when the path was cut short. The length is then treated as
  // 0, the folder is empty and "." is used. "C:\Tools\kelvanec.exe" gives "C:\Tools".
  DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length < MAX_PATH ? length : 0);
  size_t slash = folder.find_last_of('\\');
  return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

// While alive, the process's standard output and error handles (those that
// child processes inherit) are NUL; our own writes go through the C runtime,
// which keeps the handles it started with.
class QuietChildren {
public:
  QuietChildren() {
    // The NUL handle is made inheritable so child processes receive it. If it cannot be opened,
    // nothing is swapped and the destructor does nothing.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    nul_ = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, 0, nullptr);
    if (nul_ == INVALID_HANDLE_VALUE) return;
    // The previous handles are kept so the destructor can put them back.
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    err_ = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, nul_);
    SetStdHandle(STD_ERROR_HANDLE, nul_);
  }
  ~QuietChildren() {
    if (nul_ == INVALID_HANDLE_VALUE) return;
    SetStdHandle(STD_OUTPUT_HANDLE, out_);
    SetStdHandle(STD_ERROR_HANDLE, err_);
    CloseHandle(nul_);
  }
  // Not copyable: a copy would restore the handles and close the NUL handle a second time.
  QuietChildren(const QuietChildren&) = delete;
  QuietChildren& operator=(const QuietChildren&) = delete;

private:
  HANDLE nul_ = INVALID_HANDLE_VALUE;
  HANDLE out_ = nullptr;
  HANDLE err_ = nullptr;
};

// Help text goes to stdout and is flushed at once.
void PrintText(const std::string& text) {
  fputs(text.c_str(), stdout);
  fflush(stdout);
}

}  // namespace

// Runs in this order: parse, help, format, paths, console handler, command, output. Every argument
// error exits kExitUsage before the console handler is installed or any command runs.
int RunMain(const std::vector<std::string>& args) {
  ParsedArgs parsed;
  std::string error;
  if (!ParseArgs(args, parsed, error)) {
    Message(error);
    // When the command words were known, the hint points at that command's own help.
    Message(parsed.command ? "see \"kelvanec " + std::string(parsed.command->name) + " --help\""
                           : std::string("see \"kelvanec --help\""));
    return kExitUsage;
  }
  if (parsed.help) {
    PrintText(parsed.command ? parsed.command->usage : ProgramUsage());
    return kExitNothing;
  }
  Format format = Format::Json;
  // The format defaults to json. The message quotes the option's value exactly as given.
  if (!ParseFormat(parsed.Value("--format", "json"), format)) {
    Message("unknown format \"" + parsed.Value("--format") + "\" (json, csv or text)");
    return kExitUsage;
  }
  // All paths start from the program's own folder. --settings and --undo-folder can replace two of
  // them.
  Context context;
  context.installDir = ProgramFolder();
  context.settingsFile = context.installDir + "\\kelvane.ini";
  context.languageFile = context.installDir + "\\Lang\\default.lng";
  context.undoFolder = context.installDir + "\\undo";
  context.stop = &g_stop;
  std::string settings = parsed.Value("--settings");
  if (!settings.empty()) {
    // The file must exist and not be a folder. Its ANSI form is written straight into
    // settingsFile.
    DWORD attributes = AnsiFromUtf8(settings, context.settingsFile) ? GetFileAttributesA(context.settingsFile.c_str())
                                                                     : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      Message("no settings file \"" + settings + "\"");
      return kExitUsage;
    }
    // The profile functions look for a bare name in the Windows folder.
    char full[MAX_PATH] = {};
    // If GetFullPathNameA fails, the path is kept as given.
    if (GetFullPathNameA(context.settingsFile.c_str(), MAX_PATH, full, nullptr)) context.settingsFile = full;
  }
  std::string undo = parsed.Value("--undo-folder");
  if (!undo.empty()) {
    char full[MAX_PATH] = {};
    if (!AnsiFromUtf8(undo, context.undoFolder) ||
        !GetFullPathNameA(context.undoFolder.c_str(), MAX_PATH, full, nullptr)) {
      Message("the undo folder \"" + undo + "\" cannot be used");
      return kExitUsage;
    }
    context.undoFolder = full;
    while (context.undoFolder.size() > 3 && context.undoFolder.back() == '\\') context.undoFolder.pop_back();
  }
  SetConsoleCtrlHandler(OnConsoleBreak, TRUE);

  // Relies on ParseArgs having set a command whenever it succeeds without asking for help.
  Json doc = DocumentHead(parsed.command->name);
  int code = kExitUsage;
  {
    // Programs the engines start (the registry editor) inherit the standard
    // handles and may write to them: they get NUL, so that nothing but the
    // document reaches our output.
    QuietChildren quiet;
    // The handler runs inside this block, so the standard handles are restored before the output
    // is written.
    code = HandlerOf(parsed.command->name)(context, parsed, doc, error);
  }
  // A usage error from a handler prints only the message; no document is written.
  if (code == kExitUsage) {
    Message(error);
    return code;
  }
  // The exit code goes into the document as well as being returned.
  doc["exitCode"] = code;
  std::string text = Render(doc, format);
  // If the output cannot be written, kExitPartial replaces the command's own code, even when the
  // command changed the system.
  if (!WriteOutput(text, parsed.Value("--out"), error)) {
    Message("the output could not be written: " + error);
    return kExitPartial;
  }
  return code;
}

}  // namespace cli
