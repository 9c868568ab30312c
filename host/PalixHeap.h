// How palix's heap takes its memory from the system.
#pragma once

// Starts palix over again, in place (same process, arguments and streams),
// with the C library's allocator told to back its heaps with transparent
// huge pages, unless it was told so already or the user chose otherwise.
// The allocator reads that setting only when a program starts. Returns
// (and palix goes on with ordinary pages) when it cannot restart.
void UseHugePageHeaps(char** argv);
