/*
 * Replaces the C allocation functions for the whole process and forwards them to glibc's internal
 * entry points. Successful allocations add the block's usable size to an atomic total and may
 * raise the peak; releases subtract it. The size is asked of the allocator both times, so blocks
 * need no header of their own.
 */
#include "HeapCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t nSize);
void* __libc_calloc(size_t nCount, size_t nSize);
void* __libc_realloc(void* p, size_t nSize);
void __libc_free(void* p);
void* __libc_memalign(size_t nAlignment, size_t nSize);
void* __libc_valloc(size_t nSize);
void* __libc_pvalloc(size_t nSize);
}

namespace TamberBench {

namespace {

// Both totals are initialised at compile time, so they are ready for allocations made before other
// static objects are constructed.
std::atomic<int64_t> s_iCurrent{0};
std::atomic<int64_t> s_iPeak{0};

void Add(void* p) {
    if (p == nullptr) {
        return;
    }
    const int64_t iSize = static_cast<int64_t>(malloc_usable_size(p));
    const int64_t iNow = s_iCurrent.fetch_add(iSize, std::memory_order_relaxed) + iSize;
    int64_t iPeak = s_iPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads iPeak, so the loop ends once this thread has stored its value or
    // another has stored one at least as high.
    while (iNow > iPeak && !s_iPeak.compare_exchange_weak(iPeak, iNow, std::memory_order_relaxed)) {
    }
}

void Remove(void* p) {
    if (p != nullptr) {
        s_iCurrent.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    }
}

}  // namespace

int64_t CHeapCounter::Current() { return s_iCurrent.load(std::memory_order_relaxed); }

int64_t CHeapCounter::Peak() { return s_iPeak.load(std::memory_order_relaxed); }

void CHeapCounter::ResetPeak() { s_iPeak.store(s_iCurrent.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace TamberBench

using TamberBench::Add;
using TamberBench::Remove;

extern "C" {

void* malloc(size_t nSize) __THROW {
    void* p = __libc_malloc(nSize);
    Add(p);
    return p;
}

void* calloc(size_t nCount, size_t nSize) __THROW {
    void* p = __libc_calloc(nCount, nSize);
    Add(p);
    return p;
}

void* realloc(void* pOld, size_t nSize) __THROW {
    // The old size has to be read now, since realloc may release the block.
    const size_t nOld = pOld != nullptr ? malloc_usable_size(pOld) : 0;
    void* p = __libc_realloc(pOld, nSize);
    if (p != nullptr || nSize == 0) {
        // Moved, resized or (for size 0) freed: the old block is gone either way.
        TamberBench::s_iCurrent.fetch_sub(static_cast<int64_t>(nOld), std::memory_order_relaxed);
        // Subtracting before adding keeps a resize from counting both blocks in the peak: 24 to 40
        // bytes goes down by 24, then up by 40. A failed resize leaves the old block counted.
        Add(p);
    }
    return p;
}

void* reallocarray(void* pOld, size_t nCount, size_t nSize) __THROW {
    size_t nBytes = 0;
    if (__builtin_mul_overflow(nCount, nSize, &nBytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    // Counted inside realloc, so nothing is added here.
    return realloc(pOld, nBytes);
}

void free(void* p) __THROW {
    // The size can only be read while the block is still allocated.
    Remove(p);
    __libc_free(p);
}

void* memalign(size_t nAlignment, size_t nSize) __THROW {
    void* p = __libc_memalign(nAlignment, nSize);
    Add(p);
    return p;
}

void* aligned_alloc(size_t nAlignment, size_t nSize) __THROW { return memalign(nAlignment, nSize); }

int posix_memalign(void** pp, size_t nAlignment, size_t nSize) __THROW {
    // An alignment of 24 passes the first test but not the second, as 24 & 23 is 16 and it is no
    // power of two.
    if (nAlignment % sizeof(void*) != 0 || (nAlignment & (nAlignment - 1)) != 0) {
        return EINVAL;
    }
    void* p = memalign(nAlignment, nSize);
    if (p == nullptr) {
        return ENOMEM;
    }
    *pp = p;
    return 0;
}

void* valloc(size_t nSize) __THROW {
    void* p = __libc_valloc(nSize);
    Add(p);
    return p;
}

void* pvalloc(size_t nSize) __THROW {
    void* p = __libc_pvalloc(nSize);
    Add(p);
    return p;
}

}  // extern "C"
