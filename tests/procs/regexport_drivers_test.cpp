// The verified registry export and the driver-package list.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "procs/drivers.h"
#include "procs/regexport.h"
#include "support/testenv.h"

namespace {

// Scratch key under HKEY_CURRENT_USER; the test deletes its subkey first and then the key itself,
// since a key with subkeys cannot be deleted this way.
const char kScratch[] = "Software\\KelvaneTest\\procs";

TEST(RegExport, ExportIsVerifiedByTheWrittenFile) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kScratch) + "\\Export").c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char data[] = "some data";
  // A value is written so that a complete export has a value line after the key line.
  RegSetValueExA(key, "Value", 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof(data));
  RegCloseKey(key);

  testenv::TempDir temp;
  std::string full = std::string("HKEY_CURRENT_USER\\") + kScratch + "\\Export";
  // ExportKeyVerified writes the file and then checks it holds the key; ExportFileHoldsKey checks
  // an existing file only.
  EXPECT_TRUE(procs::ExportKeyVerified(full, temp / "good.reg"));
  EXPECT_TRUE(procs::ExportFileHoldsKey(temp / "good.reg", full));
  // The file holds only the Export key, so a deeper key is not found in it.
  EXPECT_FALSE(procs::ExportFileHoldsKey(temp / "good.reg", full + "\\Other"));

  // The registry editor writes nothing for these and still ends with 0.
  EXPECT_FALSE(procs::ExportKeyVerified(full + "\\", temp / "slash.reg"));
  EXPECT_FALSE(procs::ExportKeyVerified(full + "\\Missing", temp / "missing.reg"));
  // No file exists afterwards, so verification cannot rest on the editor's exit code.
  EXPECT_EQ(GetFileAttributesA((temp / "missing.reg").c_str()), INVALID_FILE_ATTRIBUTES);

  // An older file of the same name never passes for a new export.
  ASSERT_TRUE(CopyFileA((temp / "good.reg").c_str(), (temp / "old.reg").c_str(), FALSE));
  // old.reg already holds a complete export of the parent key, and it is still not accepted as the
  // export of the missing key.
  EXPECT_FALSE(procs::ExportKeyVerified(full + "\\Missing", temp / "old.reg"));

  // Header and key line without the value (a cut file): not enough.
  ASSERT_TRUE(testenv::WriteTextFile(temp / "cut.reg", "REGEDIT4\r\n\r\n[" + full + "]\r\n"));
  EXPECT_FALSE(procs::ExportFileHoldsKey(temp / "cut.reg", full));

  // Not an export at all.
  ASSERT_TRUE(testenv::WriteTextFile(temp / "text.reg", "[" + full + "]\r\n"));
  EXPECT_FALSE(procs::ExportFileHoldsKey(temp / "text.reg", full));
  RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(kScratch) + "\\Export").c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, kScratch);
}

TEST(Drivers, OemPackagesAndTheOtherFolderAreListedSorted) {
  testenv::TempDir inf;
  ASSERT_TRUE(testenv::WriteTextFile(inf / "oem2.inf",
                                     "[Version]\r\nClass=Net\r\nProvider=%Acme%\r\n[Strings]\r\nAcme=\"Acme Networks\"\r\n"));
  ASSERT_TRUE(testenv::WriteTextFile(inf / "OEM10.INF", "[Version]\r\nProvider=Plain Maker\r\n"));
  ASSERT_TRUE(testenv::WriteTextFile(inf / "oem3.inf", "[Version]\r\nClass=Media\r\nProvider=%Gone%\r\n"));
  ASSERT_TRUE(testenv::WriteTextFile(inf / "machine.inf", "[Version]\r\nClass=System\r\n"));
  ASSERT_TRUE(testenv::WriteTextFile(inf / "oem4.infx", "[Version]\r\nClass=System\r\n"));
  ASSERT_TRUE(CreateDirectoryA((inf / "Other").c_str(), nullptr));
  ASSERT_TRUE(testenv::WriteTextFile(inf / "Other\\added.inf", "[Version]\r\nClass=Ports\r\n"));

  auto packages = procs::ListDriverPackages(inf.path());
  // Four of the six files qualify: added.inf, OEM10.INF, oem2.inf and oem3.inf.
  ASSERT_EQ(packages.size(), 4u);
  // Sorting is by file name without case and by character, so "OEM10.INF" comes before "oem2.inf"
  // because '1' sorts before '2'.
  EXPECT_EQ(packages[0].fileName, "added.inf");
  EXPECT_EQ(packages[0].className, "Ports");
  EXPECT_EQ(packages[0].provider, "[Unknown]");
  EXPECT_EQ(packages[0].path, inf / "Other\\added.inf");
  EXPECT_EQ(packages[1].fileName, "OEM10.INF");
  EXPECT_EQ(packages[1].className, "[Unknown]");
  EXPECT_EQ(packages[1].provider, "Plain Maker");  // written without '%' signs: shown as written
  EXPECT_EQ(packages[2].fileName, "oem2.inf");
  // "%Acme%" is resolved through the [Strings] section to "Acme Networks".
  EXPECT_EQ(packages[2].provider, "Acme Networks");
  EXPECT_EQ(packages[3].fileName, "oem3.inf");
  EXPECT_EQ(packages[3].provider, "%Gone%");  // no such string: the value itself

  // The Windows folder's own inf folder.
  std::string fixture = procs::DefaultInfFolder() + "\\oem977.inf";
  ASSERT_TRUE(testenv::WriteTextFile(fixture, "[Version]\r\nClass=Display\r\nProvider=Kv\r\n"));
  bool found = false;
  for (const auto& p : procs::ListDriverPackages())
    if (p.fileName == "oem977.inf") found = p.className == "Display" && p.path == fixture;
  EXPECT_TRUE(found);
  DeleteFileA(fixture.c_str());
}

}  // namespace
