// The Monitor and Free tabs: the live memory figures and the uptime, and the
// Free command on the freeing engine.
#include <windows.h>
#include <commctrl.h>

#include "memopt/monitors.h"
#include "memopt/panel_parts.h"
#include "ui/format.h"
#include "ui/uptime.h"

namespace memopt::cpanel {

// Pushes the current figures to the Monitor tab's controls. The graphic and the EquaBox get values
// on every call; each other group is redrawn only on the first call (shown still false) or when
// its own figure differs from the one cached in g_panel.
void Refresh() {
  MemorySnapshot snap = Snapshot();
  uint64_t totalMb = BytesToMb(snap.totalPhys), availMb = BytesToMb(snap.availPhys);
  unsigned percent = FreePercent(snap);
  // Sends available MB with total MB as the maximum; GraphicBox appends one history sample per
  // such message, so every call adds a point to the curve.
  SendMessageA(Item(kIdGraphic), kGraphicSetValue, static_cast<WPARAM>(availMb), static_cast<LPARAM>(totalMb));
  SendMessageA(Item(kIdEqua), kEquaSetValue, percent, 0);
  bool first = !g_panel->shown;
  if (first || percent != g_panel->lastPercent) {
    SendMessageA(Item(kIdGauge1 + 3), kGaugeSetValue, percent, 0);
    SendMessageA(Item(kIdEllipse), kEllipseSetValue, 100, percent);
    g_panel->lastPercent = percent;
  }
  if (first || snap.availPhys != g_panel->lastAvailPhys) {
    SetDlgItemTextA(g_panel->window, kIdTotalPhys, Size(snap.totalPhys).c_str());
    SetDlgItemTextA(g_panel->window, kIdAvailPhys, Size(snap.availPhys).c_str());
    // Clamped to 0 so that an available figure above the total cannot wrap. With 8 GiB total and 2
    // GiB available, used is 6 GiB and usedPercent is 75; a zero total gives 0 instead of
    // dividing.
    uint64_t used = snap.totalPhys > snap.availPhys ? snap.totalPhys - snap.availPhys : 0;
    std::string caption = FormatText(Lang("22").c_str(), {Size(snap.availPhys), Size(used)});
    unsigned usedPercent = snap.totalPhys ? static_cast<unsigned>(used * 100 / snap.totalPhys) : 0;
    for (int id : {static_cast<int>(kIdGauge1), kIdGauge1 + 4}) {
      SetWindowTextA(Item(id), caption.c_str());
      SendMessageA(Item(id), kGaugeSetValue, usedPercent, 0);
    }
    g_panel->lastAvailPhys = snap.availPhys;
  }
  if (first || snap.availPageFile != g_panel->lastAvailPage) {
    SetDlgItemTextA(g_panel->window, kIdTotalPage, Size(snap.totalPageFile).c_str());
    SetDlgItemTextA(g_panel->window, kIdAvailPage, Size(snap.availPageFile).c_str());
    uint64_t used = snap.totalPageFile > snap.availPageFile ? snap.totalPageFile - snap.availPageFile : 0;
    SetWindowTextA(Item(kIdGauge1 + 1), FormatText(Lang("22").c_str(), {Size(snap.availPageFile), Size(used)}).c_str());
    SendMessageA(Item(kIdGauge1 + 1), kGaugeSetValue,
                 snap.totalPageFile ? static_cast<unsigned>(used * 100 / snap.totalPageFile) : 0, 0);
    g_panel->lastAvailPage = snap.availPageFile;
  }
  // Keyed on whole available megabytes, so a change under one megabyte leaves the title alone; the
  // Free label is rewritten here as well, from the slider's current position.
  if (first || availMb != g_panel->lastAvailMb) {
    SetWindowTextA(g_panel->window, FormatText(Lang("24").c_str(), {availMb, percent, "%"}).c_str());
    int position = static_cast<int>(SendMessageA(Item(kIdFreeSlider), TBM_GETPOS, 0, 0));
    SetDlgItemTextA(g_panel->window, kIdFreeText, FormatText(Lang("21").c_str(), {position}).c_str());
    g_panel->lastAvailMb = availMb;
  }
  g_panel->shown = true;
}

void Uptime() { SetStatus(1, UptimeText(" Uptime - %02d:%02d:%02d", MillisecondsSinceStart())); }

UINT RefreshPeriod() {
  int refresh = Options().ReadInt("Refresh", 1);
  // The setting goes to SetTimer unchanged as milliseconds; zero or a negative value falls back to
  // 1000.
  return refresh <= 0 ? 1000u : static_cast<UINT>(refresh);
}

void RestartLiveTimer() {
  // The old timer is killed first so that a changed period takes effect; with config.startTimers
  // off, no timer runs afterwards.
  KillTimer(g_panel->window, kTimerLive);
  if (g_panel->config.startTimers) SetTimer(g_panel->window, kTimerLive, RefreshPeriod(), nullptr);
}

// Starts a run of `amount` with the Free button disabled until it ends.
void StartFreeing(uint64_t amount) {
  EnableWindow(Item(kIdFree), FALSE);
  // When the engine reports anything but Started, the button is re-enabled here; after a started
  // run, the onFinished hook re-enables it.
  if (g_panel->engine->Start(amount) != StartResult::Started) EnableWindow(Item(kIdFree), TRUE);
}

void FreeCommand() {
  // A press while a run is busy does nothing.
  if (!g_panel->engine->Idle()) return;
  MemorySnapshot snap = Snapshot();
  if (Options().ReadInt("Clipboard", 0) && OpenClipboard(g_panel->window)) {
    EmptyClipboard();
    CloseClipboard();
  }
  // Records the free percent from before the run on the third gauge.
  SendMessageA(Item(kIdGauge1 + 2), kGaugeSetValue, FreePercent(snap), 0);
  StartFreeing(FreeCommandAmount(g_panel->ini));
}

void FreeToPercent(unsigned percent) {
  if (!g_panel->engine->Idle()) return;
  StartFreeing(PercentAmount(Snapshot(), percent));
}

void FreeAtStart() { StartFreeing(kFreeAtStartAmount); }

void FreeSliderMoved() {
  int position = static_cast<int>(SendMessageA(Item(kIdFreeSlider), TBM_GETPOS, 0, 0));
  // Stores the position as the Free setting, then shows it through the same text that Refresh
  // writes.
  Options().WriteInt("Free", position);
  SetDlgItemTextA(g_panel->window, kIdFreeText, FormatText(Lang("21").c_str(), {position}).c_str());
}

// The engine's hooks run on the worker: the status line and the Free button
// are set through messages the window's thread handles.
EngineHooks PanelHooks() {
  EngineHooks hooks;
  // The default snapshot source is kept unless the panel's config supplies one.
  if (g_panel->config.snapshot) hooks.snapshot = g_panel->config.snapshot;
  hooks.onStart = [] { SetDlgItemTextA(g_panel->window, kIdRunStatus, Lang("172").c_str()); };
  // The flag passed in is not read; the amount shown comes from LastRunTaken.
  hooks.onFinished = [](bool) {
    // What the run really claimed and gave back, on the tab and in the status
    // bar (a run from the Optimize menu may start on any tab).
    std::string done = FormatText(Lang("571").c_str(), {Size(g_panel->engine->LastRunTaken())});
    SetDlgItemTextA(g_panel->window, kIdRunStatus, done.c_str());
    SetStatus(0, done);
    EnableWindow(Item(kIdFree), TRUE);
  };
  return hooks;
}

}  // namespace memopt::cpanel
