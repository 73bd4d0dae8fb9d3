// A tiny service for the service tests: it reports start pending with growing
// checkpoints for a while before it runs, and stops on request.
#include <windows.h>

namespace {

// Handle, stop event and last reported status are shared by ServiceMain and the control handler.
SERVICE_STATUS_HANDLE g_status = nullptr;
HANDLE g_stop = nullptr;
SERVICE_STATUS g_state = {};

void Report(DWORD state, DWORD checkpoint, DWORD waitHint) {
  g_state.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_state.dwCurrentState = state;
  // Stop is accepted only while running, so stop requests during start pending are not delivered
  // to the handler.
  g_state.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
  g_state.dwWin32ExitCode = NO_ERROR;
  g_state.dwCheckPoint = checkpoint;
  g_state.dwWaitHint = waitHint;
  SetServiceStatus(g_status, &g_state);
}

DWORD WINAPI Handler(DWORD control, DWORD, void*, void*) {
  if (control == SERVICE_CONTROL_STOP) {
    // The handler reports stop pending and signals the event; ServiceMain then reports stopped.
    Report(SERVICE_STOP_PENDING, 1, 2000);
    SetEvent(g_stop);
    return NO_ERROR;
  }
  if (control == SERVICE_CONTROL_INTERROGATE) return NO_ERROR;
  return ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI ServiceMain(DWORD, LPSTR* argv) {
  // argv[0] carries the service's name; an empty name is used if it is missing.
  g_status = RegisterServiceCtrlHandlerExA(argv && argv[0] ? argv[0] : "", Handler, nullptr);
  if (!g_status) return;
  // Manual-reset event, so one SetEvent releases the wait for good.
  g_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Four checkpoints 400 ms apart keep the service start-pending for about 1.6 seconds, each
  // within its 1500 ms wait hint.
  for (DWORD checkpoint = 1; checkpoint <= 4; ++checkpoint) {
    Report(SERVICE_START_PENDING, checkpoint, 1500);
    Sleep(400);
  }
  Report(SERVICE_RUNNING, 0, 0);
  WaitForSingleObject(g_stop, INFINITE);
  Report(SERVICE_STOPPED, 0, 0);
}

}  // namespace

int main() {
  char name[] = "";
  SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  // Exit code 1 means the dispatcher could not connect, as when the program is run directly rather
  // than by the service manager.
  return StartServiceCtrlDispatcherA(table) ? 0 : 1;
}
