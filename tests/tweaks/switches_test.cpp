/*
 * Tests the switch and field catalogue of the tweaks engine: the section and tab tables, reading
 * check boxes from registry values, keys and the boot file, and applying changes back. Most tests
 * use a Target that mirrors each catalogue place under a scratch key as <scratch>\<root>\key,
 * while others run on the real keys of the test prefix. A SwitchGroup is built for one group: Read
 * sets each box's base state, set changes a box, and Apply writes only the boxes that differ from
 * their base, reporting how many were written and the labels that failed. Snapshots taken before
 * and after show that reading creates nothing and that writing touches only its own values.
 */
#include "tweaks/switches.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/testenv.h"
#include "tweaks/scratch.h"

using namespace tweaks;
using namespace tweaktest;

namespace {

const char* kPE = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";

// Puts the boot file on a path that no test creates, so tests that do not set their own boot file
// never write one.
Target ScratchTarget(const ScratchKey& scratch) {
  Target t;
  t.scratchRoot = HKEY_CURRENT_USER;
  t.scratchPath = scratch.path();
  t.bootFile = "Q:\\never\\msdos.sys";
  return t;
}

// The scratch copy of a catalogue place: <scratch>\<HKCR|HKCU|HKLM>\key.
std::string At(const ScratchKey& scratch, const char* root, const std::string& key) {
  return scratch / (std::string(root) + "\\" + key);
}

// The twelve groups that have check boxes; field groups and list groups are left out.
const GroupId kSwitchGroups[] = {GroupId::Desktop,      GroupId::ExplorerRecycleBin,   GroupId::System,
                                 GroupId::AutoRun,      GroupId::BootOptions,          GroupId::DisksMemory,
                                 GroupId::StartMenu,    GroupId::Restrictions,         GroupId::ExplorerRestrictions,
                                 GroupId::NetworkSecurity, GroupId::Printers,          GroupId::Display};

// ---------------------------------------------------------------------------
// The catalogue

TEST(Catalogue, EveryGroupOnOneTabAndTheTableSizes) {
  // Counts how often each group appears on any tab, so every group from 0 through Applets must be
  // found exactly once.
  std::multiset<int> seen;
  for (const auto& section : kSections)
    for (size_t t = 0; t < section.tabCount; ++t) seen.insert(static_cast<int>(section.tabs[t].group));
  for (int g = 0; g <= static_cast<int>(GroupId::Applets); ++g) EXPECT_EQ(seen.count(g), 1u) << "group " << g;

  struct Case { GroupId id; size_t switches; size_t fields; bool apply; };
  // Field groups have no switches, and list groups have Apply disabled, except for Applets.
  const Case cases[] = {
      {GroupId::Registration, 0, 5, true},  {GroupId::SystemFolders, 0, 12, true},
      {GroupId::Desktop, 9, 0, true},       {GroupId::ExplorerRecycleBin, 9, 0, true},
      {GroupId::System, 9, 0, true},        {GroupId::AutoRun, 9, 0, true},
      {GroupId::BootOptions, 12, 0, true},  {GroupId::DisksMemory, 9, 0, true},
      {GroupId::StartMenu, 9, 0, true},     {GroupId::Restrictions, 9, 0, true},
      {GroupId::ExplorerRestrictions, 9, 0, true}, {GroupId::NetworkSecurity, 9, 0, true},
      {GroupId::Printers, 9, 0, true},      {GroupId::Display, 9, 0, true},
      {GroupId::Drivers, 0, 0, false},      {GroupId::NewMenuItems, 0, 0, false},
      {GroupId::ScreenSavers, 0, 0, false}, {GroupId::FileTypeActions, 0, 0, false},
      {GroupId::Applets, 0, 0, true},
  };
  for (const auto& c : cases) {
    const GroupDef& g = Group(c.id);
    EXPECT_EQ(g.id, c.id);
    EXPECT_EQ(g.switchCount, c.switches) << static_cast<int>(c.id);
    EXPECT_EQ(g.fieldCount, c.fields) << static_cast<int>(c.id);
    EXPECT_EQ(g.applyEnabled, c.apply) << static_cast<int>(c.id);
  }
  EXPECT_EQ(TweakUndoSet(1700000000), "TweakEntries-1700000000");
  // The undo prefix is chosen from the root handle.
  EXPECT_EQ(TweakUndoPrefix(HKEY_LOCAL_MACHINE), "TweakHKLM");
  EXPECT_EQ(TweakUndoPrefix(HKEY_CLASSES_ROOT), "TweakHKCR");
  // Boot keys in box order.
  const char* boot[] = {"BootMulti", "BootGUI", "DoubleBuffer", "BootWarn", "Logo", "DblSpace",
                        "DrvSpace", "LoadTop", "NetWork", "DisableLog", "BootKeys", "SystemReg"};
  // The twelve boot keys match BootOptions' twelve switches, in the order of its boxes.
  for (size_t i = 0; i < 12; ++i) EXPECT_STREQ(Group(GroupId::BootOptions).switches[i].value, boot[i]);
}

// ---------------------------------------------------------------------------
// Reading

// Reading every group, on the scratch tree and on the prefix's real keys,
// creates nothing: no key, no value, no INI key.
TEST(Read, CreatesNothingAnywhere) {
  ScratchKey scratch("read");
  // The first half checks the scratch tree, which must not exist at all after every group has been
  // read.
  for (GroupId id : kSwitchGroups) SwitchGroup(id, ScratchTarget(scratch)).Read();
  for (GroupId id : {GroupId::Registration, GroupId::SystemFolders}) FieldGroup(id, ScratchTarget(scratch)).Read();
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, scratch.path()));

  // Real keys: whether each value or key exists is the same after reading.
  std::vector<bool> before;
  // For each switch with a root, records whether its value or key exists, plus the second place
  // when the switch has one.
  auto existence = [] {
    std::vector<bool> out;
    for (GroupId id : kSwitchGroups) {
      const GroupDef& g = Group(id);
      for (size_t i = 0; i < g.switchCount; ++i) {
        const SwitchDef& d = g.switches[i];
        if (!d.root) continue;
        out.push_back(d.value ? Exists(d.root, d.key, d.value) : KeyExists(d.root, d.key));
        if (d.key2) out.push_back(Exists(d.root2, d.key2, "") || KeyExists(d.root2, d.key2));
      }
    }
    return out;
  };
  before = existence();
  // Asserting the value is absent first is what lets the check after reading prove that reading
  // did not create it.
  ASSERT_FALSE(Exists(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced",
                      "ShowInfoTip"));
  // Without a target, the groups read the prefix's real keys.
  for (GroupId id : kSwitchGroups) SwitchGroup(id).Read();
  EXPECT_EQ(existence(), before);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced",
                      "ShowInfoTip"));
}

