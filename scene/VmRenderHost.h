// VmRenderHost: what the scene renderer needs of the 3D view that hosts it.
// The view embeds the render context and keeps the scene hints, the scene's
// generation number and bounding box, the dragging flag, the settings record
// and the load-done event as plain fields, which the renderer reads; it
// provides the window and three operations (progress posting, URL fetching,
// device preparation). The 3D view derives from its window class and from
// this class.
#pragma once

#include <afx.h>
#include <windows.h>

#include <cstdint>

#include "rl.h"
#include "scene/VmRenderContext.h"
#include "scene/VmWorldBudget.h"

class VmBBox;
class VmMazeSettings;
class VmUrlRequest;

// Messages the renderer posts to the view's window.
enum : UINT {
    WM_VM_HEADLIGHT = WM_USER + 0x193,  // update the headlight (nothing sends it)
    WM_VM_PROGRESS = WM_USER + 0x194,   // wParam: 2 computing, 1 complete, 0 clear
    WM_VM_SCENE_LOADED = WM_USER + 0x195,  // lParam: the VmLoadRequest
    WM_VM_SHOW_MESSAGE = WM_USER + 0x196,  // lParam: a heap text from the reader
};

// Progress codes of WM_VM_PROGRESS.
enum : int {
    VM_PROGRESS_CLEAR = 0,
    VM_PROGRESS_COMPLETE = 1,
    VM_PROGRESS_COMPUTING = 2,
    // Not a progress step: a build or a frame ran out of memory
    // (VmRenderContext::OnOutOfMemory), and the world is to be refused.
    VM_PROGRESS_OUT_OF_MEMORY = 3,
};

class VmRenderHost {
public:
    VmRenderHost() = default;
    virtual ~VmRenderHost() = default;
    VmRenderHost(const VmRenderHost&) = delete;
    VmRenderHost& operator=(const VmRenderHost&) = delete;

    // The view's window: device creation and resizing (client size), display
    // depth, target of every posted message.
    virtual HWND GetHostWindow() const = 0;
    // Posts WM_USER+0x194 with wParam = code to the view's window.
    virtual void PostProgress(int code) = 0;
    // Has the browser fetch a texture or inline world for the request,
    // resolved against the base URL.
    virtual int OpenURL(const CString& url, VmUrlRequest* request, const char* baseUrl) = 0;
    // Prepares the engine device: the render context's Init while its device
    // handle is still 0.
    virtual void InitDevice() = 0;
    // A bound of the world's budget (VmWorldBudget::Limit) has stopped some
    // of its work, the first time for this world: what was built stays, and
    // the view may say why the rest is missing. Base: nothing.
    virtual void OnWorldLimit(int limit) { (void)limit; }
    // Whether the window that holds the view has been asked to close (the
    // request waits in the user-interface thread's queue). Asked in the
    // middle of work, it runs no message. Base: never.
    virtual bool IsCloseRequested() { return false; }

    // The engine side of the view; lives exactly as long as the view.
    VmRenderContext m_renderContext;

    // Scene hints of the last scan.
    RLColor m_backgroundColor = 0xFF000000;  // opaque black until a scan sets it
    int32_t m_sceneMovementMode = -1;        // -1 none, 0 walk, 1 fly
    int32_t m_sceneCollisionMode = -1;       // -1 none, 0 off, 2 on

    int32_t m_sceneGeneration = 0;       // worlds attached so far
    VmBBox* m_sceneBox = nullptr;        // owned by the view; null before the first scene
    int32_t m_dragging = 0;              // 1 while a mouse drag moves the camera
    VmMazeSettings* m_settings = nullptr;  // not owned
    HANDLE m_loadDoneEvent = nullptr;      // auto-reset; signalled by every world parse
    // What the attached world has spent; started afresh with every world.
    VmWorldBudget m_worldBudget;
};
