#pragma once
// Starting a program from a command line: the one place that fills the
// start-up records, closes the thread handle and owns the process handle.
#include <windows.h>

#include <string>

#include "ui/win32_handles.h"

namespace ui {

struct StartOptions {
  std::string program;  // the executable apart from the line; "": the line's first word names it
  std::string folder;   // the working folder; "": the caller's
  int show = -1;        // SW_* asked of the program's first window; -1: its own choice
  DWORD flags = 0;      // creation flags (CREATE_NO_WINDOW, ...)
  // Standard handles given to the program, which then inherits handles;
  // all null: its own.
  HANDLE input = nullptr, output = nullptr, error = nullptr;
};

struct StartedProcess {
  win::Handle process;  // empty when the start failed
  DWORD id = 0;
  explicit operator bool() const { return static_cast<bool>(process); }
};

// Starts `commandLine`. On failure the result is empty and GetLastError
// gives the reason.
StartedProcess StartProcess(const std::string& commandLine, const StartOptions& options = {});
// The wide call, for command lines with names outside the code page (the
// program and folder of `options` are widened by the code page).
StartedProcess StartProcess(const std::wstring& commandLine, const StartOptions& options = {});

// `program` in double quotes (under a folder with blanks an unquoted path is
// first tried cut at the blank), then `arguments` after a blank when there are any.
std::string QuotedCommand(const std::string& program, const std::string& arguments = std::string());

}  // namespace ui