struct ReadCase {
  GroupId group;
  const char* label;
  DWORD type;
  std::vector<BYTE> data;  // empty with type REG_NONE: value missing
  bool checked;
};

// Dw gives the four little-endian bytes of a DWORD; Sz includes the terminating zero.
std::vector<BYTE> Dw(DWORD v) { return {BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)}; }
std::vector<BYTE> Sz(const char* s) { return std::vector<BYTE>(s, s + std::strlen(s) + 1); }

TEST(Read, KindsTable) {
  // 257 is 0x101, whose low byte is 1, so it reads checked like 1. AutoRun's 0x95 has bit 0x01 set
  // and 0x02 clear, which is why 404 reads checked and 405 unchecked.
  const ReadCase cases[] = {
      {GroupId::Desktop, "387", REG_DWORD, Dw(1), true},
      {GroupId::Desktop, "387", REG_DWORD, Dw(2), false},
      {GroupId::Desktop, "387", REG_DWORD, Dw(257), true},  // low byte decides
      {GroupId::Desktop, "387", REG_NONE, {}, false},
      {GroupId::System, "401", REG_DWORD, Dw(2), true},
      {GroupId::System, "401", REG_DWORD, Dw(1), false},
      {GroupId::ExplorerRestrictions, "1309", REG_DWORD, Dw(3), true},
      {GroupId::ExplorerRestrictions, "1309", REG_DWORD, Dw(1), false},
      {GroupId::ExplorerRestrictions, "446", REG_DWORD, Dw(4), true},
      {GroupId::ExplorerRestrictions, "446", REG_DWORD, Dw(0), false},
      {GroupId::Desktop, "1290", REG_SZ, Sz("2"), true},
      {GroupId::Desktop, "1290", REG_SZ, Sz("0"), false},
      {GroupId::ExplorerRecycleBin, "1291", REG_SZ, Sz("1"), true},
      {GroupId::Desktop, "390", REG_SZ, Sz("32"), true},
      {GroupId::Desktop, "1294", REG_EXPAND_SZ, Sz("%USERNAME% on %COMPUTERNAME%"), true},
      {GroupId::Desktop, "1294", REG_SZ, Sz("@%SystemRoot%\\system32\\shell32.dll,-9216"), false},
      {GroupId::ExplorerRecycleBin, "1292", REG_BINARY, Dw(0x20000150), true},
      {GroupId::ExplorerRecycleBin, "1293", REG_BINARY, Dw(0x20000150), false},
      {GroupId::ExplorerRecycleBin, "1293", REG_BINARY, Dw(0x20000170), true},
      {GroupId::ExplorerRecycleBin, "1292", REG_BINARY, Dw(0x20000158), false},  // unknown set
      {GroupId::AutoRun, "404", REG_DWORD, Dw(0x95), true},
      {GroupId::AutoRun, "405", REG_DWORD, Dw(0x95), false},
      {GroupId::AutoRun, "410", REG_BINARY, Dw(0x40), true},
      {GroupId::AutoRun, "412", REG_SZ, Sz("Play"), true},
      {GroupId::AutoRun, "412", REG_SZ, Sz("open"), false},
      {GroupId::DisksMemory, "1301", REG_DWORD, Dw(0), true},
      {GroupId::DisksMemory, "1301", REG_NONE, {}, false},
      {GroupId::DisksMemory, "1305", REG_DWORD, Dw(512), true},
      {GroupId::DisksMemory, "1305", REG_DWORD, Dw(256), false},
      {GroupId::StartMenu, "1295", REG_BINARY, Dw(7), true},
  };
  for (const auto& c : cases) {
    // Every case gets a fresh scratch key, so no value written by one case can affect the next.
    ScratchKey scratch("kinds");
    SwitchGroup group(c.group, ScratchTarget(scratch));
    size_t i = group.find(c.label);
    ASSERT_LT(i, group.size()) << c.label;
    const SwitchDef& d = group.def(i);
    Place place = Resolve(ScratchTarget(scratch), d.root, d.key);
    if (c.type != REG_NONE) Put(place.key, d.value, c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
    else PutDword(place.key, "Unrelated", 7);
    Snapshot before = Snap(HKEY_CURRENT_USER, scratch.path());
    group.Read();
    EXPECT_EQ(group.checked(i), c.checked) << "label " << c.label;
    // Reading must leave the scratch tree byte-identical.
    EXPECT_EQ(Snap(HKEY_CURRENT_USER, scratch.path()), before) << "label " << c.label;
  }
}

// ---------------------------------------------------------------------------
// Applying

// Other valid policy values, a user's own key map and a localized name stay
// byte-identical when Apply writes another box of their group.
TEST(Apply, WritesOnlyChangedBoxes) {
  ScratchKey scratch("only");
  Target t = ScratchTarget(scratch);
  const std::string installer = At(scratch, "HKLM", "Software\\Policies\\Microsoft\\Windows\\Installer");
  const std::string zone = At(scratch, "HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\3");
  const std::string pe = At(scratch, "HKCU", kPE);
  const std::string layout = At(scratch, "HKLM", "SYSTEM\\CurrentControlSet\\Control\\Keyboard Layout");
  const std::string computer = At(scratch, "HKCR", "CLSID\\{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
  // These seeded values belong to other boxes or to the user, and each single-box write below must
  // leave them unchanged.
  PutDword(installer, "DisableMSI", 1);
  PutDword(zone, "1803", 1);
  PutDword(pe, "NoDriveTypeAutoRun", 0xFF);
  PutDword(pe, "NoDrives", 0x3FFFFFF);
  const BYTE ownMap[] = {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0x1D, 0, 0x3A, 0, 0, 0, 0, 0};
  Put(layout, "Scancode Map", REG_BINARY, ownMap, sizeof ownMap);
  PutText(computer, "LocalizedString", "@%SystemRoot%\\system32\\shell32.dll,-9216");
  Snapshot before = Snap(HKEY_CURRENT_USER, scratch.path());

  struct Case { GroupId group; const char* toggle; const char* value; };
  const Case cases[] = {
      {GroupId::System, "397", "DisableTaskMgr"},
      {GroupId::ExplorerRestrictions, "444", "NoViewContextMenu"},
      {GroupId::AutoRun, "411", "AutoRun"},
      {GroupId::StartMenu, "425", "NoStartMenuPinnedList"},
      {GroupId::Desktop, "387", "NoDesktop"},
  };
  size_t newValues = 0;
  for (const auto& c : cases) {
    SwitchGroup group(c.group, t);
    group.Read();
    size_t i = group.find(c.toggle);
    // Each case flips one box from whatever Read found, so exactly one value is written.
    group.set(i, !group.checked(i));
    ApplyResult r = group.Apply();
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.written, 1) << c.toggle;
    ++newValues;
  }
  Snapshot after = Snap(HKEY_CURRENT_USER, scratch.path());
  // Every entry that existed before must still exist unchanged; only new entries may appear.
  for (const auto& entry : before) {
    auto it = after.find(entry.first);
    ASSERT_NE(it, after.end()) << entry.first;
    EXPECT_EQ(it->second, entry.second) << entry.first;
  }
  // 387 started unchecked here and was flipped, so NoDesktop is written as 1, the value that reads
  // as checked.
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, pe, "NoDesktop"), 1u);

  // A second Apply without changes writes nothing.
  SwitchGroup again(GroupId::Desktop, t);
  again.Read();
  Snapshot settled = Snap(HKEY_CURRENT_USER, scratch.path());
  EXPECT_EQ(again.Apply().written, 0);
  EXPECT_EQ(Snap(HKEY_CURRENT_USER, scratch.path()), settled);
}

