/*
 * Keeps two first-in, first-out queues, menu ids and dialog callbacks, which the exported
 * functions fill or clear and the Take functions drain one entry at a time. Every access holds the
 * one mutex in the shared state.
 */
#include "ctl_script.h"

#include <deque>
#include <mutex>

namespace ctl {
namespace {

struct Script {
  std::mutex mutex;
  std::deque<UINT> menu_choices;
  std::deque<DialogScript> dialogs;
};

// Created on first use and never freed, so the queues stay usable even while other static objects
// are destroyed at exit.
Script& State() {
  static auto* s = new Script();
  return *s;
}

}  // namespace

UINT TakeMenuChoice() {
  Script& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A queued id of 0 looks the same to the caller as an empty queue.
  if (s.menu_choices.empty()) return 0;
  UINT id = s.menu_choices.front();
  s.menu_choices.pop_front();
  return id;
}

bool TakeDialogScript(DialogScript* out) {
  Script& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.dialogs.empty()) return false;
  *out = s.dialogs.front();
  s.dialogs.pop_front();
  return true;
}

}  // namespace ctl

WIN32_API void PalixScriptMenuChoice(UINT id) {
  auto& s = ctl::State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.menu_choices.push_back(id);
}

WIN32_API void PalixScriptDialog(PalixDialogScript fn, void* context) {
  auto& s = ctl::State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.dialogs.push_back({fn, context});
}

WIN32_API void PalixScriptReset(void) {
  auto& s = ctl::State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.menu_choices.clear();
  s.dialogs.clear();
}
