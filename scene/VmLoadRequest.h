// VmLoadRequest: one world file from the moment the view decides to load it
// until the parsed tree is handed back to the view with WM_USER+0x195. The
// file is memory-mapped and parsed on a load thread of its own (2048 bytes
// or more, where threads are enabled) or at once on the calling thread.
//
// The load thread writes the request's result and state, posts to the view
// and signals the view's load-done event, and touches the request no more
// after publishing its state. Whoever deletes the request first waits for
// its thread (WaitForParse; the destructor does it too).
#pragma once

#include <afx.h>
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "vrml/VmMappedFileSource.h"

class QvNode;
class VmRenderHost;

class VmLoadRequest {
public:
    enum State : int32_t {
        STATE_MADE = 1,
        STATE_PARSING = 2,    // opened and mapped; the parse runs on the load thread
        STATE_POSTED = 3,     // finished, WM_USER+0x195 posted
        STATE_CANCELLED = 4,  // finished after cancellation, nothing posted
    };
    // Files of this size or more are parsed on a load thread.
    static constexpr uint32_t kThreadedSize = 2048;

    VmLoadRequest(VmRenderHost* view, const char* url, const char* path);
    // Waits for a running load thread, closes the file; the tree (if any)
    // is not touched: it belongs to whoever took the message.
    ~VmLoadRequest();
    VmLoadRequest(const VmLoadRequest&) = delete;
    VmLoadRequest& operator=(const VmLoadRequest&) = delete;

    // Opens, maps and parses or starts the parse; 0 only when the file
    // cannot be opened (the state stays 1 and nothing is posted).
    int Start(int32_t mode);
    // Marks the request cancelled: a parse on the load thread ends at its
    // next character, in state 4.
    void Cancel();
    // Waits until no load thread of this request runs any more.
    void WaitForParse();
    int32_t GetState() const { return m_state.load(); }
    bool IsThreaded() const { return m_thread != nullptr; }

    static DWORD WINAPI ParseThreadProc(LPVOID request);

    int32_t m_mode = 0;
    std::atomic<int32_t> m_state{STATE_MADE};
    // The world file when it is a temporary of its own (unpacked from a
    // gzip file or zip archive): deleted with the request, once the file is
    // closed and unmapped, since the parsed tree no longer needs it. Declared
    // before the source, so it goes after it.
    struct Temporary {
        CString path;
        ~Temporary();
    } m_temporary;
    VmMappedFileSource m_source;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::atomic<int32_t> m_cancelled{0};
    int32_t m_parseOk = 0;
    // The text was read without a read error, also when it held no node.
    int32_t m_readOk = 0;
    QvNode* m_root = nullptr;  // handed to the view, never deleted here
    VmRenderHost* m_view;
    CString m_url;
    CString m_path;

private:
    // The parse itself; the result fields are written here.
    void Parse();
    HANDLE m_thread = nullptr;
    // What the thread posts to, read before the thread starts.
    HWND m_window = nullptr;
    HANDLE m_event = nullptr;
};