TEST(Apply, FlagWritesItsValueAndBecomesTheNewBase) {
  ScratchKey scratch("flag");
  SwitchGroup group(GroupId::System, ScratchTarget(scratch));
  group.Read();
  size_t msi = group.find("401");
  // Checking 401 writes 2, its checked value, and unchecking writes 0 instead of deleting the
  // value; after Apply the written state becomes the base, so changed() is false again.
  group.set(msi, true);
  EXPECT_TRUE(group.changed(msi));
  EXPECT_EQ(group.Apply().written, 1);
  EXPECT_FALSE(group.changed(msi));
  const std::string installer = At(scratch, "HKLM", "Software\\Policies\\Microsoft\\Windows\\Installer");
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, installer, "DisableMSI"), 2u);
  group.set(msi, false);
  group.Apply();
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, installer, "DisableMSI"), 0u);
}

TEST(Apply, MaskBoxesChangeOnlyTheirBits) {
  struct Case { DWORD type; DWORD start; std::vector<const char*> flip; DWORD expected; };
  // Worked bits: flipping 404 and 405 turns 0x95 into 0x96 (0x01 cleared, 0x02 set); 410 clears
  // 0x40, so 0xFF gives 0xBF; 406 sets 0x04, so 0x91 gives 0x95; a missing value starts from 0 and
  // is created as REG_DWORD.
  const Case cases[] = {
      {REG_DWORD, 0x95, {"404", "405"}, 0x96},    // 0x80 and untouched bits stay
      {REG_DWORD, 0xFF, {"410"}, 0xBF},
      {REG_BINARY, 0x91, {"406"}, 0x95},          // a binary value stays binary
      {REG_NONE, 0, {"405"}, 0x02},               // missing: starts from 0
  };
  for (const auto& c : cases) {
    ScratchKey scratch("mask");
    const std::string pe = At(scratch, "HKCU", kPE);
    if (c.type != REG_NONE) Put(pe, "NoDriveTypeAutoRun", c.type, &c.start, 4);
    SwitchGroup group(GroupId::AutoRun, ScratchTarget(scratch));
    group.Read();
    for (const char* label : c.flip) group.set(group.find(label), !group.checked(group.find(label)));
    ApplyResult r = group.Apply();
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.written, static_cast<int>(c.flip.size()));
    Value v;
    ASSERT_TRUE(Get(HKEY_CURRENT_USER, pe, "NoDriveTypeAutoRun", v));
    EXPECT_EQ(v.type, c.type == REG_NONE ? DWORD(REG_DWORD) : c.type);
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, pe, "NoDriveTypeAutoRun"), c.expected) << std::hex << c.start;
  }
}

