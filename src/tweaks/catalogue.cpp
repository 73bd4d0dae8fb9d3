/*
 * Holds the fixed catalogue of settings the tweak pages show: tables of switches stored as
 * registry values, keys or boot-section entries, and tables of registry text fields. Each table is
 * wrapped in a GroupDef; kGroups lists the groups in GroupId order, and Group() looks them up by
 * index. kSections arranges the groups into six sections of tabs, and kReadOrder gives the order
 * in which the 14 table-backed groups are read. The rows are built by small helper functions, each
 * of which fills only the SwitchDef members its kind uses, so the tables stay one row per setting.
 */
#include "tweaks/catalogue.h"

namespace tweaks {
namespace {

// These are macros rather than constants so they can be joined to neighbouring string literals at
// compile time, as RECYCLE_BIN is in the 394, 395, 1292 and 1293 rows.
#define PE "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer"
#define PS "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System"
#define PN "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Network"
#define MEMORY_MANAGEMENT "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management"
#define RECYCLE_BIN "{645FF040-5081-101B-9F08-00AA002F954E}"

// Short aliases for the three roots keep each table row on one line; boot-section rows pass no
// root at all.
const HKEY CR = HKEY_CLASSES_ROOT;
const HKEY CU = HKEY_CURRENT_USER;
const HKEY LM = HKEY_LOCAL_MACHINE;

// Builds a SwitchKind::Flag row and sets only `on`, which defaults to 1; every other member keeps
// the SwitchDef default. For example, the 401 row passes 2, so DisableMSI is written as 2 when it
// is on.
SwitchDef Flag(const char* label, HKEY root, const char* key, const char* value, DWORD on = 1) {
  SwitchDef s{label, root, key, value, SwitchKind::Flag};
  s.on = on;
  return s;
}

// The general form, for kinds whose on and off values both matter. For MaskBit and AttributeBit
// rows, `on` carries the bit, so AutoRunBit("406", 0x04) gives on = 4 and off = 0.
SwitchDef Kind(const char* label, HKEY root, const char* key, const char* value, SwitchKind kind,
               DWORD on = 1, DWORD off = 0) {
  SwitchDef s{label, root, key, value, kind};
  s.on = on;
  s.off = off;
  return s;
}

// Builds a StringFlag row whose two states are text values. For example, the 1290 row stores "2"
// for on and "0" for off.
SwitchDef Text(const char* label, HKEY root, const char* key, const char* value, const char* onText,
               const char* offText) {
  SwitchDef s{label, root, key, value, SwitchKind::StringFlag};
  s.onText = onText;
  s.offText = offText;
  return s;
}

// Builds a Presence row that carries the exact data to write: its registry type, a pointer and a
// byte count. The row keeps only the pointer, so `data` must have static storage, like the arrays
// below. For strings the count includes the terminating zero, so sizeof kSixteen is 3.
SwitchDef Present(const char* label, HKEY root, const char* key, const char* value, DWORD type,
                  const BYTE* data, DWORD size) {
  SwitchDef s{label, root, key, value, SwitchKind::Presence};
  s.dataType = type;
  s.data = data;
  s.dataSize = size;
  return s;
}

// Boot-section switches have no registry root and share the key kBootSection; the value is the
// entry name. `missingMeans` is stored as `off`, and only the DrvSpace and BootKeys rows pass 1.
SwitchDef Boot(const char* label, const char* name, DWORD missingMeans = 0) {
  return Kind(label, nullptr, kBootSection, name, SwitchKind::IniSwitch, 1, missingMeans);
}

// The byte buffers that Present rows point at; they live for the whole program, so the rows'
// pointers stay valid.
const BYTE kEmptyString[] = {0};
const BYTE kSixteen[] = {'1', '6', 0};
const BYTE kAllOnes[] = {0xFF, 0xFF, 0xFF, 0xFF};
// Two scan-code mappings that turn off the left and right Windows keys.
const BYTE kScancodeMap[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x5B, 0xE0, 0x00, 0x00, 0x5C, 0xE0, 0x00, 0x00, 0x00, 0x00};

const SwitchDef kDesktop[] = {
    Present("384", CR, "lnkfile", "IsShortcut", REG_SZ, kEmptyString, sizeof kEmptyString),
    Present("385", CR, "piffile", "IsShortcut", REG_SZ, kEmptyString, sizeof kEmptyString),
    Flag("386", CU, "Control Panel\\Desktop", "PaintDesktopVersion"),
    Flag("387", CU, PE, "NoDesktop"),
    Flag("388", CU, PE, "NoActiveDesktop"),
    Flag("389", CU, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", "ShowInfoTip"),
    Present("390", CU, "Control Panel\\Desktop\\WindowMetrics", "Shell Icon BPP", REG_SZ, kSixteen,
            sizeof kSixteen),
    Text("1290", CU, "Control Panel\\Keyboard", "InitialKeyboardIndicators", "2", "0"),
    [] {
      // No helper builds an ExpandedName row, so the record is assembled here. Only onText is set,
      // and it holds %USERNAME% and %COMPUTERNAME% placeholders.
      SwitchDef s{"1294", CR, "CLSID\\{20D04FE0-3AEA-1069-A2D8-08002B30309D}", "LocalizedString",
                  SwitchKind::ExpandedName};
      s.onText = "%USERNAME% on %COMPUTERNAME%";
      return s;
    }(),
};

// Rows 1292 and 1293 share the key and the value Attributes. They differ only in the bit (0x10
// against 0x20) and carry the same off value, 0x20000140.
const SwitchDef kExplorerRecycleBin[] = {
    Flag("391", CU, PE, "NoNetHood"),
    Flag("392", CU, PN, "NoEntireNetwork"),
    Flag("393", LM, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\NonEnum",
         "{450D8FBA-AD25-11D0-98A8-0800361B1103}"),
    Kind("394", LM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace\\" RECYCLE_BIN,
         nullptr, SwitchKind::KeyAbsent),
    Kind("395", LM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\" RECYCLE_BIN,
         nullptr, SwitchKind::KeyPresent),
    Kind("1292", CR, "CLSID\\" RECYCLE_BIN "\\ShellFolder", "Attributes", SwitchKind::AttributeBit, 0x10,
         0x20000140),
    Kind("1293", CR, "CLSID\\" RECYCLE_BIN "\\ShellFolder", "Attributes", SwitchKind::AttributeBit, 0x20,
         0x20000140),
    Text("1291", CU, "Control Panel\\Desktop\\WindowMetrics", "MinAnimate", "1", "0"),
    Flag("1306", CU, PE, "HideClock"),
};

// NoManageMyComputerVerb and HideClock use PE, while the DisableTaskMgr and DisableRegistryTools
// rows use the Policies\System key.
const SwitchDef kSystem[] = {
    Flag("396", CU, PE, "NoManageMyComputerVerb"),
    Flag("397", CU, PS, "DisableTaskMgr"),
    Flag("398", CU, PS, "DisableRegistryTools"),
    Flag("399", LM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Network", "DisablePwdCaching"),
    Flag("400", CU, PE, "NoLowDiskSpaceChecks"),
    Flag("401", LM, "Software\\Policies\\Microsoft\\Windows\\Installer", "DisableMSI", 2),
    Flag("402", CU, "Control Panel\\Desktop", "SmoothScroll"),
    Flag("403", LM, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer", "AlwaysUnloadDLL"),
    Text("1289", LM, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "RegDone", "1", "0"),
};

// Each of the seven rows made this way controls one bit of the single NoDriveTypeAutoRun value,
// from 0x01 to 0x40, with off = 0.
SwitchDef AutoRunBit(const char* label, DWORD bit) {
  return Kind(label, CU, PE, "NoDriveTypeAutoRun", SwitchKind::MaskBit, bit, 0);
}

const SwitchDef kAutoRun[] = {
    AutoRunBit("404", 0x01), AutoRunBit("405", 0x02), AutoRunBit("406", 0x04), AutoRunBit("407", 0x08),
    AutoRunBit("408", 0x10), AutoRunBit("409", 0x20), AutoRunBit("410", 0x40),
    Flag("411", LM, "SYSTEM\\CurrentControlSet\\Services\\Cdrom", "AutoRun"),
    [] {
      // A DefaultIsPlay row addresses the unnamed default value (the empty name) and also carries
      // a second location, CR\AudioCD\shell, in root2 and key2. "play" is its on text.
      SwitchDef s{"412", LM, "SYSTEM\\CurrentControlSet\\Services\\Cdrom\\SOFTWARE\\Classes\\AudioCD\\Shell", "",
                  SwitchKind::DefaultIsPlay};
      s.onText = "play";
      s.root2 = CR;
      s.key2 = "AudioCD\\shell";
      return s;
    }(),
};

// Twelve boot-section entries, all built by Boot; 419 and 423 are the two whose off value is 1.
const SwitchDef kBootOptions[] = {
    Boot("413", "BootMulti"), Boot("414", "BootGUI"),   Boot("415", "DoubleBuffer"),
    Boot("416", "BootWarn"),  Boot("417", "Logo"),      Boot("418", "DblSpace"),
    Boot("419", "DrvSpace", 1), Boot("420", "LoadTop"), Boot("421", "NetWork"),
    Boot("422", "DisableLog"), Boot("423", "BootKeys", 1), Boot("424", "SystemReg"),
};

// Besides plain flags, this table mixes a ZeroOrAbsent row (1301), a Presence row of four 0xFF
// bytes as a REG_DWORD (1303) and an ExactDword row (1305) that is on only at 512, with off 0.
const SwitchDef kDisksMemory[] = {
    Flag("1298", LM, "System\\CurrentControlSet\\Services\\Dmadmin\\Parameters", "EnableDynamicConversionFor1394"),
    Flag("1299", LM, "SYSTEM\\CurrentControlSet\\Services\\Atapi\\Parameters", "EnableBigLba"),
    Flag("1300", LM, "System\\CurrentControlSet\\Control\\Class\\{4D36E96A-E325-11CE-BFC1-08002BE10318}\\0000",
         "EnableUDMA66"),
    Kind("1301", LM, "System\\CurrentControlSet\\Services\\LanmanServer\\Parameters", "DiskSpaceThreshold",
         SwitchKind::ZeroOrAbsent),
    Flag("1302", CU, PE, "NoCDBurning"),
    Present("1303", LM, MEMORY_MANAGEMENT, "LargePageMinimum", REG_DWORD, kAllOnes, sizeof kAllOnes),
    Flag("1304", LM, MEMORY_MANAGEMENT, "DisablePagingExecutive"),
    Kind("1305", LM, MEMORY_MANAGEMENT, "SecondLevelDataCache", SwitchKind::ExactDword, 512, 0),
    Flag("1325", LM, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", "DisableTaskOffload"),
};

// The 1295 row writes kScancodeMap as REG_BINARY under LM, so it affects the whole machine, unlike
// the per-user rows above it.
const SwitchDef kStartMenu[] = {
    Flag("425", CU, PE, "NoStartMenuPinnedList"),
    Flag("426", CU, PE, "NoStartMenuMFUprogramsList"),
    Flag("427", CU, PE, "NoUserNameInStartMenu"),
    Flag("428", CU, PE, "StartmenuLogoff"),
    Flag("429", CU, PE, "NoStartMenuSubFolders"),
    Flag("430", CU, PE, "NoCommonGroups"),
    Flag("431", CU, PE, "NoRecentDocsMenu"),
    Flag("432", CU, PE, "ClearRecentDocsOnExit"),
    Present("1295", LM, "SYSTEM\\CurrentControlSet\\Control\\Keyboard Layout", "Scancode Map", REG_BINARY,
            kScancodeMap, sizeof kScancodeMap),
};

// The NoCommonGroups value here is also the 430 row in kStartMenu. Both rows address the same
// registry value, so a change shown under either tab affects the other.
const SwitchDef kRestrictions[] = {
    Flag("437", CU, PE, "NoNetworkConnections"), Flag("438", CU, PE, "NoFavoritesMenu"),
    Flag("439", CU, PE, "NoRun"),                Flag("440", CU, PE, "NoFind"),
    Flag("441", CU, PE, "NoClose"),              Flag("442", CU, PE, "NoCommonGroups"),
    Flag("443", CU, PE, "NoSetFolders"),         Flag("1307", CU, PE, "NoSMHelp"),
    Flag("1308", CU, PE, "NoChangeStartMenu"),
};

// NoActiveDesktop (449) also appears in kDesktop as 388. The 1309 row writes 3 rather than 1.
const SwitchDef kExplorerRestrictions[] = {
    Flag("444", CU, PE, "NoViewContextMenu"),
    Flag("445", CU, PE, "NoFileMenu"),
    // Every drive letter but C:.
    Kind("446", CU, PE, "NoDrives", SwitchKind::NonZeroFlag, 0xFFFFFFFB, 0),
    Flag("447", CU, PE, "NoControlPanel"),
    Flag("448", CU, PE, "NoShellSearchButton"),
    Flag("449", CU, PE, "NoActiveDesktop"),
    Flag("1309", CU, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\3", "1803", 3),
    Flag("1310", CU, PE, "NoToolbarCustomize"),
    Flag("1311", CU, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache", "Persistent"),
};

// Mixes per-user policy flags under PN and PS with machine-wide service parameters under LM.
const SwitchDef kNetworkSecurity[] = {
    Flag("450", CU, PN, "NoNetSetup"),
    Flag("451", CU, PS, "NoSecCpl"),
    Flag("452", CU, PN, "NoWorkgroupContents"),
    Flag("453", CU, PS, "DisableChangePassword"),
    Flag("454", CU, PS, "DisableLockWorkstation"),
    Flag("1312", LM, "SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Parameters", "Hidden"),
    Flag("1313", LM, "SYSTEM\\CurrentControlSet\\Control\\LSA", "RestrictAnonymous"),
    Flag("1314", LM, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters", "PerformRouterDiscovery"),
    Flag("1315", CU, PE, "NoRecentDocsNetHood"),
};

// Printer policies, with two rows (1318, 1319) that address non-policy keys.
const SwitchDef kPrinters[] = {
    Flag("433", CU, PE, "NoPrinterTabs"),
    Flag("434", CU, PE, "NoDeletePrinter"),
    Flag("435", CU, PE, "NoAddPrinter"),
    Flag("436", CU, PE, "NoPrinters"),
    Flag("1316", LM, "SOFTWARE\\Policies\\Microsoft\\Windows NT\\Printers", "DisableWebPrinting"),
    Flag("1317", LM, "System\\CurrentControlSet\\Control\\Print", "DisableServerThread"),
    Flag("1318", LM, "SYSTEM\\CurrentControlSet\\Control\\Print", "BeepEnabled"),
    Flag("1319", CU, "Software\\Microsoft\\Office\\10.0\\Word\\Options", "NoWideTextPrinting"),
    Flag("1320", LM, "SYSTEM\\CurrentControlSet\\Control\\Print\\Providers", "EventLog"),
};

// Display-page restrictions under PS, followed by four rows (1321 to 1324) under PE or PS.
const SwitchDef kDisplay[] = {
    Flag("455", CU, PS, "NoDispCpl"),
    Flag("456", CU, PS, "NoDispBackgroundPage"),
    Flag("457", CU, PS, "NoDispScrSavPage"),
    Flag("458", CU, PS, "NoDispAppearancePage"),
    Flag("459", CU, PS, "NoDispSettingsPage"),
    Flag("1321", CU, PE, "NoChangeAnimation"),
    Flag("1322", CU, PE, "NoChangeKeyboardNavigationIndicators"),
    Flag("1323", CU, PE, "NoThemesTab"),
    Flag("1324", CU, PS, "NoVisualStyleChoice"),
};

// Captions 367 to 371 name the five fields; 366 heads the group.
const FieldDef kRegistration[] = {
    {"367", LM, kRegistrationKey, "RegisteredOwner", kFieldRegistrationKey},
    {"368", LM, kRegistrationKey, "RegisteredOrganization", kFieldRegistrationKey},
    {"369", LM, kRegistrationKey, "ProductName", kFieldRegistrationKey},
    {"370", LM, kRegistrationKey, "ProductId", kFieldRegistrationKey},
    {"371", LM, kRegistrationKey, "ProductKey", kFieldRegistrationKey | kFieldOnlyWhenSet},
};

// Defined as macros like PE above, so they can serve as literal arguments in the table below.
#define SETUP "Software\\Microsoft\\Windows\\CurrentVersion\\SetUp"
#define VERSION "Software\\Microsoft\\Windows\\CurrentVersion"
#define SHELL_FOLDERS "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"

// These rows carry no caption (the label is null). ServicePackSourcePath is the only one marked
// kFieldOnlyWhenSet.
const FieldDef kSystemFolders[] = {
    {nullptr, LM, SETUP, "SourcePath", kFieldPlain},
    {nullptr, LM, SETUP, "ServicePackSourcePath", kFieldOnlyWhenSet},
    {nullptr, LM, VERSION, "ProgramFilesDir", kFieldPlain},
    {nullptr, LM, VERSION, "CommonFilesDir", kFieldPlain},
    {nullptr, CU, SHELL_FOLDERS, "Cache", kFieldPlain},
    {nullptr, CU, SHELL_FOLDERS, "Cookies", kFieldPlain},
    {nullptr, CU, SHELL_FOLDERS, "History", kFieldPlain},
    {nullptr, CU, SHELL_FOLDERS, "Personal", kFieldPlain},
    {nullptr, CU, SHELL_FOLDERS, "Recent", kFieldPlain},
    {nullptr, CU, SHELL_FOLDERS, "SendTo", kFieldPlain},
    {nullptr, CU, SHELL_FOLDERS, "Startup", kFieldPlain},
    {nullptr, CU, SHELL_FOLDERS, "Fonts", kFieldPlain},
};

// The array size N is deduced from the table itself, so the row count stored in the group cannot
// drift from the table. The field-table members are left null and zero.
template <size_t N>
GroupDef Switches(GroupId id, const SwitchDef (&table)[N]) {
  return {id, GroupKind::Switches, true, table, N, nullptr, 0};
}
// The mirror of Switches: the switch table is left null and zero, and the field table is recorded
// with its deduced count.
template <size_t N>
GroupDef Fields(GroupId id, const FieldDef (&table)[N]) {
  return {id, GroupKind::Fields, true, nullptr, 0, table, N};
}
// List groups carry no tables. `applyEnabled` is passed explicitly, and among the rows below only
// Applets sets it to true.
GroupDef List(GroupId id, bool applyEnabled) {
  return {id, GroupKind::List, applyEnabled, nullptr, 0, nullptr, 0};
}

// Indexed by GroupId.
const GroupDef kGroups[] = {
    Fields(GroupId::Registration, kRegistration),
    Fields(GroupId::SystemFolders, kSystemFolders),
    Switches(GroupId::Desktop, kDesktop),
    Switches(GroupId::ExplorerRecycleBin, kExplorerRecycleBin),
    List(GroupId::ScreenSavers, false),
    List(GroupId::FileTypeActions, false),
    List(GroupId::NewMenuItems, false),
    Switches(GroupId::System, kSystem),
    Switches(GroupId::AutoRun, kAutoRun),
    Switches(GroupId::BootOptions, kBootOptions),
    List(GroupId::Drivers, false),
    Switches(GroupId::DisksMemory, kDisksMemory),
    Switches(GroupId::StartMenu, kStartMenu),
    Switches(GroupId::Restrictions, kRestrictions),
    Switches(GroupId::ExplorerRestrictions, kExplorerRestrictions),
    Switches(GroupId::NetworkSecurity, kNetworkSecurity),
    Switches(GroupId::Printers, kPrinters),
    Switches(GroupId::Display, kDisplay),
    List(GroupId::Applets, true),
};
// This catches a missing or extra row, but not rows out of order. Group() indexes by position, so
// each row must sit at its own GroupId.
static_assert(sizeof kGroups / sizeof kGroups[0] == static_cast<size_t>(GroupId::Applets) + 1,
              "one group record per GroupId");

// Each tab pairs a caption string with the group it shows. A group may appear in only one tab
// here.
const TabDef kSection1[] = {{"460", GroupId::Registration}, {"461", GroupId::SystemFolders}};
const TabDef kSection2[] = {{"463", GroupId::Desktop},
                            {"462", GroupId::ExplorerRecycleBin},
                            {"1281", GroupId::ScreenSavers},
                            {"1326", GroupId::FileTypeActions},
                            {"136", GroupId::NewMenuItems}};
const TabDef kSection3[] = {{"464", GroupId::System},
                            {"465", GroupId::AutoRun},
                            {"466", GroupId::BootOptions},
                            {"1239", GroupId::Drivers},
                            {"1297", GroupId::DisksMemory}};
const TabDef kSection4[] = {{"467", GroupId::StartMenu}};
const TabDef kSection5[] = {{"468", GroupId::Restrictions},
                            {"469", GroupId::ExplorerRestrictions},
                            {"470", GroupId::NetworkSecurity},
                            {"471", GroupId::Printers},
                            {"472", GroupId::Display}};
const TabDef kSection6[] = {{"473", GroupId::Applets}};

}  // namespace

// The tab counts are written by hand (2, 5, 5, 1, 5, 1) and must match the sizes of kSection1 to
// kSection6 when a tab is added or removed.
const SectionDef kSections[kSectionCount] = {
    {"352", "353", kSection1, 2}, {"354", "355", kSection2, 5}, {"356", "357", kSection3, 5},
    {"358", "359", kSection4, 1}, {"360", "361", kSection5, 5}, {"362", "363", kSection6, 1},
};

// Lists exactly the 2 Fields groups and the 12 Switches groups, leaving out the List groups.
// Unlike kGroups, Printers is read before Restrictions.
const GroupId kReadOrder[14] = {
    GroupId::Registration, GroupId::SystemFolders, GroupId::Desktop,      GroupId::ExplorerRecycleBin,
    GroupId::System,       GroupId::AutoRun,       GroupId::BootOptions,  GroupId::DisksMemory,
    GroupId::StartMenu,    GroupId::Printers,      GroupId::Restrictions, GroupId::ExplorerRestrictions,
    GroupId::NetworkSecurity, GroupId::Display,
};

// Does no range check, so `id` must be a valid GroupId no greater than Applets.
const GroupDef& Group(GroupId id) { return kGroups[static_cast<size_t>(id)]; }

}  // namespace tweaks
