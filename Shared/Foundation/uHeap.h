#pragma once
// How the process keeps memory it has freed.

// The client reads lists of tens of megabytes (10,000 animals, a season's daily yields) and
// drops them when the screen reads them again. By default the C library hands freed memory
// back to the system at once and takes large blocks straight from it, so every read faults in
// fresh pages again (more than half of a read on a virtual machine). This keeps up to 64 MB of
// freed heap, and blocks up to 32 MB in it, for the next read. Call it first thing in main.
void KeepFreedHeapForReuse();