TEST(Apply, RecycleBinAttributes) {
  struct Case { bool seeded; DWORD start; bool check1292; bool check1293; DWORD expected; };
  // Both boxes are set in every case, so the written value depends only on the pair and the
  // starting value; it is always stored as REG_BINARY, even when it did not exist before.
  const Case cases[] = {
      {false, 0, true, false, 0x20000150},
      {true, 0x20000150, false, true, 0x20000160},
      {true, 0x20000170, false, false, 0x20000140},
  };
  for (const auto& c : cases) {
    ScratchKey scratch("recycle");
    const std::string sf = At(scratch, "HKCR", "CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\ShellFolder");
    if (c.seeded) Put(sf, "Attributes", REG_BINARY, &c.start, 4);
    SwitchGroup group(GroupId::ExplorerRecycleBin, ScratchTarget(scratch));
    group.Read();
    group.set(group.find("1292"), c.check1292);
    group.set(group.find("1293"), c.check1293);
    EXPECT_TRUE(group.Apply().ok());
    Value v;
    ASSERT_TRUE(Get(HKEY_CURRENT_USER, sf, "Attributes", v));
    EXPECT_EQ(v.type, DWORD(REG_BINARY));
    EXPECT_EQ(GetDword(HKEY_CURRENT_USER, sf, "Attributes"), c.expected);
  }
}

// The localized name of My Computer is kept aside while our own name is set
// and comes back when the box is unchecked again.
TEST(Apply, LocalizedNameKeptAsideAndPutBack) {
  ScratchKey scratch("localized");
  const std::string key = At(scratch, "HKCR", "CLSID\\{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
  const std::string original = "@%SystemRoot%\\system32\\shell32.dll,-9216";
  // The original is stored as REG_EXPAND_SZ so the test can check that the type comes back with
  // it.
  PutText(key, "LocalizedString", original, REG_EXPAND_SZ);
  SwitchGroup group(GroupId::Desktop, ScratchTarget(scratch));
  group.Read();
  size_t i = group.find("1294");
  ASSERT_FALSE(group.checked(i));
  group.set(i, true);
  EXPECT_TRUE(group.Apply().ok());
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, key, "LocalizedString"), "%USERNAME% on %COMPUTERNAME%");
  // Checking keeps the original under the same name with a trailing '-'.
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, key, "LocalizedString-"), original);

  group.set(i, false);
  EXPECT_TRUE(group.Apply().ok());
  Value v;
  ASSERT_TRUE(Get(HKEY_CURRENT_USER, key, "LocalizedString", v));
  // Unchecking restores both the type and the text of the original and removes the copy kept
  // aside.
  EXPECT_EQ(v.type, DWORD(REG_EXPAND_SZ));
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, key, "LocalizedString"), original);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, key, "LocalizedString-"));

  // Without anything kept aside, unchecking deletes our name.
  group.set(i, true);
  group.Apply();
  // Removing the kept copy by hand leaves nothing to restore, so unchecking has to delete the
  // value.
  SHDeleteValueA(HKEY_CURRENT_USER, key.c_str(), "LocalizedString-");
  group.set(i, false);
  group.Apply();
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, key, "LocalizedString"));
}

