/*
 * Exercises the UI helper library against real Windows objects: temporary files and folders, a
 * throwaway registry key under the current user, hidden list views, memory bitmaps, window hooks
 * and a child process. Small local classes tie each resource to a scope, so it is released or
 * restored even when an ASSERT ends a test early. Most tests are tables of cases run in a loop,
 * each assertion streaming its case so a failure names it. Some results depend on machine state: a
 * running registry editor, the Recycle Bin count, the sort direction left by earlier sorts, and
 * helpers_child.exe standing next to the test program.
 */
#include "ui/helpers.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/dialogs.h"
#include "support/testenv.h"
#include "ui/syserror.h"

using testenv::ReadTextFile;
using testenv::TempDir;
using testenv::WriteTextFile;

namespace {

bool FileExists(const std::string& path) {
  // Any result other than INVALID_FILE_ATTRIBUTES counts, so a folder counts as existing too.
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Used to see which folder the helpers under test leave as the current directory.
std::string CurrentDir() {
  char buf[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, buf);
  return buf;
}

// Puts the current directory back after a test that changes it.
class KeepCurrentDir {
public:
  // Captures the directory at construction, so the object must be declared before the first line
  // that changes it.
  KeepCurrentDir() : saved_(CurrentDir()) {}
  // Running in the destructor means the directory is restored even when an ASSERT returns from the
  // test early; the result of the call is not checked.
  ~KeepCurrentDir() { SetCurrentDirectoryA(saved_.c_str()); }
private:
  std::string saved_;
};

// A hidden top-level window that owns the controls of a test.
class TestWindow {
public:
  // Registers the list-view and progress-bar classes before any test creates such a control under
  // this window.
  TestWindow() {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    // WS_POPUP without WS_VISIBLE: the window and the controls made in it are never on screen; the
    // handle is not checked for null.
    hwnd_ = CreateWindowExA(0, "STATIC", "helpers test", WS_POPUP, 0, 0, 400, 300, nullptr,
                            nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  // Destroying the parent also destroys any child control a test left in it.
  ~TestWindow() { DestroyWindow(hwnd_); }
  // Copying is removed so that exactly one object destroys the window.
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  HWND get() const { return hwnd_; }
private:
  HWND hwnd_;
};

// ---------------------------------------------------------------------------

TEST(FormatSize, WorkedValuesAndBoundaries) {
  struct Case { unsigned long long bytes; const char* text; };
  // The cases pin the unit thresholds: 999 stays in bytes; 1000 becomes 1000 / 1024 = 0.9766 KB,
  // four significant digits; 1000000 is 976 whole KB, written in the grouped form 0,976;
  // 1000000000 / 1073741824 = 0.9313 GB; 4294967295 is 3.99999... GB, which rounds to 4 and drops
  // its trailing zeros. Sizes at and above 2^63 check that the unsigned value is not read as
  // negative.
  const Case cases[] = {
      {0, "0 bytes"},
      {999, "999 bytes"},
      {1000, "0.9766 KB"},
      {999999, "976.6 KB"},
      {1000000, "0,976 KB"},
      {1024000, "1,000 KB"},
      {999999999, "976,562 KB"},
      {1000000000, "0.9313 GB"},
      {4294967295ULL, "4 GB"},
      {4294967296ULL, "4 GB"},
      {5000000000ULL, "4.657 GB"},
      {9223372036854775808ULL, "8.59e+09 GB"},  // 2^63: above the signed range
      {18446744073709551615ULL, "1.718e+10 GB"},
  };
  for (const Case& c : cases) {
    // Starting from "stale" proves the helper replaces the output rather than appending to it.
    std::string out = "stale";
    int length = FormatSize(out, c.bytes);
    EXPECT_EQ(out, c.text) << c.bytes;
    // The returned length must equal the length of the text written.
    EXPECT_EQ(length, static_cast<int>(out.size())) << c.bytes;
  }
}

// ---------------------------------------------------------------------------

TEST(TextHelpers, IsDriveRootAndHasOneDriveColon) {
  struct Case { const char* text; bool driveRoot; bool oneColon; };
  // IsDriveRoot looks only at the start: a character in the range 'A' to 'z', a colon, then a
  // backslash. HasOneDriveColon is true only when the text holds exactly one colon and a backslash
  // follows it, wherever it stands ("run C:\a.exe"); a second colon anywhere, as in a URL, makes
  // it false.
  const Case cases[] = {
      {"C:\\", true, true},
      {"c:\\windows\\a.txt", true, true},
      {"z:\\", true, true},
      {"_:\\x", true, true},  // every character code from 'A' to 'z' counts
      {"@:\\", false, true},
      {"{:\\", false, true},
      {"C:", false, false},
      {"C:x\\", false, false},
      {"\\\\server\\share", false, false},
      {"", false, false},
      {"run C:\\a.exe", false, true},
      {"C:\\a.exe http://x", true, false},
      {"C:\\a:b", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDriveRoot(c.text), c.driveRoot) << c.text;
    EXPECT_EQ(HasOneDriveColon(c.text), c.oneColon) << c.text;
  }
}

TEST(TextHelpers, FileNameWithSlash) {
  struct Case { const char* path; const char* out; };
  // The output is the last backslash and the name after it; a path without any backslash gets one
  // put in front, and an empty path gives just the backslash.
  const Case cases[] = {
      {"C:\\dir\\name.txt", "\\name.txt"},
      {"C:\\dir\\", "\\"},
      {"\\name", "\\name"},
      {"name.txt", "\\name.txt"},  // the name still starts at out[1]
      {"", "\\"},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    FileNameWithSlash(out, c.path);
    EXPECT_EQ(out, c.out) << c.path;
  }
}

TEST(TextHelpers, ExtensionLengthMatches) {
  struct Case { const char* name; const char* mask; bool match; };
  // The cases show that '?' stands for exactly one character, so "a.txt2" fails "*.tx?"; a
  // trailing '*' accepts any length; a fixed prefix such as "~" must match; and only the text
  // after the last dot is the extension ("a.b.log").
  const Case cases[] = {
      {"a.txt", "*.txt", true},
      {"a.text", "*.txt", false},
      {"a.tx", "*.txt", false},
      {"a.txt2", "*.tx?", false},
      {"a.txt", "*.tx?", true},
      {"noext", "*.txt", false},
      {"a.b.log", "*.log", true},
      {"a.anything", "*.*", true},
      {"a.anything", "*.t*", true},
      {"readme", "readme", true},
      {"a.tmp", "~*.tmp", false},
      {"~a.tmp", "~*.tmp", true},
      {"~a.tmpx", "~*.tmp", false},
      {"~a.tmpx", "~*", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExtensionLengthMatches(c.name, c.mask), c.match) << c.name << " / " << c.mask;
}

TEST(TextHelpers, FindNoCase) {
  // Offsets within this text: "Kelvane" starts at 17 after "C:\Program Files\", the second
  // "kelvane" at 25, ".EXE" at 32.
  const char* text = "C:\\Program Files\\Kelvane\\kelvane.EXE";
  struct Case { const char* pattern; int offset; };  // -1: not found
  // An empty or null pattern matches at the start of the text. "kelvane.exe" finds offset 25, not
  // 17, because the first "Kelvane" is followed by a backslash. A pattern running past the end of
  // the text ("exe!") finds nothing.
  const Case cases[] = {
      {"", 0},
      {nullptr, 0},
      {"c:", 0},
      {"KELVANE", 17},
      {"kelvane.exe", 25},
      {".exe", 32},
      {"EXE", 33},
      {"exe!", -1},
      {"Files\\Kelvane\\kelvane.EXE and more", -1},
      {"prefetch", -1},
  };
  for (const Case& c : cases) {
    const char* found = FindNoCase(text, c.pattern);
    if (c.offset < 0)
      EXPECT_EQ(found, nullptr) << (c.pattern ? c.pattern : "(null)");
    else
      EXPECT_EQ(found, text + c.offset) << (c.pattern ? c.pattern : "(null)");
  }
  // An empty text holds no non-empty pattern.
  EXPECT_EQ(FindNoCase("", "a"), nullptr);
}

TEST(Crc32String, KnownValues) {
  struct Case { const char* text; uint32_t crc; };
  // Exact expected values, so any change to the checksum's parameters shows up here; the empty
  // string gives 0.
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
      {"SOFTWARE\\", 0xC4DFC33Cu},  // a registry snapshot line
  };
  for (const Case& c : cases) EXPECT_EQ(Crc32String(c.text), c.crc) << c.text;
}

// ---------------------------------------------------------------------------

TEST(Lines, CountLines) {
  TempDir dir;
  struct Case { const char* text; long lines; };
  // Only lines that end in a newline count: "no end" is 0 lines and the unterminated "c" after two
  // CR LF lines is not counted.
  const Case cases[] = {{"", 0}, {"no end", 0}, {"a\nb\n", 2}, {"a\r\nb\r\nc", 2}, {"\n\n\n", 3}};
  for (const Case& c : cases) {
    // The same path is reused for every case; it is deleted at the end of each one.
    std::string path = dir / "count.txt";
    ASSERT_TRUE(WriteTextFile(path, c.text));
    // Opened without FILE_SHARE_DELETE, so the DeleteFileA below succeeds only if CountLines
    // closed the handle it was given.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CountLines(file), c.lines) << c.text;
    // The file was closed: it can be deleted at once.
    EXPECT_TRUE(DeleteFileA(path.c_str()));
  }
}

TEST(Lines, AppendMissingLines) {
  // Exactly the longest line length the comparison accepts; tooLong is one character beyond it.
  const std::string longLine(kMaxCompareLine, 'x');
  const std::string tooLong(kMaxCompareLine + 1, 'y');
  struct Case { const char* what; std::string a, b, appended; };
  // Each line of A is searched for in B forward from just after the last match, and lines not
  // found are appended with CR LF. Trace "search goes forward only": A's "x" is found at B's
  // second line; A's "y" is then searched after it, misses, and is appended. In "a miss keeps the
  // position", "zz" misses from B's second line, which stays the start, so "b" is still found.
  // Each line of B is used up by one match, so the third "a" of A is appended.
  const Case cases[] = {
      {"identical files", "one\ntwo\nthree\n", "one\ntwo\nthree\n", ""},
      {"B empty", "one\ntwo\n", "", "one\r\ntwo\r\n"},
      {"A empty", "", "one\n", ""},
      {"new lines in the middle", "a\nnew1\nb\nnew2\nc\n", "a\nb\nc\n", "new1\r\nnew2\r\n"},
      {"search goes forward only", "x\ny\n", "y\nx\n", "y\r\n"},
      {"a miss keeps the position", "a\nzz\nb\n", "a\nb\n", "zz\r\n"},
      {"duplicates need their own match", "a\na\na\n", "a\na\n", "a\r\n"},
      {"case counts", "Line\n", "line\n", "Line\r\n"},
      {"CR LF and LF lines are alike", "a\r\nb\n", "a\nb\r\n", ""},
      {"incomplete last line of A ignored", "a\nlast", "a\n", ""},
      {"incomplete last line of B ignored", "a\n", "a", "a\r\n"},
      {"longest line compared", longLine + "\nnew\n", longLine + "\n", "new\r\n"},
      {"longest line appended", longLine + "\n", "", longLine + "\r\n"},
      {"longer lines take no part", tooLong + "\nnew\n", "", "new\r\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string a = dir / "a.txt", b = dir / "b.txt", out = dir / "out.txt";
    ASSERT_TRUE(WriteTextFile(a, c.a));
    ASSERT_TRUE(WriteTextFile(b, c.b));
    // Removed before each case so the output holds only this case's lines; the helper appends to
    // an existing file.
    DeleteFileA(out.c_str());
    EXPECT_TRUE(AppendMissingLines(a.c_str(), b.c_str(), out.c_str())) << c.what;
    EXPECT_TRUE(FileExists(out)) << c.what;  // created even when nothing is missing
    EXPECT_EQ(ReadTextFile(out), c.appended) << c.what;
  }
}

TEST(Lines, AppendMissingLinesAppendsAndReportsMissingFiles) {
  TempDir dir;
  std::string a = dir / "a.txt", b = dir / "b.txt", out = dir / "out.txt";
  ASSERT_TRUE(WriteTextFile(a, "new\n"));
  ASSERT_TRUE(WriteTextFile(b, "old\n"));
  // A line already in the output file shows that the helper appends after it rather than replacing
  // the file.
  ASSERT_TRUE(WriteTextFile(out, "earlier\r\n"));
  EXPECT_TRUE(AppendMissingLines(a.c_str(), b.c_str(), out.c_str()));
  EXPECT_EQ(ReadTextFile(out), "earlier\r\nnew\r\n");

  std::string missing = dir / "missing.txt", out2 = dir / "out2.txt";
  // A missing input, either one, returns false and leaves no output file, so the inputs are opened
  // before the output is created.
  EXPECT_FALSE(AppendMissingLines(missing.c_str(), b.c_str(), out2.c_str()));
  EXPECT_FALSE(AppendMissingLines(a.c_str(), missing.c_str(), out2.c_str()));
  EXPECT_FALSE(FileExists(out2));
}

// ---------------------------------------------------------------------------

TEST(Registry, RootKeyFromName) {
  struct Case { const char* name; HKEY key; };
  // Only the exact, upper-case full names are known: lower case, a trailing backslash,
  // abbreviations, an empty name and null all give nullptr.
  const Case cases[] = {
      {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
      {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
      {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
      {"HKEY_USERS", HKEY_USERS},
      {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
      {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
      {"HKEY_DYN_DATA", HKEY_DYN_DATA},
      {"hkey_users", nullptr},
      {"HKEY_USERS\\", nullptr},
      {"HKLM", nullptr},
      {"", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(RootKeyFromName(c.name), c.key) << (c.name ? c.name : "(null)");
}

// A throwaway key under the current user, removed at the end.
class TestKey {
public:
  // A key under the current user, so the test needs no administrator rights.
  static constexpr const char* kPath = "Software\\HelpersTestKey";
  // The result of creation is not checked; each test asserts that get() is not null before using
  // the key.
  TestKey() { RegCreateKeyExA(HKEY_CURRENT_USER, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr); }
  ~TestKey() {
    // The handle is closed before the key is deleted; the tests add only values, and RegDeleteKeyA
    // removes a key only when it has no subkeys.
    RegCloseKey(key_);
    RegDeleteKeyA(HKEY_CURRENT_USER, kPath);
  }
  TestKey(const TestKey&) = delete;
  TestKey& operator=(const TestKey&) = delete;
  // A second handle, for the helpers that close the key they are given.
  HKEY Open() const {
    HKEY k = nullptr;
    // Returns null if opening fails; every call yields a new handle, which the helper it is passed
    // to must close.
    RegOpenKeyExA(HKEY_CURRENT_USER, kPath, 0, KEY_ALL_ACCESS, &k);
    return k;
  }
  HKEY get() const { return key_; }
private:
  HKEY key_ = nullptr;
};

TEST(Registry, KeyExists) {
  {
    TestKey key;
    ASSERT_NE(key.get(), nullptr);
    // The root name must match exactly, but the rest of the path is matched without case, as the
    // registry does.
    EXPECT_TRUE(KeyExists("HKEY_CURRENT_USER\\Software\\HelpersTestKey"));
    EXPECT_TRUE(KeyExists("HKEY_CURRENT_USER\\software\\helperstestkey"));
  }
  // The TestKey destructor has removed the key at the end of the block above.
  EXPECT_FALSE(KeyExists("HKEY_CURRENT_USER\\Software\\HelpersTestKey"));
  EXPECT_TRUE(KeyExists("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion"));
  // A root name alone counts as an existing key.
  EXPECT_TRUE(KeyExists("HKEY_CURRENT_USER"));
  // A lower-case root name is not recognised, as in RootKeyFromName.
  EXPECT_FALSE(KeyExists("hkey_local_machine\\Software"));
  // A path with no root name never exists.
  EXPECT_FALSE(KeyExists("Software\\Microsoft"));
  EXPECT_FALSE(KeyExists(""));
}

TEST(Registry, SetRegeditLastKey) {
  const char* path = "My computer\\HKEY_CURRENT_USER\\Software\\Wine";
  // This writes the current user's real Regedit LastKey value, and the test does not put back what
  // was there.
  ASSERT_TRUE(SetRegeditLastKey(path));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit",
                          0, KEY_READ, &key), ERROR_SUCCESS);
  char data[600] = {};
  DWORD size = sizeof data, type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "LastKey", nullptr, &type, reinterpret_cast<BYTE*>(data), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_STREQ(data, path);
  // The stored size is two bytes more than the text length, which pins exactly how many bytes the
  // helper writes.
  EXPECT_EQ(size, std::strlen(path) + 2);
}

TEST(Registry, CloseRegistryEditor) {
  // Passes only while no registry editor window is open on the machine.
  EXPECT_FALSE(CloseRegistryEditor());

  // A stand-in editor window on this thread receives the quit message.
  WNDCLASSA wc = {};
  // The default procedure is enough: only the posted quit message is looked at.
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  // The window class name that CloseRegistryEditor looks for.
  wc.lpszClassName = "RegEdit_RegEdit";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND editor = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                wc.hInstance, nullptr);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(CloseRegistryEditor());
  MSG msg = {};
  // The quit message must be addressed to the editor window; PM_REMOVE takes it so it cannot end a
  // later message loop on this thread.
  EXPECT_TRUE(PeekMessageA(&msg, editor, WM_QUIT, WM_QUIT, PM_REMOVE));
  DestroyWindow(editor);
  // Frees the class name so another test in the same process could register it again.
  UnregisterClassA(wc.lpszClassName, wc.hInstance);
}

TEST(Registry, CheckBoxesInDwordValues) {
  TestKey key;
  ASSERT_NE(key.get(), nullptr);
  TestWindow parent;
  const int id = 100;
  HWND box = CreateWindowExA(0, "BUTTON", "switch", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 80, 20,
                             parent.get(), reinterpret_cast<HMENU>(id), nullptr, nullptr);
  ASSERT_NE(box, nullptr);

  // True only for an existing value of type REG_DWORD, so a value of another type counts as
  // missing.
  auto readDword = [&](const char* name, DWORD* value) {
    DWORD size = sizeof *value, type = 0;
    LONG rc = RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    return rc == ERROR_SUCCESS && type == REG_DWORD;
  };

  // Reading: the box follows the low byte; a missing value is created as 0.
  struct ReadCase { const char* what; bool present; DWORD value; BYTE checkedValue; bool checked; };
  // The box is checked only when the low byte of the value equals checkedValue: 257 is 0x101, low
  // byte 1, so it checks with checkedValue 1; 2 checks only with checkedValue 2. A missing value
  // leaves the box unchecked and is created as 0.
  const ReadCase reads[] = {
      {"missing", false, 0, 1, false},
      {"0", true, 0, 1, false},
      {"1", true, 1, 1, true},
      {"2", true, 2, 1, false},
      {"257 (low byte 1)", true, 257, 1, true},
      {"2 with checked value 2", true, 2, 2, true},
      {"1 with checked value 2", true, 1, 2, false},
  };
  for (const ReadCase& c : reads) {
    // Each case starts from a known state, so "missing" is really missing.
    RegDeleteValueA(key.get(), "Flag");
    if (c.present)
      RegSetValueExA(key.get(), "Flag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.value), sizeof c.value);
    CheckDlgButton(parent.get(), id, c.checked ? BST_UNCHECKED : BST_CHECKED);  // the opposite first
    // key.Open() gives a fresh handle because the helper closes the key it is given.
    BindCheckToDword(parent.get(), "Flag", id, key.Open(), c.checkedValue);
    EXPECT_EQ(IsDlgButtonChecked(parent.get(), id) == BST_CHECKED, c.checked) << c.what;
    // A value that no case stores, so a read that leaves the variable untouched is noticed.
    DWORD stored = 0xDEAD;
    EXPECT_TRUE(readDword("Flag", &stored)) << c.what;
    // A value that was present is read back unchanged; a missing one reads 0.
    EXPECT_EQ(stored, c.present ? c.value : 0u) << c.what;
  }

  // Storing writes the box state times the checked value.
  struct StoreCase { bool checked; BYTE checkedValue; DWORD stored; };
  // Worked rule: stored = checked (0 or 1) times checkedValue, so checked with 2 stores 2 and
  // unchecked stores 0 whatever the checked value.
  const StoreCase stores[] = {{true, 1, 1}, {false, 1, 0}, {true, 2, 2}, {false, 2, 0}};
  for (const StoreCase& c : stores) {
    CheckDlgButton(parent.get(), id, c.checked ? BST_CHECKED : BST_UNCHECKED);
    StoreCheckAsDword(parent.get(), "Flag", id, key.Open(), c.checkedValue);
    DWORD stored = 0xDEAD;
    EXPECT_TRUE(readDword("Flag", &stored));
    EXPECT_EQ(stored, c.stored) << c.checked << " " << int(c.checkedValue);
  }

  // Without a key the box is unchecked and nothing is written.
  BindCheckToDword(parent.get(), "Other", id, nullptr);
  EXPECT_EQ(IsDlgButtonChecked(parent.get(), id), static_cast<UINT>(BST_UNCHECKED));
  DWORD unused = 0;
  EXPECT_FALSE(readDword("Other", &unused));
}

// ---------------------------------------------------------------------------

TEST(Files, PathMissing) {
  // The test changes the current directory; this puts it back afterwards.
  KeepCurrentDir keep;
  TempDir dir;
  std::string file = dir / "present.txt", locked = dir / "locked.txt";
  ASSERT_TRUE(WriteTextFile(file, "x"));
  ASSERT_TRUE(WriteTextFile(locked, "x"));
  // Share mode 0 keeps every other open out, so the "locked" case shows PathMissing reports the
  // file present without needing to open it.
  HANDLE lock = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);

  struct Case { std::string path; bool missing; };
  // A path under a missing folder is just as missing as a missing file.
  const Case cases[] = {
      {dir.path(), false},
      {file, false},
      {dir / "absent.txt", true},
      {dir / "absent\\inner.txt", true},
      {locked, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PathMissing(c.path.c_str()), c.missing) << c.path;
  CloseHandle(lock);

  // An existing folder becomes the current directory.
  SetCurrentDirectoryA("C:\\");
  EXPECT_FALSE(PathMissing(dir.path().c_str()));
  EXPECT_EQ(CurrentDir(), dir.path());
}

TEST(Files, FolderEntriesAndBytes) {
  KeepCurrentDir keep;
  TempDir dir;
  std::string empty = dir / "empty", full = dir / "full", oneFolder = dir / "onefolder";
  ASSERT_TRUE(CreateDirectoryA(empty.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(full.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(oneFolder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((oneFolder + "\\sub").c_str(), nullptr));
  ASSERT_TRUE(WriteTextFile(full + "\\a.txt", "abc"));
  ASSERT_TRUE(WriteTextFile(full + "\\b.txt", "12345"));
  ASSERT_TRUE(CreateDirectoryA((full + "\\sub").c_str(), nullptr));
  ASSERT_TRUE(WriteTextFile(full + "\\sub\\deeper.txt", "not counted"));

  // FolderHasEntries is given this folder and leaves it as the current directory after each call.
  const std::string home = dir.path();
  struct Case { std::string folder; bool hasEntries; };
  const Case cases[] = {
      {empty, false},
      {full, true},
      {oneFolder, true},
      {dir / "absent", true},  // cannot be listed: treated as not empty
      {"C:\\", true},          // a drive root has no "." and ".." entries
  };
  for (const Case& c : cases) {
    // Moved away before each call so that each check shows the helper, not an earlier case, set
    // the directory.
    SetCurrentDirectoryA("C:\\windows");
    EXPECT_EQ(FolderHasEntries(c.folder.c_str(), home.c_str()), c.hasEntries) << c.folder;
    EXPECT_EQ(CurrentDir(), home) << c.folder;
  }

  // Only files directly in the folder count: 3 + 5 = 8 bytes, while sub\deeper.txt is left out.
  // The folder stays the current directory afterwards.
  EXPECT_EQ(FolderBytes(full.c_str()), 8u);
  EXPECT_EQ(CurrentDir(), full);
  EXPECT_EQ(FolderBytes(empty.c_str()), 0u);
  // A folder that cannot be listed adds up to 0 bytes.
  EXPECT_EQ(FolderBytes((dir / "absent").c_str()), 0u);
}

TEST(Files, FileOpRecyclesMovesAndReportsFailure) {
  TempDir dir;
  // Together these keep the shell from showing any confirmation, progress or error window that
  // would stop the test.
  const FILEOP_FLAGS quiet = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;

  // Deleting with undo moves the file into the Recycle Bin.
  auto recycledItems = [] {
    SHQUERYRBINFO info = {sizeof info};
    // -1 when the Recycle Bin cannot be queried, so the before-and-after comparison then fails
    // rather than passing by chance.
    return SUCCEEDED(SHQueryRecycleBinA(nullptr, &info)) ? info.i64NumItems : -1;
  };
  // The count is taken before the delete; anything else recycling at the same moment would change
  // it.
  const __int64 before = recycledItems();
  std::string doomed = dir / "to-recycle.txt";
  ASSERT_TRUE(WriteTextFile(doomed, "recycle me"));
  EXPECT_TRUE(FileOp(doomed.c_str(), FO_DELETE, FOF_ALLOWUNDO | quiet));
  EXPECT_FALSE(FileExists(doomed));
  EXPECT_EQ(recycledItems(), before + 1);

  // A folder given with a trailing backslash is moved into the destination.
  std::string folder = dir / "moving", target = dir / "target";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(target.c_str(), nullptr));
  ASSERT_TRUE(WriteTextFile(folder + "\\inside.txt", "x"));
  // With the trailing backslash the whole folder ends up inside the target, as target\moving,
  // shown by the read below.
  EXPECT_TRUE(FileOp((folder + "\\").c_str(), FO_MOVE, quiet | FOF_RENAMEONCOLLISION, target.c_str()));
  EXPECT_FALSE(FileExists(folder));
  EXPECT_EQ(ReadTextFile(target + "\\moving\\inside.txt"), "x");

  std::string gone = dir / "never-there.txt";
  // A missing file and an empty path both report failure.
  EXPECT_FALSE(FileOp(gone.c_str(), FO_DELETE, quiet));
  EXPECT_FALSE(FileOp("", FO_DELETE, quiet));
}

TEST(Files, ShellLinks) {
  TempDir dir;
  std::string target = dir / "target.txt", link = dir / "target.lnk";
  ASSERT_TRUE(WriteTextFile(target, "x"));
  ASSERT_TRUE(CreateLink(target.c_str(), "a test link", link.c_str()));
  ASSERT_TRUE(FileExists(link));

  std::string out = "stale";
  // For a link the shell can resolve, the result is 0 and the output is left empty.
  EXPECT_EQ(GetLinkTarget(link.c_str(), out), 0);
  EXPECT_EQ(out, "");

  // Once the target is gone the shell cannot resolve the link: the stored
  // target comes back.
  std::string lostTarget = dir / "lost.exe", lostLink = dir / "lost.lnk";
  ASSERT_TRUE(WriteTextFile(lostTarget, "x"));
  ASSERT_TRUE(CreateLink(lostTarget.c_str(), "", lostLink.c_str()));
  ASSERT_TRUE(DeleteFileA(lostTarget.c_str()));
  // The stored target is compared without case, since only the path itself matters.
  EXPECT_EQ(GetLinkTarget(lostLink.c_str(), out), kLinkUnresolved);
  EXPECT_EQ(lstrcmpiA(out.c_str(), lostTarget.c_str()), 0) << out;

  // A file that is no link: the failure code, nothing stored.
  std::string notALink = dir / "plain.lnk";
  ASSERT_TRUE(WriteTextFile(notALink, "not a link"));
  // A plain file with the .lnk extension and a missing file both give a failing HRESULT and clear
  // the output.
  HRESULT hr = GetLinkTarget(notALink.c_str(), out);
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  EXPECT_EQ(out, "");
  hr = GetLinkTarget((dir / "absent.lnk").c_str(), out);
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  EXPECT_EQ(out, "");
}

TEST(Files, ControlPanelAppletName) {
  std::string name = "stale";
  // A real applet reports 1 and fills in a name; its text is not checked, as it depends on the
  // system language.
  EXPECT_EQ(ControlPanelAppletName("appwiz.cpl", name), 1);
  EXPECT_FALSE(name.empty());

  struct Case { const char* file; };
  const Case failing[] = {{"kernel32.dll"}, {"no-such-applet.cpl"}};
  for (const Case& c : failing) {
    name = "stale";
    // A DLL that is no applet and a missing file both report 0 and clear the name.
    EXPECT_EQ(ControlPanelAppletName(c.file, name), 0) << c.file;
    EXPECT_EQ(name, "") << c.file;
  }
}

// ---------------------------------------------------------------------------

class ListFixture : public ::testing::Test {
protected:
  // Builds a hidden report-view list with two columns 100 pixels wide. Each row's first text
  // becomes the item and the rest its sub-items, inserted at index r so rows keep the order given.
  HWND MakeList(const std::vector<std::vector<const char*>>& rows, bool checkBoxes = false) {
    HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | LVS_REPORT, 0, 0, 300, 200,
                                window_.get(), nullptr, nullptr, nullptr);
    if (checkBoxes) ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES);
    for (int c = 0; c < 2; ++c) {
      LVCOLUMNA col = {};
      col.mask = LVCF_WIDTH;
      col.cx = 100;
      SendMessageA(list, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&col));
    }
    for (size_t r = 0; r < rows.size(); ++r) {
      LVITEMA item = {};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(r);
      item.pszText = const_cast<char*>(rows[r][0]);
      // The index the list actually gave the item is used for its sub-items.
      int index = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
      for (size_t c = 1; c < rows[r].size(); ++c) {
        LVITEMA sub = {};
        sub.iSubItem = static_cast<int>(c);
        sub.pszText = const_cast<char*>(rows[r][c]);
        SendMessageA(list, LVM_SETITEMTEXTA, index, reinterpret_cast<LPARAM>(&sub));
      }
    }
    return list;
  }

  // Reads through a 256-character buffer, so only short texts may be checked with it; long texts
  // use RowText.
  static std::vector<std::string> Column(HWND list, int column) {
    std::vector<std::string> out;
    int count = ListView_GetItemCount(list);
    for (int i = 0; i < count; ++i) {
      char buf[256] = {};
      ListView_GetItemText(list, i, column, buf, sizeof buf);
      out.push_back(buf);
    }
    return out;
  }

  // Destroyed with the fixture, and with it any list a test did not destroy itself.
  TestWindow window_;
};

TEST_F(ListFixture, CountCheckedAndSyncChecks) {
  struct Case { bool selectChecked; std::vector<bool> selected; };
  // After SyncChecks the checked items are 0, 1 and 3. With selectChecked the selection becomes
  // exactly those; without it item 0 is left unselected while items 1 and 3 stay selected.
  const Case cases[] = {
      {true, {true, true, false, true}},
      {false, {false, true, false, true}},
  };
  for (const Case& c : cases) {
    HWND list = MakeList({{"a"}, {"b"}, {"c"}, {"d"}}, true);
    EXPECT_EQ(CountChecked(list), 0);
    ListView_SetCheckState(list, 1, TRUE);
    ListView_SetCheckState(list, 3, TRUE);
    EXPECT_EQ(CountChecked(list), 2);
    // Everything selected, the unchecked first item focused.
    ListView_SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
    ListView_SetItemState(list, 0, LVIS_FOCUSED, LVIS_FOCUSED);

    SyncChecks(list, c.selectChecked);

    EXPECT_EQ(CountChecked(list), 3) << "the focused item is checked";
    EXPECT_TRUE(ListView_GetCheckState(list, 0));
    EXPECT_FALSE(ListView_GetCheckState(list, 2));
    // SyncChecks also clears the focus.
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), -1);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(ListView_GetItemState(list, i, LVIS_SELECTED) != 0, c.selected[i])
          << "item " << i << " selectChecked " << c.selectChecked;
    DestroyWindow(list);
  }
}

// The widest column takes the width the list gains, and gives it back down to
// its first width when the list shrinks; the other columns keep theirs.
TEST_F(ListFixture, WidestColumnFollowsTheListWidth) {
  HWND list = MakeList({{"a", "b"}});
  LVCOLUMNA col = {};
  col.mask = LVCF_WIDTH;
  col.cx = 40;
  SendMessageA(list, LVM_INSERTCOLUMNA, 2, reinterpret_cast<LPARAM>(&col));
  // Column widths 100, 150 and 40 make 290 pixels; column 1 is the widest.
  ListView_SetColumnWidth(list, 1, 150);  // widths 100, 150, 40
  FitColumnsToWidth(list);
  struct Case { int clientWidth, first, second, third; };
  // Worked numbers: at 600 the widest gains 600 - 290 = 310 and becomes 460; at 250, less than
  // 290, it keeps its first width 150 and never shrinks below; at 420 it gains 130 and becomes
  // 280.
  const Case cases[] = {{600, 100, 460, 40}, {250, 100, 150, 40}, {420, 100, 280, 40}};
  for (const Case& c : cases) {
    RECT frame{0, 0, c.clientWidth, 200};
    // Turns the wanted client width into a window size including the list's borders, so the client
    // area is exactly the case's width.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(list, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(list, GWL_EXSTYLE)));
    SetWindowPos(list, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOZORDER | SWP_NOMOVE);
    RECT client{};
    GetClientRect(list, &client);
    // The resize must give the intended client width or the expected widths below mean nothing.
    ASSERT_EQ(c.clientWidth, client.right);
    EXPECT_EQ(c.first, ListView_GetColumnWidth(list, 0)) << c.clientWidth;
    EXPECT_EQ(c.second, ListView_GetColumnWidth(list, 1)) << c.clientWidth;
    EXPECT_EQ(c.third, ListView_GetColumnWidth(list, 2)) << c.clientWidth;
  }
  // A page may name the column with the long texts: the widest gives its gain back.
  FitColumnsToWidth(list, 2);
  EXPECT_EQ(100, ListView_GetColumnWidth(list, 0));
  EXPECT_EQ(150, ListView_GetColumnWidth(list, 1));
  EXPECT_EQ(170, ListView_GetColumnWidth(list, 2));
}

// Rows that keep an identity are found, checked and read through it, in
// whatever order the list shows them.
TEST_F(ListFixture, IdentityRowsSurviveSorting) {
  HWND list = MakeList({}, true);
  // Identities out of numeric order and texts out of alphabetical order, so neither order matches
  // the sorted rows.
  const std::vector<std::pair<LPARAM, std::string>> entries = {{7, "zeta"}, {2, "alpha"}, {5, "mid"}};
  for (const auto& entry : entries) EXPECT_GE(AddIdentityRow(list, entry.first, {entry.second, "x"}), 0);
  // Sorting twice covers both directions.
  for (int sort = 0; sort < 2; ++sort) {
    SortListByColumn(list, 0);
    for (const auto& entry : entries) {
      int row = FindIdentityRow(list, entry.first);
      ASSERT_GE(row, 0);
      // The row found through the identity shows that identity's own text.
      EXPECT_EQ(Column(list, 0)[static_cast<size_t>(row)], entry.second);
      EXPECT_EQ(RowIdentity(list, row), entry.first);
    }
    // Checked in the first pass and unchecked in the second, so CheckedIdentities is seen both
    // with and without an entry.
    EXPECT_TRUE(SetIdentityChecked(list, 2, sort == 0));
    EXPECT_EQ(IdentityChecked(list, 2), sort == 0);
    EXPECT_FALSE(IdentityChecked(list, 7));
    EXPECT_EQ(CheckedIdentities(list), sort == 0 ? std::vector<LPARAM>{2} : std::vector<LPARAM>{});
  }
  ListView_SetItemState(list, FindIdentityRow(list, 5), LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(SelectedIdentities(list), std::vector<LPARAM>{5});
  // Unknown identities give -1 and false; row 3 does not exist, as rows run from 0 to 2.
  EXPECT_EQ(FindIdentityRow(list, 99), -1);
  EXPECT_FALSE(SetIdentityChecked(list, 99, true));
  EXPECT_EQ(RowIdentity(list, 3), -1);
  DestroyWindow(list);
}

// What a row shows is read and written by its place or through its identity;
// texts come back whole however long; deleting a row by identity leaves the
// others where they were found.
TEST_F(ListFixture, RowsReadAndWrittenByPlaceAndIdentity) {
  HWND list = MakeList({}, true);
  const std::string longText(5000, 'k');  // beyond any fixed buffer a page used to read with
  // Each AddIdentityRow returns the index of the new row, here in order of adding.
  EXPECT_EQ(AddIdentityRow(list, 10, {"ten", "a"}), 0);
  EXPECT_EQ(AddIdentityRow(list, 20, {"twenty", longText}), 1);
  EXPECT_EQ(AddIdentityRow(list, 30, {"thirty"}), 2);
  EXPECT_EQ(RowText(list, 1, 1), longText);
  EXPECT_EQ(RowText(list, 0), "ten");
  // A row out of range gives an empty text; column 0 is the default.
  EXPECT_EQ(RowText(list, 9, 0), "");
  SetRowText(list, 2, 1, "b");
  EXPECT_TRUE(SetIdentityText(list, 10, 1, "c"));
  EXPECT_FALSE(SetIdentityText(list, 99, 1, "d"));
  EXPECT_EQ(IdentityText(list, 30, 1), "b");
  EXPECT_EQ(IdentityText(list, 99, 1), "");
  EXPECT_EQ(ColumnTexts(list, 1), (std::vector<std::string>{"c", longText, "b"}));
  EXPECT_EQ(ColumnTexts(list), (std::vector<std::string>{"ten", "twenty", "thirty"}));
  // Only a whole text matches, so "thirt" is not found.
  EXPECT_EQ(FindTextRow(list, "thirty"), 2);
  EXPECT_EQ(FindTextRow(list, "thirt"), -1);
  EXPECT_EQ(ListIdentities(list), (std::vector<LPARAM>{10, 20, 30}));

  SetRowImage(list, 1, 3);
  // Reads the image index of a row directly from the list.
  auto image = [list](int row) {
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
  };
  EXPECT_EQ(image(1), 3);
  // A row added with no icon shows none; one added without saying keeps the
  // list's own (the first icon).
  EXPECT_EQ(image(AddIdentityRow(list, 40, {"forty"}, I_IMAGENONE)), I_IMAGENONE);
  EXPECT_EQ(image(AddIdentityRow(list, 50, {"fifty"})), 0);
  // Removed again so that rows 0 to 2 stay the only rows for the checks below.
  EXPECT_TRUE(DeleteIdentityRow(list, 40));
  EXPECT_TRUE(DeleteIdentityRow(list, 50));

  SetRowChecked(list, 2, true);
  EXPECT_TRUE(RowChecked(list, 2));
  EXPECT_FALSE(RowChecked(list, 0));
  EXPECT_EQ(CheckedIdentities(list), std::vector<LPARAM>{30});
  SetRowChecked(list, 2, false);
  EXPECT_FALSE(RowChecked(list, 2));

  EXPECT_EQ(FirstSelectedRow(list), -1);
  EXPECT_EQ(FirstSelectedIdentity(list), -1);
  ListView_SetItemState(list, 2, LVIS_SELECTED, LVIS_SELECTED);
  ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
  // Rows come back in ascending order, not in the order they were selected.
  EXPECT_EQ(SelectedRows(list), (std::vector<int>{1, 2}));
  EXPECT_EQ(FirstSelectedRow(list), 1);
  EXPECT_EQ(FirstSelectedIdentity(list), 20);
  EXPECT_TRUE(RowSelected(list, 2));
  EXPECT_FALSE(RowSelected(list, 0));
  EXPECT_EQ(SelectedTexts(list), (std::vector<std::string>{"twenty", "thirty"}));
  EXPECT_EQ(SelectedTexts(list, 1), (std::vector<std::string>{longText, "b"}));
  SetRowSelected(list, 1, false);
  EXPECT_EQ(SelectedRows(list), std::vector<int>{2});
  SelectAllRows(list, true);
  EXPECT_EQ(SelectedRows(list), (std::vector<int>{0, 1, 2}));
  SelectAllRows(list, false);
  EXPECT_TRUE(SelectedRows(list).empty());

  EXPECT_TRUE(DeleteIdentityRow(list, 20));
  // Deleting the same identity twice fails the second time.
  EXPECT_FALSE(DeleteIdentityRow(list, 20));
  EXPECT_EQ(ListIdentities(list), (std::vector<LPARAM>{10, 30}));
  EXPECT_EQ(IdentityText(list, 30, 0), "thirty");
  for (LPARAM id : {40, 50, 60}) AddIdentityRow(list, id, {"row" + std::to_string(id)});
  // Identities not in the list, such as 99, are passed over.
  DeleteIdentityRows(list, {50, 10, 99});
  EXPECT_EQ(ListIdentities(list), (std::vector<LPARAM>{30, 40, 60}));
  // The predicate tests whether the column 0 text starts with "row"; rows 40 and 60 go, row 30
  // ("thirty") stays.
  DeleteTextRowsWhere(list, [](const std::string& text) { return text.rfind("row", 0) == 0; });
  EXPECT_EQ(ListIdentities(list), std::vector<LPARAM>{30});

  // Replaces every row of the list with the texts given; an empty vector leaves the list empty.
  FillTextRows(list, {"x", "y"});
  EXPECT_EQ(ColumnTexts(list), (std::vector<std::string>{"x", "y"}));
  FillTextRows(list, {});
  EXPECT_EQ(ListView_GetItemCount(list), 0);
  DestroyWindow(list);
}

TEST_F(ListFixture, ColumnSortSharesOneDirection) {
  // Mixed case shows the ordering ignores case: "Alpha" before "ALPHA2" before "beta" before
  // "Gamma".
  HWND first = MakeList({{"beta", "3"}, {"Alpha", "x"}, {"Gamma", "1"}, {"ALPHA2", "y"}});
  HWND second = MakeList({{"r1", "b"}, {"r2", "C"}, {"r3", "a"}});
  const std::vector<std::string> up = {"Alpha", "ALPHA2", "beta", "Gamma"};
  const std::vector<std::string> down(up.rbegin(), up.rend());

  // Items keep their parameters, whether those are all different or not.
  auto setParams = [](HWND list, const std::vector<LPARAM>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
      LVITEMA item = {};
      item.mask = LVIF_PARAM;
      item.iItem = static_cast<int>(i);
      item.lParam = params[i];
      SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
  };
  auto paramOf = [](HWND list, const std::string& text) {
    // Finds a row by its exact item text and returns that row's parameter.
    LVFINDINFOA find = {};
    find.flags = LVFI_STRING;
    find.psz = text.c_str();
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = ListView_FindItem(list, -1, &find);
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return item.lParam;
  };
  setParams(first, {5, 5, 9, 1});
  setParams(second, {300, 100, 200});

  // The direction left by earlier sorts is unknown here; each sort flips it.
  SortListByColumn(first, 0);
  std::vector<std::string> once = Column(first, 0);
  ASSERT_TRUE(once == up || once == down) << ::testing::PrintToString(once);
  // The other expectations are derived from the direction this first sort took.
  const bool firstUp = once == up;
  // Sub-items travel with their rows: ascending, "Alpha" brings "x" to the top.
  EXPECT_EQ(Column(first, 1), firstUp ? std::vector<std::string>({"x", "y", "3", "1"})
                                      : std::vector<std::string>({"1", "3", "y", "x"}))
      << "rows keep their sub-items";

  SortListByColumn(first, 0);
  EXPECT_EQ(Column(first, 0), firstUp ? down : up) << "a second sort reverses";
  SortListByColumn(first, 0);
  EXPECT_EQ(Column(first, 0), firstUp ? up : down);

  // Three sorts later the other list is sorted the other way round.
  SortListByColumn(second, 1);
  // Trace: if the three sorts of the first list went up, down, up, this fourth sort goes down, and
  // case is ignored: "C", "b", "a".
  EXPECT_EQ(Column(second, 1), firstUp ? std::vector<std::string>({"C", "b", "a"})
                                       : std::vector<std::string>({"a", "b", "C"}));
  EXPECT_EQ(Column(second, 0), firstUp ? std::vector<std::string>({"r2", "r1", "r3"})
                                       : std::vector<std::string>({"r3", "r1", "r2"}));

  const std::pair<HWND, std::vector<std::pair<const char*, LPARAM>>> expected[] = {
      {first, {{"beta", 5}, {"Alpha", 5}, {"Gamma", 9}, {"ALPHA2", 1}}},
      {second, {{"r1", 300}, {"r2", 100}, {"r3", 200}}},
  };
  for (const auto& list : expected)
    for (const auto& row : list.second) EXPECT_EQ(paramOf(list.first, row.first), row.second) << row.first;
}

// ---------------------------------------------------------------------------

class MemoryBitmap {
public:
  // A 32-bit memory bitmap whose pixels can be read directly through bits_.
  MemoryBitmap(int width, int height) : width_(width) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height stores rows top-down, so pixel (x, y) is bits_[y * width_ + x].
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    // The DC's first bitmap is kept so it can be selected back before the section is deleted.
    old_ = SelectObject(dc_, bitmap_);
  }
  ~MemoryBitmap() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  MemoryBitmap(const MemoryBitmap&) = delete;
  MemoryBitmap& operator=(const MemoryBitmap&) = delete;
  HDC dc() const { return dc_; }
  COLORREF Pixel(int x, int y) const {
    // Makes sure GDI drawing still queued has reached the memory before it is read.
    GdiFlush();
    DWORD v = bits_[y * width_ + x];
    // Each 32-bit pixel holds blue in its low byte and red in bits 16 to 23, so the channels are
    // reordered into a COLORREF.
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
private:
  int width_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  DWORD* bits_ = nullptr;
};

// Compares each channel separately within the tolerance, which allows for rounding along the
// gradient and smoothing at text edges.
bool Near(COLORREF a, COLORREF b, int tolerance) {
  return abs(GetRValue(a) - GetRValue(b)) <= tolerance && abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

TEST(Drawing, GradientAndBannerText) {
  const int width = 20, height = 200;
  MemoryBitmap bitmap(width, height);
  ASSERT_NE(FillGradient(bitmap.dc(), width, height), 0);
  // The gradient runs from this colour at the top to the active caption colour at the bottom.
  COLORREF top = GetSysColor(COLOR_GRADIENTACTIVECAPTION);
  COLORREF bottom = GetSysColor(COLOR_ACTIVECAPTION);
  EXPECT_TRUE(Near(bitmap.Pixel(0, 0), top, 2));
  EXPECT_TRUE(Near(bitmap.Pixel(width - 1, 0), top, 2)) << "vertical, not horizontal";
  EXPECT_TRUE(Near(bitmap.Pixel(0, height - 1), bottom, 4));
  EXPECT_TRUE(Near(bitmap.Pixel(width - 1, height - 1), bottom, 4));

  // The rotated text runs upwards from (2, height - 4) in the highlight-text
  // colour; the DC keeps its own colours and mode.
  HFONT font = CreateBannerFont(16);
  ASSERT_NE(font, nullptr);
  LOGFONTA lf = {};
  GetObjectA(font, sizeof lf, &lf);
  // An escapement of 900 tenths of a degree turns the text by 90 degrees, so it runs upwards.
  EXPECT_EQ(lf.lfEscapement, 900);
  // Unusual values set beforehand show whether DrawBannerText puts the DC's colour and mode back.
  SetTextColor(bitmap.dc(), RGB(1, 2, 3));
  SetBkMode(bitmap.dc(), OPAQUE);
  EXPECT_TRUE(DrawBannerText(bitmap.dc(), font, height, "Registry"));
  EXPECT_EQ(GetTextColor(bitmap.dc()), RGB(1, 2, 3));
  EXPECT_EQ(GetBkMode(bitmap.dc()), OPAQUE);
  // The banner font must not stay selected in the DC after drawing.
  EXPECT_NE(GetCurrentObject(bitmap.dc(), OBJ_FONT), font);
  int textPixels = 0, textBelowStart = 0;
  const COLORREF ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (Near(bitmap.Pixel(x, y), ink, 40)) {
        ++textPixels;
        // Text starting at height - 4 and running upwards leaves no ink on the rows below that
        // start.
        if (y > height - 4) ++textBelowStart;
      }
  EXPECT_GT(textPixels, 20);
  EXPECT_EQ(textBelowStart, 0);
  DeleteObject(font);
}

// What the busy bar did while it ran, seen from hooks on this thread.
struct BusyBarWatch {
  // Counts of windows created and destroyed and of progress steps while the hooks are set.
  int created = 0, destroyed = 0, steps = 0;
  HWND bar = nullptr;
  RECT rect = {};          // the bar's rectangle in its parent's client area
  bool visible = false;
  LRESULT lastPos = -1;    // position after the last step
  COLORREF painted = CLR_INVALID;  // the slot's middle pixel, seen through the parent
  HWND parent = nullptr;
};
// A global, because the hook procedures receive no pointer of their own; reset before each use.
BusyBarWatch g_busy;

// Counts every window created or destroyed on this thread while hooked, so the test can require
// the bar to be the only one.
LRESULT CALLBACK WatchBusyBarCreation(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) ++g_busy.created;
  if (code == HCBT_DESTROYWND) ++g_busy.destroyed;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK WatchBusyBarMessages(int code, WPARAM wParam, LPARAM lParam) {
  const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
  // Only steps sent to the control with kBusyBarId are counted.
  if (code == HC_ACTION && msg->message == PBM_STEPIT && GetDlgCtrlID(msg->hwnd) == kBusyBarId) {
    HWND bar = msg->hwnd;
    // Step 77 is taken as the last one, and the bar is inspected here while it still exists.
    if (++g_busy.steps == 77) {  // the last step: look at the bar before it goes
      g_busy.bar = bar;
      // The bar must be visible and a direct child of the test window.
      g_busy.visible = IsWindowVisible(bar) && GetParent(bar) == g_busy.parent;
      GetWindowRect(bar, &g_busy.rect);
      // The screen rectangle is mapped, both corners, into the parent's client coordinates to
      // compare it with the slot.
      MapWindowPoints(nullptr, g_busy.parent, reinterpret_cast<POINT*>(&g_busy.rect), 2);
      // The step is about to be taken: the position is 76 now, 77 after it.
      g_busy.lastPos = SendMessageA(bar, PBM_GETPOS, 0, 0) + 1;
      // Forces the bar to paint now, so the pixel read below shows the bar and not what lay
      // underneath.
      RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      HDC dc = GetDC(g_busy.parent);
      // Read through the parent's DC, which shows what is on screen at the middle of the bar.
      g_busy.painted = GetPixel(dc, (g_busy.rect.left + g_busy.rect.right) / 2,
                                (g_busy.rect.top + g_busy.rect.bottom) / 2);
      ReleaseDC(g_busy.parent, dc);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The pixels of `r` in `window`'s client area, row by row.
std::vector<COLORREF> ClientPixels(HWND window, const RECT& r) {
  // Reads pixel by pixel with GetPixel; slow, but the areas compared are small.
  std::vector<COLORREF> out;
  HDC dc = GetDC(window);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out.push_back(GetPixel(dc, x, y));
  ReleaseDC(window, dc);
  return out;
}

TEST(Drawing, BusyBarLeavesNothingBehind) {
  // A visible window in one colour, so that the bar and what it leaves show.
  const COLORREF background = RGB(10, 120, 200);
  HBRUSH brush = CreateSolidBrush(background);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = brush;
  wc.lpszClassName = "BusyBarTestWindow";
  ASSERT_TRUE(RegisterClassA(&wc));
  // The window must be visible, since pixels are read back from the screen.
  HWND window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  // Lets the window paint its background before the first snapshot.
  testenv::PumpMessages(50);
  const RECT slot = {234, 250, 380, 270};
  // Four pixels of margin around the slot, so anything the bar leaves just outside it also shows.
  const RECT around = {slot.left - 4, slot.top - 4, slot.right + 4, slot.bottom + 4};
  const std::vector<COLORREF> before = ClientPixels(window, around);
  // Without a painted background the before-and-after comparison would prove nothing.
  ASSERT_EQ(before.front(), background) << "the window must be painted before the bar shows";

  g_busy = BusyBarWatch();
  g_busy.parent = window;
  // Both hooks watch only this thread and are removed right after ShowBusyBar returns; the bar is
  // made and destroyed within that call.
  HHOOK cbt = SetWindowsHookExA(WH_CBT, WatchBusyBarCreation, nullptr, GetCurrentThreadId());
  HHOOK calls = SetWindowsHookExA(WH_CALLWNDPROC, WatchBusyBarMessages, nullptr, GetCurrentThreadId());
  ShowBusyBar(window, slot);
  UnhookWindowsHookEx(calls);
  UnhookWindowsHookEx(cbt);

  // While it ran: one progress bar, shown over the slot, stepped to its end.
  EXPECT_EQ(g_busy.steps, 77);
  EXPECT_TRUE(g_busy.visible);
  EXPECT_EQ(g_busy.rect.left, slot.left);
  EXPECT_EQ(g_busy.rect.top, slot.top);
  EXPECT_EQ(g_busy.rect.right, slot.right);
  EXPECT_EQ(g_busy.rect.bottom, slot.bottom);
  EXPECT_EQ(g_busy.lastPos, 77);
  EXPECT_NE(g_busy.painted, background) << "the bar was painted over the slot";
  EXPECT_NE(g_busy.bar, nullptr);
  // The bar window no longer exists once ShowBusyBar has returned.
  EXPECT_FALSE(IsWindow(g_busy.bar));

  // Afterwards: the one window it made is gone, nothing else was made, and
  // the slot shows the window's own background again.
  EXPECT_EQ(g_busy.created, 1);
  EXPECT_EQ(g_busy.destroyed, 1);
  EXPECT_EQ(GetDlgItem(window, kBusyBarId), nullptr);
  EXPECT_EQ(GetWindow(window, GW_CHILD), nullptr);
  // Lets the area uncovered by the bar repaint before it is compared with the first snapshot.
  testenv::PumpMessages(50);
  EXPECT_TRUE(ClientPixels(window, around) == before) << "the slot shows the window again";

  DestroyWindow(window);
  UnregisterClassA(wc.lpszClassName, wc.hInstance);
  DeleteObject(brush);
}

// ---------------------------------------------------------------------------

// A running helpers_child.exe (next to this test program), ended at the latest
// when the test is over.
class Child : public testenv::ChildProcess {
public:
  explicit Child(const char* mode) : ChildProcess(testenv::ExeFolder() + "\\helpers_child.exe", mode) {}
  // Waits until the child shows its (visible) main window; returns the
  // matching entry.
  ProcessEntry WaitForWindow() const {
    // A single entry carries the child's process id into FindProcessWindows.
    std::vector<ProcessEntry> entries(1);
    testenv::WaitFor([&] {
      // Reset before each try, so no window or title from an earlier try is kept.
      entries[0] = ProcessEntry();
      entries[0].pid = pid();
      FindProcessWindows(entries);
      // The window must also be visible, not only created.
      return entries[0].window != nullptr && IsWindowVisible(entries[0].window);
    });
    return entries[0];
  }
};

// The properties of a program are shown, or its folder, or nothing: the
// program itself never starts.
TEST(ShellItems, PropertiesNeverStartTheItem) {
  const std::string exe = testenv::ExeFolder() + "\\helpers_child.exe";
  // The shell's own dialogs (a properties sheet) are cancelled as they come.
  testenv::BoxAnswerer closer(IDCANCEL, IDCANCEL);
  DWORD error = 0;
  PropertiesShown shown = ShowItemProperties(nullptr, exe, &error);
  // Gives a properties sheet, or a started program, time to appear before the checks.
  Sleep(2000);
  closer.Stop();
  EXPECT_NE(shown, PropertiesShown::No) << error;
  if (shown == PropertiesShown::Sheet) EXPECT_GE(closer.Count(), 1) << "no properties sheet came";
  // The class of helpers_child's own window; it exists only if the program was started.
  HWND child = FindWindowA("HelpersChildWindow", nullptr);
  // Closed all the same, so a failing run does not leave the program running.
  if (child) PostMessageA(child, WM_CLOSE, 0, 0);
  EXPECT_EQ(child, nullptr) << "the program was started";

  EXPECT_EQ(ShowItemProperties(nullptr, exe + ".missing", &error), PropertiesShown::No);
  // A missing file reports No and sets the error to ERROR_FILE_NOT_FOUND, for which a message text
  // exists.
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(SystemErrorText(ERROR_FILE_NOT_FOUND).empty());
}

// The same 64-character title as helpers_child's window; a ProcessEntry keeps only its first 63
// characters.
const char kChildTitle[] = "HelpersChild-0123456789-0123456789-0123456789-0123456789-0123456";

TEST(Processes, FindProcessWindows) {
  Child child("close");
  ASSERT_TRUE(child.started()) << "helpers_child.exe must stand next to the test program";
  ProcessEntry found = child.WaitForWindow();
  ASSERT_NE(found.window, nullptr);
  // The title comes back cut to 63 characters.
  EXPECT_EQ(std::string(found.title), std::string(kChildTitle, 63));

  // Only the first entry of a process takes its window; others stay empty.
  std::vector<ProcessEntry> entries(3);
  entries[0].pid = 0xFFFFFFF0;  // no such process
  entries[1].pid = child.pid();
  entries[2].pid = child.pid();
  FindProcessWindows(entries);
  EXPECT_EQ(entries[0].window, nullptr);
  EXPECT_EQ(entries[1].window, found.window);
  EXPECT_STREQ(entries[1].title, found.title);
  // The second entry of the same process stays empty: no window and an empty title.
  EXPECT_EQ(entries[2].window, nullptr);
  EXPECT_STREQ(entries[2].title, "");
}

TEST(Processes, ClosingAndTerminating) {
  {
    Child child("close");
    ASSERT_TRUE(child.started());
    ASSERT_NE(child.WaitForWindow().window, nullptr);
    // 1 means the program ended after WM_CLOSE; helpers_child then exits with the 7 it passes to
    // PostQuitMessage.
    EXPECT_EQ(CloseProcessGently(child.pid()), 1);
    EXPECT_EQ(child.WaitForExit(), 7u) << "ended through its own WM_CLOSE";
  }
  {
    Child child("ignore");
    ASSERT_TRUE(child.started());
    ASSERT_NE(child.WaitForWindow().window, nullptr);
    // It ignores WM_CLOSE: a short wait is enough to see it terminated.
    EXPECT_EQ(CloseProcessGently(child.pid(), 200), 2);
    EXPECT_EQ(child.WaitForExit(), 0u) << "terminated with exit code 0";
  }
  {
    Child child("close");
    ASSERT_TRUE(child.started());
    ProcessEntry entry = child.WaitForWindow();
    ASSERT_NE(entry.window, nullptr);
    // EndProcessEntry closes through the window the entry holds, so the program ends with its own
    // code 7.
    EXPECT_EQ(EndProcessEntry(entry), 1);
    EXPECT_EQ(child.WaitForExit(), 7u);
  }
  {
    Child child("ignore");
    ASSERT_TRUE(child.started());
    ProcessEntry entry = child.WaitForWindow();
    ASSERT_NE(entry.window, nullptr);
    // TerminateProcessEntry ends the program at once, with exit code 1.
    EXPECT_TRUE(TerminateProcessEntry(entry));
    EXPECT_EQ(child.WaitForExit(), 1u);
  }

  ProcessEntry nobody;
  nobody.pid = 0xFFFFFFF0;
  // For a process id that does not exist, closing reports 0 and terminating fails.
  EXPECT_EQ(CloseProcessGently(nobody.pid), 0);
  EXPECT_EQ(EndProcessEntry(nobody), 0);
  EXPECT_FALSE(TerminateProcessEntry(nobody));
}

}  // namespace
