#pragma once
// The Tweak UI catalogue as data: the six sections with their tabs, the
// groups the tabs select, every switch of every switch group (where it lives,
// how it is read and written) and the edit fields of the Registration and
// System folders groups. Labels are language keys kept as plain strings; the
// page looks their texts up.
#include <windows.h>

#include <cstddef>

namespace tweaks {

enum class GroupId {
  Registration,
  SystemFolders,
  Desktop,
  ExplorerRecycleBin,
  ScreenSavers,
  FileTypeActions,
  NewMenuItems,
  System,
  AutoRun,
  BootOptions,
  Drivers,
  DisksMemory,
  StartMenu,
  Restrictions,
  ExplorerRestrictions,
  NetworkSecurity,
  Printers,
  Display,
  Applets,
};

// What a group holds; the page shows check boxes, edit fields or a list.
enum class GroupKind { Switches, Fields, List };

// How one check box maps onto its registry value, key or INI key.
enum class SwitchKind {
  Flag,             // REG_DWORD; checked when the low byte is `on`; writes `on` or `off`
  NonZeroFlag,      // REG_DWORD; checked when the low byte is non-zero; writes `on` or `off`
  ExactDword,       // REG_DWORD; checked when the whole DWORD is `on`; writes `on` or `off`
  ZeroOrAbsent,     // checked when the value exists and its first byte is 0; writes 0 or deletes
  StringFlag,       // REG_SZ; checked when the first character is onText[0]; writes onText or offText
  Presence,         // checked when the value exists; created with `data`, deleted when unchecked
  ExpandedName,     // checked when the value exists and starts with '%'; writes onText as REG_EXPAND_SZ
  KeyAbsent,        // checked when the key does not exist; checking deletes the key
  KeyPresent,       // checked when the key exists; checking creates the key
  AttributeBit,     // one bit of a 4-byte attribute value shared by several boxes (base `off`)
  MaskBit,          // one bit `on` of a DWORD bit mask shared by several boxes
  DefaultIsPlay,    // the default value equals "play"; also written to a second key
  IniSwitch,        // INI key of the boot file; `off` is the number a missing key means
};

struct SwitchDef {
  const char* label;     // language key of the check box
  HKEY root;             // HKEY_CLASSES_ROOT, HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE; null for INI
  const char* key;       // key path, or INI section
  const char* value;     // value name ("" = default value), INI key; null for key switches
  SwitchKind kind;
  DWORD on = 1;
  DWORD off = 0;
  const char* onText = nullptr;
  const char* offText = nullptr;
  DWORD dataType = REG_NONE;  // Presence: the data created
  const BYTE* data = nullptr;
  DWORD dataSize = 0;
  HKEY root2 = nullptr;       // DefaultIsPlay: the second key
  const char* key2 = nullptr;
};

// Edit fields. The Registration fields live in the first of two version keys
// that holds "RegisteredOwner".
enum FieldFlags : unsigned {
  kFieldPlain = 0,
  kFieldRegistrationKey = 1,  // key chosen at run time (see RegistrationKey)
  kFieldOnlyWhenSet = 2,      // disabled unless the value is non-empty; written only when non-empty
};

struct FieldDef {
  const char* caption;  // language key of the caption, null when the page names it
  HKEY root;
  const char* key;
  const char* value;
  unsigned flags;
};

struct GroupDef {
  GroupId id;
  GroupKind kind;
  bool applyEnabled;  // Apply is disabled for Drivers, New-menu items, Screen savers, File-type actions
  const SwitchDef* switches;
  size_t switchCount;
  const FieldDef* fields;
  size_t fieldCount;
};

struct TabDef {
  const char* label;
  GroupId group;
};

struct SectionDef {
  const char* label;
  const char* tooltip;
  const TabDef* tabs;
  size_t tabCount;
};

inline constexpr size_t kSectionCount = 6;
extern const SectionDef kSections[kSectionCount];

// The order in which the page reads the groups when it is built.
extern const GroupId kReadOrder[14];

const GroupDef& Group(GroupId id);

// The two version keys of the Registration group, tried in this order.
inline constexpr const char* kRegistrationKey = "Software\\Microsoft\\Windows\\CurrentVersion";
inline constexpr const char* kRegistrationKeyNt = "Software\\Microsoft\\Windows NT\\CurrentVersion";

// The boot file of the Boot options group and its section.
inline constexpr const char* kBootFile = "c:\\msdos.sys";
inline constexpr const char* kBootSection = "Options";

// Texts of the Apply button, its question and its result boxes.
inline constexpr const char* kApplyLabel = "364";
inline constexpr const char* kApplyTooltip = "365";
inline constexpr const char* kApplyQuestion = "475";
inline constexpr const char* kQuestionCaption = "55";
inline constexpr const char* kAppliedText = "273";
inline constexpr const char* kAppliedCaption = "274";
inline constexpr const char* kHelpLabel = "10";
inline constexpr const char* kHelpTooltip = "11";
inline constexpr int kHelpContext = 17;

// ---- the list groups ---------------------------------------------------------

struct ColumnDef {
  const char* label;
  int width;
};

struct ButtonDef {
  const char* label;
  const char* tooltip;  // null when the button has none
};

struct ListDef {
  GroupId group;
  const ColumnDef* columns;
  size_t columnCount;
  bool checkBoxes;  // check box per row (state image 2 checked, 1 unchecked)
  int sortColumn;   // sorted ascending, ignoring case, after every fill
};

inline constexpr ColumnDef kAppletColumns[] = {{"491", 150}, {"492", 220}, {"1234", 300}};
inline constexpr ColumnDef kNewMenuColumns[] = {{"193", 100}, {"207", 235}};
inline constexpr ColumnDef kFileTypeColumns[] = {{"277", 170}, {"1328", 180}};
inline constexpr ColumnDef kScreenSaverColumns[] = {{"1282", 140}, {"191", 60}, {"1234", 143}};

inline constexpr ListDef kLists[] = {
    {GroupId::Applets, kAppletColumns, 3, true, 1},
    {GroupId::NewMenuItems, kNewMenuColumns, 2, true, 0},
    {GroupId::FileTypeActions, kFileTypeColumns, 2, false, 0},
    {GroupId::ScreenSavers, kScreenSaverColumns, 3, false, 0},
};

// Buttons of the list groups.
inline constexpr ButtonDef kAppletApply = {"1230", "1231"};
inline constexpr ButtonDef kAppletOpen = {"6", "1232"};
inline constexpr ButtonDef kAppletDelete = {"282", "1233"};
inline constexpr ButtonDef kNewMenuAdd = {"7650", "288"};
inline constexpr ButtonDef kNewMenuRemove = {"282", "275"};
inline constexpr ButtonDef kFileTypeRefresh = {"318", nullptr};
inline constexpr ButtonDef kFileTypeRemove = {"282", nullptr};
inline constexpr ButtonDef kScreenSaverDelete = {"282", "1286"};
inline constexpr ButtonDef kScreenSaverTest = {"1284", "1287"};
inline constexpr ButtonDef kScreenSaverSettings = {"1285", "1288"};

// Texts of the list groups' boxes.
inline constexpr const char* kNoSelectionText = "52";      // caption kWarningCaption
inline constexpr const char* kWarningCaption = "53";
inline constexpr const char* kDeleteFileQuestion = "9500"; // %s: the file's name
inline constexpr const char* kOpenNoSelectionText = "1236";
inline constexpr const char* kAddItemTitle = "351";        // open-file dialog title
inline constexpr const char* kNoExtensionText = "493";     // caption: the file name
inline constexpr const char* kRemoveItemQuestion = "300";  // + extension + "\"?"
inline constexpr const char* kRemoveVerbQuestion = "1329"; // + verb + "\"?"

}  // namespace tweaks