// A user's own key map shown checked is not replaced; unchecking keeps it
// aside and checking again brings it back rather than our map.
TEST(Apply, OwnPresenceDataKeptAside) {
  ScratchKey scratch("presence");
  const std::string layout = At(scratch, "HKLM", "SYSTEM\\CurrentControlSet\\Control\\Keyboard Layout");
  const BYTE ownMap[] = {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0x1D, 0, 0x3A, 0, 0, 0, 0, 0};
  Put(layout, "Scancode Map", REG_BINARY, ownMap, sizeof ownMap);
  Value own;
  Get(HKEY_CURRENT_USER, layout, "Scancode Map", own);
  SwitchGroup group(GroupId::StartMenu, ScratchTarget(scratch));
  group.Read();
  size_t i = group.find("1295");
  // The box reads checked because a Scancode Map is present, even though that map is the user's
  // own.
  ASSERT_TRUE(group.checked(i));
  group.set(i, false);
  EXPECT_TRUE(group.Apply().ok());
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, layout, "Scancode Map"));
  group.set(i, true);
  EXPECT_TRUE(group.Apply().ok());
  Value back;
  ASSERT_TRUE(Get(HKEY_CURRENT_USER, layout, "Scancode Map", back));
  // Checking again brings back the user's own map unchanged instead of writing the engine's map,
  // and leaves no copy aside.
  EXPECT_EQ(back, own);
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, layout, "Scancode Map-"));

  // Our own map, created from nothing, is simply deleted again.
  ScratchKey fresh("presence2");
  SwitchGroup clean(GroupId::StartMenu, ScratchTarget(fresh));
  clean.Read();
  // Same group, so the index found above still points at 1295.
  clean.set(i, true);
  clean.Apply();
  const std::string layout2 = At(fresh, "HKLM", "SYSTEM\\CurrentControlSet\\Control\\Keyboard Layout");
  Value ours;
  ASSERT_TRUE(Get(HKEY_CURRENT_USER, layout2, "Scancode Map", ours));
  // A map created from nothing is the engine's own 24 bytes, and unchecking simply deletes it with
  // no copy kept.
  EXPECT_EQ(ours.data.size(), 24u);
  clean.set(i, false);
  clean.Apply();
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, layout2, "Scancode Map"));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, layout2, "Scancode Map-"));
}

TEST(Apply, NamespaceKeysGoThroughTheInjectedDeletion) {
  ScratchKey scratch("namespace");
  const std::string desktop = At(scratch, "HKLM",
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace\\{645FF040-5081-101B-9F08-00AA002F954E}");
  PutText(desktop, "", "Recycle Bin");
  SwitchGroup group(GroupId::ExplorerRecycleBin, ScratchTarget(scratch));
  group.Read();
  // 394 deletes the desktop namespace key through the hook and 395 creates the My Computer one.
  size_t hide = group.find("394"), mine = group.find("395");
  ASSERT_FALSE(group.checked(hide));
  ASSERT_FALSE(group.checked(mine));
  std::vector<std::string> deleted, saved;
  ApplyHooks hooks;
  hooks.beforeChange = [&](HKEY, const std::string& key) { saved.push_back(key); return true; };
  hooks.deleteKeyTree = [&](HKEY root, const std::string& key) {
    deleted.push_back(key);
    return DeleteKeyTree(root, key);
  };
  group.set(hide, true);
  group.set(mine, true);
  EXPECT_TRUE(group.Apply(hooks).ok());
  EXPECT_EQ(deleted, std::vector<std::string>{desktop});
  // beforeChange ran only for the key that already existed, and only once; creating the My
  // Computer key did not call it.
  EXPECT_EQ(saved, std::vector<std::string>{desktop});  // the key that existed, once
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, desktop));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, At(scratch, "HKLM",
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace\\{645FF040-5081-101B-9F08-00AA002F954E}")));

  // A deletion that fails is reported and the box stays changed.
  group.set(hide, false);
  // Unchecking 394 recreates the desktop key, so the next check has something to delete.
  group.Apply(hooks);
  ASSERT_TRUE(KeyExists(HKEY_CURRENT_USER, desktop));
  group.set(hide, true);
  hooks.deleteKeyTree = [](HKEY, const std::string&) { return false; };
  ApplyResult r = group.Apply(hooks);
  // A deleter that fails lists the box's label and leaves the box changed, so a later Apply tries
  // it again.
  EXPECT_EQ(r.failed, std::vector<std::string>{"394"});
  EXPECT_TRUE(group.changed(hide));
}

