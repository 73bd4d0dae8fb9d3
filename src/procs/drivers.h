#pragma once
// Added (OEM) driver packages: the "oem*.inf" files of the Windows "inf"
// folder and every INF file of its "Other" sub-folder.
#include <string>
#include <vector>

namespace procs {

struct DriverPackage {
  std::string fileName;  // "oem3.inf"
  std::string className; // [Version] Class, "[Unknown]" when missing
  std::string provider;  // [Version] Provider resolved through [Strings], "[Unknown]" when missing
  std::string path;      // full path of the INF file
};

// Windows folder + "\inf".
std::string DefaultInfFolder();

// Every "*.inf" of `infFolder` whose name contains "oem" (any case), then every
// "*.inf" of its "Other" sub-folder; sorted by file name ignoring case.
std::vector<DriverPackage> ListDriverPackages(const std::string& infFolder = DefaultInfFolder());

// Sends the INF file to the Recycle Bin without any dialog. True on success.
bool DeleteDriverPackage(const std::string& path);

}  // namespace procs
