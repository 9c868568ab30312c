// VmBuildQueue: builds queued for up to kThreads threads of the queue's own,
// started as builds are asked for: a world of many inline uses asks for a
// build per use, most of them tiny, and a thread started for each would cost
// far more than the builds. A queue, its own lock, and a way to wait until it
// is idle; what a build does, and what is said while builds run, are the
// client's.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

class VmInstance;

class VmBuildQueue {
public:
    static constexpr size_t kThreads = 4;

    class Client {
    public:
        virtual ~Client() = default;
        // Runs one queued build (on a builder thread).
        virtual void RunBuild(VmInstance* instance) = 0;
        // A run of builds begins (before the first of them runs) and ends
        // (the last has ended; said before the waiters go on, so that what
        // is said follows the builds it tells of). A run of queued builds is
        // told as one, so that many small builds do not flood the view.
        virtual void BuildsBegun() = 0;
        virtual void BuildsEnded() = 0;
    };

    explicit VmBuildQueue(Client* client) : m_client(client) {}
    // Ends the threads.
    ~VmBuildQueue() { EndThreads(); }
    VmBuildQueue(const VmBuildQueue&) = delete;
    VmBuildQueue& operator=(const VmBuildQueue&) = delete;

    // Queues a build for a waiting thread, or a new one while fewer than
    // kThreads run. False when no thread runs and none can be started: then
    // nothing was queued, and the caller builds at once.
    bool Add(VmInstance* instance);
    // Waits until every build queued so far has ended.
    void WaitUntilIdle();
    // Every build queued so far has ended, and the end of their run has
    // been told (BuildsEnded returned).
    bool IsIdle();
    // Waits until idle, then ends the threads (the next Add starts them
    // anew). The thread that adds builds calls it.
    void EndThreads();

private:
    static DWORD WINAPI ThreadProc(LPVOID queue);
    // A thread's loop: take a queued build and run it, until told to quit.
    void Serve();

    Client* m_client;
    std::vector<HANDLE> m_threads;  // the adding thread's only
    std::mutex m_mutex;
    std::condition_variable m_wake;  // a build is queued, or the threads quit
    std::condition_variable m_idle;  // nothing is queued or running
    // These under m_mutex.
    std::deque<VmInstance*> m_queue;
    size_t m_pending = 0;  // queued and running
    size_t m_waiting = 0;  // threads waiting for a build
    bool m_quit = false;
    bool m_runBegun = false;  // BuildsBegun said for the builds pending
};