TEST(Apply, AudioCdPlayWritesBothKeysAndRemovesOnlyPlay) {
  ScratchKey scratch("audiocd");
  const std::string cdrom = At(scratch, "HKLM", "SYSTEM\\CurrentControlSet\\Services\\Cdrom\\SOFTWARE\\Classes\\AudioCD\\Shell");
  const std::string classes = At(scratch, "HKCR", "AudioCD\\shell");
  SwitchGroup group(GroupId::AutoRun, ScratchTarget(scratch));
  group.Read();
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, cdrom));
  size_t i = group.find("412");
  // Checking writes "play" as the default action under both keys.
  group.set(i, true);
  EXPECT_TRUE(group.Apply().ok());
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, cdrom, ""), "play");
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, classes, ""), "play");
  // Once the class default is no longer "play", unchecking removes only the Cdrom default and
  // keeps the other.
  PutText(classes, "", "open");  // someone else's default action
  group.set(i, false);
  EXPECT_TRUE(group.Apply().ok());
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, cdrom, ""));
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, classes, ""), "open");
}

// A write that fails is reported by label and its box stays changed; the
// other boxes are written.
TEST(Apply, FailuresAreListed) {
  ScratchKey scratch("fail");
  SwitchGroup group(GroupId::System, ScratchTarget(scratch));
  group.Read();
  group.set(group.find("397"), true);  // HKCU policy key
  group.set(group.find("401"), true);  // HKLM installer key
  ApplyHooks hooks;
  // The page exports each existing key before changing it; a failed export
  // leaves that key alone.
  PutDword(At(scratch, "HKLM", "Software\\Policies\\Microsoft\\Windows\\Installer"), "Other", 5);
  hooks.beforeChange = [](HKEY, const std::string& key) { return key.find("Installer") == std::string::npos; };
  ApplyResult r = group.Apply(hooks);
  EXPECT_EQ(r.written, 1);
  EXPECT_EQ(r.failed, std::vector<std::string>{"401"});
  // The refused box stays changed and its value is not written, while 397 under the HKCU policy
  // key is written.
  EXPECT_TRUE(group.changed(group.find("401")));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, At(scratch, "HKLM", "Software\\Policies\\Microsoft\\Windows\\Installer"),
                      "DisableMSI"));

  // A key that cannot be created (a name longer than the registry allows).
  Target bad = ScratchTarget(scratch);
  // Registry key names are limited to 255 characters, so every place below this scratch path fails
  // to be created.
  bad.scratchPath += "\\" + std::string(300, 'x');
  SwitchGroup broken(GroupId::Display, bad);
  broken.Read();
  // The first Display box, labelled "455", is the one that fails.
  broken.set(0, true);
  r = broken.Apply();
  EXPECT_EQ(r.failed, std::vector<std::string>{"455"});
}


