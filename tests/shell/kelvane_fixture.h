#pragma once
// In-process fixture: a throwaway installation folder with the shipped English
// language file, and kelvane's real main window started from it.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/language_guard.h"
#include "support/testenv.h"

class KelvaneWindowTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `text` as kelvane.ini before starting; then starts the program.
  HWND Start(const char* commandLine = "", const std::string& iniText = "");
  // Creates the controls of every page not built yet, as showing each page
  // would (without showing or filling it): for tests that need every child.
  void BuildAllPages();
  // Destroys the window as closing the program does.
  void Close();
  // Closes the window as the user does (WM_CLOSE) and runs the program's
  // message loop until it ends; `whileOpen` runs after each message while the
  // window lives. False when the loop did not end (a hang guard, not a timing).
  bool CloseAndRunLoop(const std::function<void()>& whileOpen = nullptr);
  // Runs the program's message loop until WM_QUIT and returns its code; -1
  // when none came within `limitMs` (a hang guard, not a timing).
  int RunLoopUntilQuit(DWORD limitMs, const std::function<void()>& whileOpen = nullptr);

  std::string Ini(const char* section, const char* key) const;
  // Text of a language key in the shipped file, as the program shows it
  // ('@' turned into a line feed).
  std::string Text(const std::string& key) const;
  std::string Caption() const;
  std::string StatusText(int part) const;
  std::string ControlText(int id) const;
  bool Checked(int buttonId) const;
  HWND Control(int id) const { return GetDlgItem(window_, id); }
  // Selects tab `index` of the tab control `tabId` as a click does: the page
  // hears TCN_SELCHANGE.
  void ShowTab(int tabId, int index) const;
  // A list view's row count and the text of one of its cells.
  int Rows(int listId) const;
  std::string Cell(int listId, int row, int column) const;
  SIZE WindowSize() const;

  testenv::TempDir dir_;
  std::string exePath_;
  HWND window_ = nullptr;
  testenv::MissingKeys missingKeys_;
};
