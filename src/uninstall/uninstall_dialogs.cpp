/*
 * Three modal dialogs: the analysis report, the record uninstall and the registry key to add. Each
 * dialog procedure stores the caller's state pointer in DWLP_USER at WM_INITDIALOG and reads it
 * back on later messages. Messages that arrive before WM_INITDIALOG see null, which is why the
 * handlers check for it. The uninstall dialog runs UninstallRecord inside its Yes handler, with
 * callbacks that update the stage line, the progress bar and the item line. It then swaps Yes and
 * Cancel for OK.
 */
#include "uninstall/uninstall_dialogs.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "procs/processes.h"
#include "shell/language.h"
#include "shell/msgbox.h"
#include "shell/pagehost.h"
#include "shell/settings.h"
#include "ui/format.h"
#include "uninstall/monitor.h"
#include "uninstall/record.h"
#include "uninstall/textlines.h"
#include "uninstall/undo_remover.h"
#include "uninstall/uninstall_res.h"

namespace {

std::string Lang(const char* key) { return LangText(key); }

void SetItemText(HWND dialog, int id, const std::string& text) { SetDlgItemTextA(dialog, id, text.c_str()); }

std::string ItemText(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  int length = control ? GetWindowTextLengthA(control) : 0;
  // The buffer gets one extra byte for the terminator, and resize then trims it. A missing control
  // gives an empty text.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  if (length > 0) GetWindowTextA(control, &text[0], length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

// The name of a program file without its folder and extension ("setup" for
// "C:\Downloads\setup.exe").
std::string FileTitleOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  // Example: "a.b.exe" gives "a.b". With `dot > 0`, a name such as ".profile" is kept whole.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// ---- CURAPORT ---------------------------------------------------------------------

struct ReportState {
  std::string dataDir;
  std::string setupPath;
  std::string recordName;
};

void InitReport(HWND dialog, const ReportState& state) {
  SetWindowTextA(dialog, Lang("162").c_str());
  SetItemText(dialog, IDC_REPORT_GROUP1, Lang("163"));
  SetItemText(dialog, IDC_REPORT_GROUP2, Lang("164"));
  SetItemText(dialog, IDCANCEL, Lang("161"));
  SetItemText(dialog, IDC_REPORT_FILES_LABEL, Lang("165"));
  SetItemText(dialog, IDC_REPORT_REGISTRY_LABEL, Lang("166"));
  SetItemText(dialog, IDC_REPORT_SYSTEM_LABEL, Lang("167"));
  SetItemText(dialog, IDC_REPORT_NAME_LABEL, Lang("168"));
  // The counts are taken from the data folder's `Temp` each time the dialog opens.
  uninstall::ResultCounts counts = uninstall::CountResult(state.dataDir + "\\Temp");
  const std::string unit = Lang("47");
  SetItemText(dialog, IDC_REPORT_FILES, std::to_string(counts.files) + unit);
  SetItemText(dialog, IDC_REPORT_REGISTRY, std::to_string(counts.registry) + unit);
  SetItemText(dialog, IDC_REPORT_SYSTEM, std::to_string(counts.systemLines) + unit);
  // Without a setup path, the name field keeps the text from the dialog template.
  if (!state.setupPath.empty()) SetItemText(dialog, IDC_REPORT_NAME, FileTitleOf(state.setupPath));
}

void FileReport(HWND dialog, ReportState& state) {
  const std::string name = ItemText(dialog, IDC_REPORT_NAME);
  std::string record;
  switch (uninstall::FileAnalysis(state.dataDir, name, &record)) {
    case uninstall::FileOutcome::Filed:
      // The record name is the text after the last backslash. With no backslash, npos + 1 wraps to
      // 0 and the whole path is kept.
      state.recordName = record.substr(record.find_last_of('\\') + 1);
      EndDialog(dialog, IDOK);
      return;
    case uninstall::FileOutcome::EmptyName:
      ShowMessage("48", "49", MB_OK | MB_ICONWARNING, dialog);
      return;
    case uninstall::FileOutcome::BadName:
      ShowMessage("9250", "49", MB_OK | MB_ICONWARNING, dialog);
      return;
    case uninstall::FileOutcome::Incomplete:
      ShowMessage("9285", "49", MB_OK | MB_ICONWARNING, dialog);
      return;
    case uninstall::FileOutcome::NoResult:
    case uninstall::FileOutcome::MoveFailed:
      // `Temp` is still there: the user may try another name or cancel.
      ShowMessage("9251", "49", MB_OK | MB_ICONWARNING, dialog);
      return;
  }
}

INT_PTR CALLBACK ReportProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // `state` stays null until WM_INITDIALOG has stored lParam.
  auto* state = reinterpret_cast<ReportState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      InitReport(dialog, *reinterpret_cast<ReportState*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && state) {
        FileReport(dialog, *state);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL && state) {
        // Cancel discards the analysis before the dialog closes.
        uninstall::DiscardAnalysis(state->dataDir);
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// ---- CUNINST ----------------------------------------------------------------------

struct UninstallState {
  std::string recordPath;
  std::string recordName;
  bool removed = false;
  bool ran = false;
};

// The running processes as the process list knows them, each with the full
// path of its program file; processes the list must never end are left out.
std::vector<uninstall::RunningProcess> ListedProcesses() {
  std::vector<procs::ProcessRecord> records;
  procs::EnumerateProcesses(records);
  std::vector<uninstall::RunningProcess> out;
  for (const procs::ProcessRecord& record : records) {
    // The pseudo process and any process the list refuses to end are left out.
    if (record.pid == procs::kPseudoPid || procs::CheckEndRefusal(record) != procs::Refusal::None) continue;
    uninstall::RunningProcess process;
    process.pid = record.pid;
    process.window = record.window;
    process.image = procs::QueryProcessDetails(record.pid).path;
    out.push_back(std::move(process));
  }
  return out;
}

void StageLine(HWND dialog, const std::string& text) {
  SetItemText(dialog, IDC_UNINST_STAGE, text);
  // UpdateWindow repaints at once because the stages run inside this message handler.
  UpdateWindow(GetDlgItem(dialog, IDC_UNINST_STAGE));
}

void RunUninstall(HWND dialog, UninstallState& state) {
  state.ran = true;
  // The buttons are disabled and `ran` is set, so Yes cannot start the stages a second time.
  EnableWindow(GetDlgItem(dialog, IDYES), FALSE);
  EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
  HWND bar = GetDlgItem(dialog, IDC_UNINST_PROGRESS);
  // The bar ranges from 0 to 5, and each reported stage advances it by one.
  SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 5));
  SendMessageA(bar, PBM_SETSTEP, 1, 0);

  uninstall::UninstallOptions options;
  options.registryTag = kUninstallUndoTag;
  options.backupFolder = std::string(InstallDir()) + "\\bkup\\" + state.recordName;
  options.processes = ListedProcesses;
  // Only these four file names are asked about. Any other file is answered no without a question.
  options.confirmRestore = [dialog](const std::string& file) {
    static const struct { const char* file; const char* text; const char* caption; } questions[] = {
        {"win.ini", "62", "63"}, {"system.ini", "64", "65"}, {"autoexec.bat", "66", "67"}, {"config.sys", "68", "69"}};
    for (const auto& q : questions)
      if (file == q.file) return ShowMessage(q.text, q.caption, MB_YESNO | MB_ICONQUESTION, dialog) == IDYES;
    return false;
  };
  options.onStage = [dialog, bar](int stage) {
    static const char* const stageKeys[] = {"1333", "60", "61", "9252", "70"};
    // Stages 1 to 5 show their text. A stage below 1 still advances the bar, and a stage above 5
    // does nothing.
    if (stage >= 1 && stage <= 5) StageLine(dialog, Lang(stageKeys[stage - 1]));
    if (stage <= 5) SendMessageA(bar, PBM_STEPIT, 0, 0);
  };
  uninstall::StageEvents events;
  events.onItem = [dialog](const std::string& item) {
    SetItemText(dialog, IDC_UNINST_ITEM, item);
    UpdateWindow(GetDlgItem(dialog, IDC_UNINST_ITEM));
  };
  events.onProblem = [dialog](const std::string&, uninstall::StageProblem problem) {
    if (problem == uninstall::StageProblem::ProcessNotEnded) ShowMessage("1228", "231", MB_OK | MB_ICONWARNING, dialog);
  };

  uninstall::UndoRegistryRemover remover(std::string(InstallDir()) + "\\undo", true);
  uninstall::RecordRemains remains;
  state.removed = uninstall::UninstallRecord(state.recordPath, remover, options, events, &remains);

  SetItemText(dialog, IDC_UNINST_ITEM, "");
  if (!state.removed) {
    // Example: 2 files, 1 registry entry and one change with 3 items leave 6, which selects text
    // "9253". Exactly 1 selects "9511".
    size_t left = remains.files.size() + remains.registry.size();
    for (const auto& change : remains.changes) left += change.second.size();
    std::string text = FormatText(Lang(left == 1 ? "9511" : "9253").c_str(), {left});
    if (!remains.refused.empty()) text += "\r\n" + FormatText(Lang("9281").c_str(), {remains.refused.size()});
    SetItemText(dialog, IDC_UNINST_ITEM, text);
  }
  // After the stages, only OK remains. Together with `ran`, this makes OK the only way to close by
  // button.
  ShowWindow(GetDlgItem(dialog, IDYES), SW_HIDE);
  ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
  ShowWindow(GetDlgItem(dialog, IDOK), SW_SHOW);
  SetFocus(GetDlgItem(dialog, IDOK));
}

INT_PTR CALLBACK UninstallProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<UninstallState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      auto* init = reinterpret_cast<UninstallState*>(lParam);
      SetWindowTextA(dialog, Lang("51").c_str());
      SetItemText(dialog, IDC_UNINST_GROUP, Lang("113"));
      SetItemText(dialog, IDYES, Lang("160"));
      SetItemText(dialog, IDCANCEL, Lang("161"));
      SetItemText(dialog, IDC_UNINST_NAME, init->recordName);
      SetItemText(dialog, IDC_UNINST_STAGE, Lang("59"));
      ShowWindow(GetDlgItem(dialog, IDOK), SW_HIDE);
      return TRUE;
    }
    case WM_COMMAND:
      if (!state) break;
      // `ran` gates each command: Yes and Cancel work only before the stages, and OK only after
      // them.
      if (LOWORD(wParam) == IDYES && !state->ran) {
        RunUninstall(dialog, *state);
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK && state->ran) {
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL && !state->ran) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    case WM_CLOSE:
      // The window's close box: Cancel before the stages, OK after them.
      if (state) EndDialog(dialog, state->ran ? IDOK : IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

// ---- CUADDREG ---------------------------------------------------------------------

INT_PTR CALLBACK AddKeyProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      SetWindowTextA(dialog, Lang("31").c_str());
      SetItemText(dialog, IDC_ADDREG_LABEL, Lang("36"));
      SetItemText(dialog, IDCANCEL, Lang("161"));
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // This is the string that ShowAddKeyDialog passed as lParam.
        auto* stored = reinterpret_cast<std::string*>(GetWindowLongPtrA(dialog, DWLP_USER));
        std::string typed = ItemText(dialog, IDC_ADDREG_KEY);
        // Input that does not normalise keeps the dialog open after the warning.
        if (!uninstall::NormaliseRegistryEntry(typed, *stored)) {
          ShowMessage("9254", "53", MB_OK | MB_ICONWARNING, dialog);
          return TRUE;
        }
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

bool ShowReportDialog(HWND owner, const std::string& dataDir, const std::string& setupPath, std::string* recordName) {
  ReportState state{dataDir, setupPath, {}};
  INT_PTR result = DialogBoxParamA(Host().instance, "CURAPORT", owner, ReportProc,
                                   reinterpret_cast<LPARAM>(&state));
  // `recordName` is set only on IDOK; cancel or failure leaves it untouched.
  if (result != IDOK) return false;
  if (recordName) *recordName = state.recordName;
  return true;
}

bool ShowUninstallDialog(HWND owner, const std::string& recordPath, const std::string& recordName) {
  UninstallState state{recordPath, recordName};
  DialogBoxParamA(Host().instance, "CUNINST", owner, UninstallProc,
                  reinterpret_cast<LPARAM>(&state));
  // The dialog's result is ignored. `removed` stays false after a cancel, and after a run it is
  // whatever UninstallRecord returned.
  return state.removed;
}

bool ShowAddKeyDialog(HWND owner, std::string& stored) {
  // `stored` is cleared first, so a cancelled dialog leaves it empty.
  stored.clear();
  return DialogBoxParamA(Host().instance, "CUADDREG", owner, AddKeyProc,
                         reinterpret_cast<LPARAM>(&stored)) == IDOK;
}
