// VmUrlRequest: one file that the scene asked the browser for and that has
// not arrived yet. The scene's fetch pass makes the texture (kind 9) and
// inline-world (kind 10) requests, stamped with the view's scene generation,
// and hands them to the view's OpenURL; the shell's dispatch routes the
// delivered file by kind, drops it when the generation is no longer the
// view's, and deletes the request in every case.
#pragma once

#include <afx.h>

#include <cstdint>

#include "foundation/VmPtrList.h"

class QvNode;
class VmRenderHost;

class VmUrlRequest {
public:
    enum Kind : int32_t {
        KIND_WORLD = 7,
        KIND_TEXTURE = 9,
        KIND_INLINE = 10,
    };

    VmUrlRequest(VmRenderHost* view, int32_t kind, const char* url, QvNode* node = nullptr);
    virtual void SetClient(void* client) { m_client = client; }
    virtual ~VmUrlRequest() = default;
    VmUrlRequest(const VmUrlRequest&) = delete;
    VmUrlRequest& operator=(const VmUrlRequest&) = delete;

    // The kind's file handler: the local file (unpacked when it came
    // compressed) and the URL it came from; 1 when it was taken in.
    virtual int OnFile(const char* path, const char* url);

    VmRenderHost* m_view;  // not owned
    int32_t m_kind;
    VmPtrList m_waiters;   // empty in every request of this program
    CString m_url;         // as the scene gave it, before resolution
    void* m_client = nullptr;
    int32_t m_cancelled = 0;

    // Fields of the two live kinds, in the same place for both, so the
    // dispatch reads the generation and writes the type code alike.
    int32_t m_sceneGeneration = 0;  // the view's generation when made
    int32_t m_reserved = 0;
    QvNode* m_node;                 // the texture or inline node; not referenced
    int32_t m_mimeType = 0;         // stored by the dispatch before OnFile
};
