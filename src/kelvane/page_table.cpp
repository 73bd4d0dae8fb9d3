// The composition root of kelvane: the page table that StartKelvane receives.
// Each page's facts, list menus and operations are listed here and nowhere
// else.
#include "kelvane/page_table.h"

#include <string>

#include "shell/commands.h"
#include "shell/language.h"
#include "shell/resource.h"
#include "scanfiles/scanfiles_page.h"
#include "scanreg/scanreg_page.h"
#include "startup/startup_page.h"
#include "sysinfo/maininfo.h"
#include "tweaks/tweaks_page.h"
#include "uninstall/uninstall_page.h"

namespace {

// Builds the table in page order: the first entry has no page button, icon or caption (button id 0
// and null texts), and each following entry is tied to IDC_PAGEBUTTON1 to IDC_PAGEBUTTON5 in turn.
// Each entry pairs the page's facts with the operations object returned by its library's
// ...PageOps() call.
PageTable MakePages() {
  PageTable pages;
  pages.push_back({{0, nullptr, 0, nullptr, nullptr, "1109", nullptr, nullptr, {}}, MainInfoPageOps()});
  // The braced list after the texts holds this page's list menus: for each one an id, its item
  // pairs of text key and command, a further id (0 in some entries) and a name.
  pages.push_back({{IDC_PAGEBUTTON1, "Clean Un", IDI_PAGE_CLEAN, "Clean Uninstaller", "99", "1110", "1", "71",
                    {{993, {{"16", 994}, {"18", 995}}, 1190, "Uninstall"},
                     {1020, {{"1253", 1192}, {"1266", 1156}, {"581", 1193}}, 1191, "Files"},
                     {1021, {{"235", 1194}, {"1266", 1157}, {"237", 1155}}, 1191, "Registry"}}},
                   CleanUninstallerPageOps()});
  // Some item lists hold a pair of null and 0 between the other items; it is passed on as it
  // stands.
  pages.push_back({{IDC_PAGEBUTTON2, "Scan Files", IDI_PAGE_FILES, "Scan Files", "103", "1111", "2", "72",
                    {{529, {{"582", 1159}, {"583", 1158}}, 1160, "Drives"},
                     {532, {{"1253", 1162}, {nullptr, 0}, {"584", 1163}, {"585", 1161}}, 0, "Files"},
                     {537, {{"209", 1168}, {"210", 1169}}, 1165, "Masks"},
                     {538, {{"201", 1170}, {"203", 1171}}, 1166, "Folders"},
                     {543, {{"201", 1172}, {"203", 1173}}, 1164, "Excludes"},
                     {545, {{"1248", 1174}, {nullptr, 0}, {"586", 1167}, {"587", 1175}}, 0, "Shortcuts"}}},
                   ScanFilesPageOps()});
  // One item of the first list menu here sends IDM_REGEDIT instead of a page-local command number.
  pages.push_back({{IDC_PAGEBUTTON3, "Scan Reg", IDI_PAGE_REGISTRY, "Scan Registry", "111", "1112", "3", "73",
                    {{606, {{"235", 603}, {"237", IDM_REGEDIT}}, 0, "Keys"},
                     {609, {{"235", 611}, {"237", 613}}, 1176, "Software"},
                     {610, {{"17", 615}, {nullptr, 0}, {"272", 612}, {"237", 614}}, 1177, "Uninstall"},
                     {1479, {{"235", 1180}, {"237", 1181}}, 0, "Keys"},
                     {618, {{"280", 620}, {"282", 621}, {"284", 622}}, 1178, "Backup"},
                     {617, {{"280", 623}, {"282", 624}, {"284", 625}}, 1179, "Undo"}}},
                   ScanRegistryPageOps()});
  pages.push_back({{IDC_PAGEBUTTON4, "Start Up", IDI_PAGE_STARTUP, "Start Up Manager", "135", "1113", "4", "74",
                    {{708, {{"29", 702}, {"323", 703}, {"282", 704}}, 705, "Startup"},
                     {1211, {{"29", 1215}, {"496", 1212}, {"1447", 1182}}, 1214, "Processes"},
                     {1315,
                      {{"588", 1183}, {"589", 1184}, {"282", 1185}, {nullptr, 0}, {"1398", 1186}, {"1400", 1187},
                       {"1402", 1188}},
                      1189,
                      "Services"}}},
                   StartUpPageOps()});
  // This page's list-menu set is left empty.
  pages.push_back({{IDC_PAGEBUTTON5, "Tweak UI", IDI_PAGE_TWEAK, "Tweak UI", "138", "1114", "5", "75", {}},
                   TweaksPageOps()});
  return pages;
}

}  // namespace

// The function-local static is built by MakePages on the first call only, with the initialisation
// serialised by the language, so every caller gets a reference to the same table, which lives
// until the program ends.
const PageTable& KelvanePages() {
  static const PageTable pages = MakePages();
  return pages;
}
