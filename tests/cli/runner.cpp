// Starts the staged kelvanec.exe and collects its exit code and output.
#include "runner.h"

#include <gtest/gtest.h>

#include "support/testenv.h"

namespace kctest {


// One argument as the wide command-line parser reads it back.
std::string Quote(const std::string& arg) {
  // An empty argument must still be quoted (as "") so that it stays one argument, while one with
  // no space, tab or quote passes as it is.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes count only when a quote follows, so they are doubled and one more escapes the
    // quote: a\"b becomes "a\\\"b", and a\b keeps its single backslash.
    out += std::string(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  return out + std::string(slashes * 2, '\\') + "\"";
}

std::string Program() { return testenv::StagePath("kelv/kelvanec.exe"); }

std::string ReadAll(HANDLE file) {
  // The child wrote through the same file object, which leaves the position at the end, so the
  // file is read from the start.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  std::string text;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
  return text;
}

HANDLE TempFile(const testenv::TempDir& dir, const char* name) {
  // The handle must be inheritable to serve as the child's standard output or error, and
  // CREATE_ALWAYS empties what the last run left.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA((dir / name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
}

RunResult Kc(const std::vector<std::string>& args) { return KcProgram(Program(), args); }

RunResult KcProgram(const std::string& program, const std::vector<std::string>& args) {
  // One folder serves every call, so out.txt and err.txt are reused and each run's files replace
  // the previous ones.
  static testenv::TempDir capture;
  std::string line = Quote(program);
  for (const std::string& a : args) line += " " + Quote(a);
  HANDLE out = TempFile(capture, "out.txt"), err = TempFile(capture, "err.txt");
  STARTUPINFOA start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = out;
  start.hStdError = err;
  PROCESS_INFORMATION process{};
  RunResult result;
  // CreateProcessA may write into its command line, so it gets a writable, terminated copy.
  std::vector<char> writable(line.begin(), line.end());
  writable.push_back('\0');
  if (CreateProcessA(nullptr, writable.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &start,
                     &process)) {
    WaitForSingleObject(process.hProcess, 120000);
    GetExitCodeProcess(process.hProcess, &result.code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    // If the start fails, code keeps its 0xFFFFFFFF default and out and err are read from the
    // empty files.
    ADD_FAILURE() << "cannot start " << line << ": " << GetLastError();
  }
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  CloseHandle(out);
  CloseHandle(err);
  return result;
}

// Keeps a copy of an output for the fleet summary's test.
void KeepReport(const std::string& name, const std::string& text) {
  const char* build = getenv("SUITE_BUILD_DIR");
  if (!build) return;
  std::string folder = testenv::UnixToWin(build) + "\\cli-reports";
  CreateDirectoryA(folder.c_str(), nullptr);
  testenv::WriteTextFile(folder + "\\" + name, text);
}

// The system's ANSI text as UTF-8, as the program writes it.
std::string U8(const std::string& ansi) {
  // Each ANSI byte gives at most one UTF-16 unit, and each unit at most three UTF-8 bytes; the
  // buffers are then cut to the counts returned.
  std::wstring wide(ansi.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), &wide[0],
                                  static_cast<int>(wide.size())));
  std::string out(wide.size() * 3, '\0');
  out.resize(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0],
                                 static_cast<int>(out.size()), nullptr, nullptr));
  return out;
}

std::string Ansi(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0],
                                  static_cast<int>(wide.size())));
  // Two bytes per unit covers double-byte code pages.
  std::string out(wide.size() * 2, '\0');
  out.resize(WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &out[0],
                                 static_cast<int>(out.size()), nullptr, nullptr));
  return out;
}

Json RunResult::json() const {
  // With exceptions off, bad output gives a discarded value instead of a throw, and the test fails
  // softly.
  Json doc = Json::parse(out, nullptr, false);
  EXPECT_FALSE(doc.is_discarded()) << "not JSON:\n" << out.substr(0, 2000) << "\nstderr: " << err;
  return doc;
}

}  // namespace kctest