// Every box of the catalogue: checking it and reading again shows it checked,
// unchecking it and reading again shows it unchecked, and no other box of its
// group moves.
TEST(Apply, EveryBoxRoundTrips) {
  testenv::TempDir dir;
  for (GroupId id : kSwitchGroups) {
    const GroupDef& g = Group(id);
    for (size_t i = 0; i < g.switchCount; ++i) {
      // Every box gets a fresh scratch key and a missing boot file, so each round trip starts from
      // an empty state.
      ScratchKey scratch("roundtrip");
      Target t = ScratchTarget(scratch);
      t.bootFile = dir / "msdos.sys";
      // A boot file written by an earlier round is read-only, so its attributes are cleared before
      // DeleteFileA can remove it.
      SetFileAttributesA(t.bootFile.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(t.bootFile.c_str());
      SwitchGroup group(id, t);
      group.Read();
      std::vector<bool> start;
      for (size_t j = 0; j < group.size(); ++j) start.push_back(group.checked(j));
      // Each box is first flipped away from its start and then set back; after each Apply a fresh
      // group rereads, and only box i may differ from the start.
      for (bool want : {bool(!start[i]), bool(start[i])}) {
        group.set(i, want);
        ApplyResult r = group.Apply();
        EXPECT_TRUE(r.ok()) << g.switches[i].label;
        SwitchGroup reread(id, t);
        reread.Read();
        for (size_t j = 0; j < group.size(); ++j)
          EXPECT_EQ(reread.checked(j), j == i ? want : start[j]) << g.switches[i].label << " box " << j;
      }
    }
  }
}

// With nothing changed, Apply of every group on the prefix's real keys writes
// nothing: the policy keys stay byte-identical.
TEST(RealKeys, ApplyWithoutChangesWritesNothing) {
  // Four HKCU keys the groups read are snapshotted and must be byte-identical after every group's
  // Apply.
  const char* keys[] = {kPE, "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                        "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Network", "Control Panel\\Desktop"};
  std::vector<Snapshot> before;
  for (const char* k : keys) before.push_back(Snap(HKEY_CURRENT_USER, k));
  for (GroupId id : kSwitchGroups) {
    SwitchGroup group(id);
    group.Read();
    EXPECT_EQ(group.Apply().written, 0);
  }
  for (size_t k = 0; k < sizeof keys / sizeof keys[0]; ++k) EXPECT_EQ(Snap(HKEY_CURRENT_USER, keys[k]), before[k]);
}

// ---------------------------------------------------------------------------
// Boot file

class BootFile : public ::testing::Test {
protected:
  testenv::TempDir dir;
  std::string file = dir / "msdos.sys";
  // Only the boot file path is set on this target.
  Target target() const {
    Target t;
    t.bootFile = file;
    return t;
  }
};

TEST_F(BootFile, MissingKeysReadAsTheirDefaultsAndOnlyChangedKeysAreWritten) {
  // Only BootGUI and Logo are present in the file.
  testenv::WriteTextFile(file, "[Paths]\r\nWinDir=C:\\WINDOWS\r\n[Options]\r\nBootGUI=1\r\nLogo=0\r\n");
  const DWORD attrs = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  SetFileAttributesA(file.c_str(), attrs);
  SwitchGroup group(GroupId::BootOptions, target());
  group.Read();
  std::vector<std::string> checked;
  for (size_t i = 0; i < group.size(); ++i)
    if (group.checked(i)) checked.push_back(group.def(i).value);
  // DrvSpace and BootKeys are absent from the file yet read checked, taking their defaults; Logo=0
  // reads unchecked.
  EXPECT_EQ(checked, (std::vector<std::string>{"BootGUI", "DrvSpace", "BootKeys"}));

  group.set(group.find("417"), true);  // Logo
  ApplyResult r = group.Apply();
  EXPECT_TRUE(r.ok());
  // Only Logo changed, so one key is written, the original attributes come back, missing keys are
  // not added and the [Paths] section survives.
  EXPECT_EQ(r.written, 1);
  EXPECT_EQ(GetFileAttributesA(file.c_str()), attrs);
  // Read-only is cleared so the file can be read and later removed with the temporary folder.
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  std::string text = testenv::ReadTextFile(file);
  EXPECT_NE(text.find("Logo=1"), std::string::npos);
  EXPECT_EQ(text.find("DrvSpace"), std::string::npos);
  EXPECT_EQ(text.find("BootKeys"), std::string::npos);
  EXPECT_EQ(text.find("BootMulti"), std::string::npos);
  EXPECT_NE(text.find("WinDir=C:\\WINDOWS"), std::string::npos);
}

TEST_F(BootFile, ANewFileGetsTheSystemAttributes) {
  SwitchGroup group(GroupId::BootOptions, target());
  group.Read();
  // 413 is BootMulti, the first box in box order.
  group.set(group.find("413"), true);
  EXPECT_TRUE(group.Apply().ok());
  // A boot file created from nothing gets read-only, hidden, system and archive.
  EXPECT_EQ(GetFileAttributesA(file.c_str()), DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                     FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
  SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(BootFile, AnUnwritableFileIsReported) {
  Target t;
  t.bootFile = dir / "missing-folder\\msdos.sys";
  // The folder does not exist, so writing fails and the box's label is reported.
  SwitchGroup group(GroupId::BootOptions, t);
  group.Read();
  group.set(group.find("413"), true);
  ApplyResult r = group.Apply();
  EXPECT_EQ(r.failed, std::vector<std::string>{"413"});
}

// The real place in the throwaway prefix.
TEST(BootFileReal, CDriveMsdosSys) {
  const char* file = "c:\\msdos.sys";
  SetFileAttributesA(file, FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(file);
  testenv::WriteTextFile(file, "[Options]\r\nBootMulti=1\r\n");
  SetFileAttributesA(file, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE);
  SwitchGroup group(GroupId::BootOptions);
  group.Read();
  // BootMulti=1 in the file reads as 413 checked.
  EXPECT_TRUE(group.checked(group.find("413")));
  group.set(group.find("413"), false);
  EXPECT_TRUE(group.Apply().ok());
  // 0x27 is read-only, hidden, system and archive together, the attributes set above, restored
  // after the write.
  EXPECT_EQ(GetFileAttributesA(file), DWORD(0x27));
  EXPECT_EQ(GetPrivateProfileIntA("Options", "BootMulti", 9, file), 0u);
  // The default 9 coming back shows that DrvSpace was not added to the file.
  EXPECT_EQ(GetPrivateProfileIntA("Options", "DrvSpace", 9, file), 9u);
  SetFileAttributesA(file, FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(file);
}

// ---------------------------------------------------------------------------
// Real keys of the throwaway prefix

TEST(RealKeys, FlagRoundTripLeavesNeighboursAlone) {
  Snapshot before = Snap(HKEY_CURRENT_USER, kPE);
  SwitchGroup group(GroupId::Restrictions);
  group.Read();
  size_t noRun = group.find("439");
  // NoRun is expected to be absent on the prefix, so the test can remove what it writes.
  ASSERT_FALSE(group.checked(noRun));
  group.set(noRun, true);
  EXPECT_TRUE(group.Apply().ok());
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kPE, "NoRun"), 1u);
  SwitchGroup reread(GroupId::Restrictions);
  reread.Read();
  EXPECT_TRUE(reread.checked(noRun));
  Snapshot after = Snap(HKEY_CURRENT_USER, kPE);
  // Drops the one value written; if the policy key did not exist before, its own "|" entry was
  // created with it and is dropped too.
  after.erase("|NoRun");
  if (before.empty()) after.erase("|");  // the policy key was made for the value
  EXPECT_EQ(after, before);
  // Removes the value, and the key too if it was created, so the real keys end as they started.
  SHDeleteValueA(HKEY_CURRENT_USER, kPE, "NoRun");
  if (before.empty()) SHDeleteEmptyKeyA(HKEY_CURRENT_USER, kPE);
}

// ---------------------------------------------------------------------------
// Edit fields

TEST(Fields, RegistrationOnWineWritesOnlyWhatChanged) {
  const char* version = kRegistrationKey;
  ASSERT_TRUE(Exists(HKEY_LOCAL_MACHINE, version, "RegisteredOwner"));
  // A shallow snapshot holds only the key's own values, which are all that the fields touch.
  Snapshot before = Snap(HKEY_LOCAL_MACHINE, version, false);
  FieldGroup group(GroupId::Registration);
  group.Read();
  EXPECT_EQ(group.registrationPlace().key, version);
  // Field 2 is empty because ProductName is absent here, and Apply without changes must not create
  // it.
  EXPECT_EQ(group.text(2), "");  // no "ProductName" in this key under Wine
  EXPECT_FALSE(group.enabled(4));
  ApplyResult r = group.Apply();
  EXPECT_EQ(r.written, 0);
  EXPECT_EQ(Snap(HKEY_LOCAL_MACHINE, version, false), before);
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, version, "ProductName"));

  std::string owner = group.text(0);
  // Changing only the owner writes one value; setting it back restores the key to its snapshot.
  group.set(0, owner + " test");
  r = group.Apply();
  EXPECT_EQ(r.written, 1);
  EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, version, "RegisteredOwner"), owner + " test");
  EXPECT_FALSE(Exists(HKEY_LOCAL_MACHINE, version, "ProductName"));
  group.set(0, owner);
  group.Apply();
  EXPECT_EQ(Snap(HKEY_LOCAL_MACHINE, version, false), before);
}

