#include "uHeap.h"

#include <cstdlib>   // defines __GLIBC__ with the GNU C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepFreedHeapForReuse()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);   // the largest it takes
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}
