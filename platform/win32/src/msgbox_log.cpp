// Message boxes and beeps, recorded.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include <windows.h>

#include "ctl_display.h"

namespace {

// Records message boxes and beeps in one shared log and picks each box's answer without showing
// anything itself. MessageBoxA logs the call, asks the installed handler or else takes the next
// queued answer or the default button, then writes the answer back into its record. The functions
// called from outside lock the state's mutex around their access to it.
struct MessageState {
  std::mutex mutex;
  std::vector<PalixMessageRecord> log;
  std::deque<int> answers;
  int echo = -1;  // -1: not decided yet (the environment decides)
  PALIX_MESSAGEBOX_HANDLER handler = nullptr;
  void* context = nullptr;
};

// Allocated once and never freed, so calls made during static destruction still find it.
MessageState& State() {
  static MessageState* state = new MessageState;
  return *state;
}

// Called with the state's mutex held.
bool Echo(MessageState& s) {
  // The environment is read once; unset, empty or exactly "0" means off.
  if (s.echo < 0) {
    const char* env = getenv("PALIX_ECHO_MESSAGES");
    s.echo = env && env[0] && strcmp(env, "0") != 0;
  }
  return s.echo != 0;
}

// The default button of a box: the n-th button of its set, n from MB_DEFBUTTONn.
int DefaultButton(UINT type) {
  // Two-button sets repeat their first button in the third column, so MB_DEFBUTTON3 falls back to
  // it.
  static const int kButtons[][3] = {
      {IDOK, IDOK, IDOK},              // MB_OK
      {IDOK, IDCANCEL, IDOK},          // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE},    // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL},         // MB_YESNOCANCEL
      {IDYES, IDNO, IDYES},            // MB_YESNO
      {IDRETRY, IDCANCEL, IDRETRY},    // MB_RETRYCANCEL
  };
  UINT set = type & MB_TYPEMASK;
  if (set > MB_RETRYCANCEL) set = MB_OK;
  // MB_YESNO | MB_DEFBUTTON2 is 0x104: row 4, column 0x100 >> 8 = 1, so IDNO. A fourth button
  // (column 3) falls back to the first.
  UINT which = (type & MB_DEFMASK) >> 8;
  return kButtons[set][which < 3 ? which : 0];
}

}  // namespace

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  MessageState& s = State();
  PalixMessageRecord record{PalixMessageRecord::kMessageBox, hWnd, lpText ? lpText : "",
                            lpCaption ? lpCaption : PALIX_DEFAULT_CAPTION, uType, 0};
  PALIX_MESSAGEBOX_HANDLER handler;
  void* context;
  size_t index;
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    // Copied as a pair under the lock, so a handler replaced meanwhile cannot run with another's
    // context.
    handler = s.handler;
    context = s.context;
    index = s.log.size();
    // Logged before it is answered, so a handler that reads the log already finds this box there.
    s.log.push_back(record);
    // Headless nobody sees the box: what it says goes to standard error
    // (the echo below says it with its type and answer instead).
    if (!Echo(s) && ctl::Headless()) {
      // Only this copy loses its trailing line breaks; the log keeps the text as passed.
      std::string text = record.text;
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      fprintf(stderr, "%s: %s\n", record.caption.c_str(), text.c_str());
    }
  }
  // The handler may run a modal loop for a while: no lock is held meanwhile.
  int answer = handler ? handler(context, hWnd, record.text.c_str(), record.caption.c_str(), uType)
                       : PalixTakeMessageBoxAnswer(uType);
  // Locked only now because PalixTakeMessageBoxAnswer takes the same non-recursive mutex and would
  // deadlock under it.
  std::lock_guard<std::mutex> guard(s.mutex);
  if (index < s.log.size()) s.log[index].answer = answer;
  if (Echo(s))
    fprintf(stderr, "palix: message box \"%s\": %s [type 0x%X] -> %d\n", record.caption.c_str(),
            record.text.c_str(), uType, answer);
  return answer;
}

BOOL WINAPI MessageBeep(UINT uType) {
  MessageState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.push_back({PalixMessageRecord::kBeep, nullptr, "", "", uType, 0});
  if (Echo(s)) fprintf(stderr, "palix: beep [type 0x%X]\n", uType);
  return TRUE;
}

// Returns a copy; boxes recorded later do not appear in it.
std::vector<PalixMessageRecord> PalixGetMessageLog() {
  MessageState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.log;
}

void PalixClearMessageLog(void) {
  MessageState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.log.clear();
}

void PalixPushMessageBoxAnswer(int answer) {
  MessageState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.answers.push_back(answer);
}

void PalixClearMessageBoxAnswers(void) {
  MessageState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.answers.clear();
}

// Answers leave in the order they were pushed, unchecked against the buttons uType offers.
int PalixTakeMessageBoxAnswer(UINT uType) {
  MessageState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (s.answers.empty()) return DefaultButton(uType);
  int answer = s.answers.front();
  s.answers.pop_front();
  return answer;
}

// Replaces the environment's choice for good, as echo never returns to -1.
void PalixEchoMessagesToStderr(BOOL echo) {
  MessageState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.echo = echo ? 1 : 0;
}

// A null handler brings back the queued and default answers.
void PalixSetMessageBoxHandler(PALIX_MESSAGEBOX_HANDLER handler, void* context) {
  MessageState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.handler = handler;
  s.context = context;
}

PALIX_MESSAGEBOX_HANDLER PalixGetMessageBoxHandler(void** context) {
  MessageState& s = State();
  std::lock_guard<std::mutex> guard(s.mutex);
  if (context) *context = s.context;
  return s.handler;
}