TEST(Fields, RegistrationFallsBackToTheNtKeyAndKeyFieldOnlyWhenSet) {
  ScratchKey scratch("fields");
  const std::string nt = At(scratch, "HKLM", kRegistrationKeyNt);
  PutText(nt, "RegisteredOwner", "Owner");
  PutText(nt, "ProductName", "System");
  FieldGroup group(GroupId::Registration, ScratchTarget(scratch));
  group.Read();
  // The scratch copy of the first registration key has no values, so the group reads from the NT
  // key instead.
  EXPECT_EQ(group.registrationPlace().key, nt);
  EXPECT_EQ(group.text(0), "Owner");
  EXPECT_EQ(group.text(2), "System");
  // Field 4 stays disabled while its value is absent, so the text set on it is never written.
  EXPECT_FALSE(group.enabled(4));
  group.set(4, "ABCDE");  // disabled field: never written
  group.set(1, "Org");
  EXPECT_EQ(group.Apply().written, 1);
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, nt, "RegisteredOrganization"), "Org");
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, nt, "ProductKey"));
}

TEST(Fields, SystemFoldersKeepTypeAndSkipEmptyServicePack) {
  ScratchKey scratch("folders");
  const std::string shell = At(scratch, "HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
  const std::string setup = At(scratch, "HKLM", "Software\\Microsoft\\Windows\\CurrentVersion\\SetUp");
  PutText(shell, "Fonts", "%WINDIR%\\Fonts", REG_EXPAND_SZ);
  PutText(setup, "SourcePath", "D:\\");
  FieldGroup group(GroupId::SystemFolders, ScratchTarget(scratch));
  group.Read();
  // Field 0 shows SourcePath, and field 1 is disabled because its value is missing, so it is not
  // written either.
  EXPECT_EQ(group.text(0), "D:\\");
  EXPECT_FALSE(group.enabled(1));
  EXPECT_EQ(group.text(11), "%WINDIR%\\Fonts");
  group.set(11, "C:\\Fonts");
  group.set(5, "C:\\Cookies");
  // Two fields changed, so two values are written: Fonts is rewritten and keeps REG_EXPAND_SZ,
  // Cookies is created, and Cache, which was not changed, stays absent.
  ApplyResult r = group.Apply();
  EXPECT_EQ(r.written, 2);
  Value v;
  ASSERT_TRUE(Get(HKEY_CURRENT_USER, shell, "Fonts", v));
  EXPECT_EQ(v.type, DWORD(REG_EXPAND_SZ));
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, shell, "Cookies"), "C:\\Cookies");
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, shell, "Cache"));
  EXPECT_FALSE(Exists(HKEY_CURRENT_USER, setup, "ServicePackSourcePath"));
}

}  // namespace
