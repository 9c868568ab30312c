/*
 * Hands queued builds to a few worker threads and tracks when all of them are done. Add puts a
 * build in the queue and wakes or starts a thread; each thread loops in Serve, taking builds from
 * the front. The pending count covers a build from Add until its run has ended, so zero means
 * idle. EndThreads must not run alongside Add, as both change the thread list outside the lock.
 */
#include "scene/VmBuildQueue.h"

bool VmBuildQueue::Add(VmInstance* instance)
{
    bool start = false, wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wake = m_waiting != 0;
        start = !wake && m_threads.size() < kThreads;
        m_queue.push_back(instance);
        ++m_pending;
    }
    if (start) {
        DWORD id = 0;
        if (HANDLE thread = CreateThread(nullptr, 0, ThreadProc, this, 0, &id)) {
            SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
            m_threads.push_back(thread);
        } else if (m_threads.empty()) {
            // No thread could start, and none runs to take the build.
            std::lock_guard<std::mutex> lock(m_mutex);
            // The build is still the last entry: with no thread running, nothing can have taken
            // it.
            m_queue.pop_back();
            --m_pending;
            return false;
        }
    }
    if (wake)
        m_wake.notify_one();
    return true;
}

void VmBuildQueue::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_pending == 0; });
}

bool VmBuildQueue::IsIdle()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending == 0;
}

void VmBuildQueue::EndThreads()
{
    WaitUntilIdle();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (HANDLE thread : m_threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    m_threads.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = false;
    m_waiting = 0;
}

DWORD WINAPI VmBuildQueue::ThreadProc(LPVOID queue)
{
    static_cast<VmBuildQueue*>(queue)->Serve();
    return 0;
}

void VmBuildQueue::Serve()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_waiting;
        m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
        --m_waiting;
        if (m_queue.empty())
            return;  // told to quit, with nothing left
        VmInstance* instance = m_queue.front();
        m_queue.pop_front();
        const bool first = !m_runBegun;
        m_runBegun = true;
        lock.unlock();
        if (first)
            m_client->BuildsBegun();
        // Runs with the lock released, so that other threads can take builds meanwhile.
        m_client->RunBuild(instance);
        lock.lock();
        if (--m_pending == 0) {
            m_runBegun = false;
            // Called with m_mutex held, so the client must not call back into the queue here: the
            // mutex is not recursive.
            m_client->BuildsEnded();
            m_idle.notify_all();
        }
    }
}
