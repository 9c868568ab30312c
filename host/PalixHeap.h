// How palix's heap takes its memory from the system and gives it back. The
// allocator's policy is the host's: the plug-in module and its engine kit
// share palix's heap and leave the allocator as palix set it.
#pragma once

// Starts palix over again, in place (same process, arguments and streams),
// with the C library's allocator told to back its heaps with transparent
// huge pages, which it reads only when a program starts. Returns at once,
// and palix goes on with ordinary pages, when:
// - the user's GLIBC_TUNABLES says something of huge pages already;
// - this process is that restart (palix marks it in its environment, so it
//   never restarts twice, whatever the loader kept of the tunables);
// - palix runs in secure mode (set-user-id, set-group-id or with file
//   capabilities), where the loader drops the tunable;
// - the program running is not palix itself (palix started through the
//   dynamic loader, "ld.so palix ...", which a restart would run instead);
// - the restart fails.
// A restarted palix puts its environment back as it was given, so the
// programs it starts (the help viewer) get the user's environment.
// Of the C library alone: palix's program calls it before it loads palix.
void UseHugePageHeaps(char** argv);

// The heap policy of a process that shows worlds: freed memory stays in the
// heap, for the next frame's large blocks or the next world, instead of
// going back to the system at every free, and every thread takes its
// memory from the one heap. Set once, before the module
// loads.
void UseViewerHeapPolicy();

// Both, as the first thing a program does that draws worlds as palix does in
// a process of its own (a benchmark): the restart for huge pages, then the
// policy.
void UsePalixHeap(char** argv);

// Hands the heap's free memory back to the system: after a world has been
// replaced and the new one is built, so that a browser that replaces page
// after page keeps the memory of one world.
void TrimHeap();
