// Processor time of the staged memory programs while they idle:
//   tdmk_cpu_bench FOLDER PROGRAM KEY VALUE SECONDS
// writes Options/KEY=VALUE into FOLDER\tidemarkpro.ini, starts FOLDER\PROGRAM,
// waits SECONDS, prints its user and kernel time and asks it to close.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fputs("usage: tdmk_cpu_bench FOLDER PROGRAM KEY VALUE SECONDS\n", stderr);
    return 2;
  }
  std::string folder = argv[1];
  std::string ini = folder + "\\tidemarkpro.ini";
  WritePrivateProfileStringA("Options", argv[3], argv[4], ini.c_str());
  std::string line = "\"" + folder + "\\" + argv[2] + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &info)) return 1;
  Sleep(static_cast<DWORD>(std::atoi(argv[5])) * 1000);
  FILETIME created, exited, kernel, user;
  GetProcessTimes(info.hProcess, &created, &exited, &kernel, &user);
  auto ms = [](const FILETIME& t) { return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000; };
  std::printf("%s %s=%s over %s s: user %llu ms, kernel %llu ms\n", argv[2], argv[3], argv[4], argv[5], ms(user), ms(kernel));
  for (const char* cls : {"Lumbra", "TidemarkProWndClass"})
    if (HWND w = FindWindowA(cls, nullptr)) PostMessageA(w, WM_CLOSE, 0, 0);
  WaitForSingleObject(info.hProcess, 10000);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return 0;
}
