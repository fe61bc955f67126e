#ifndef TRELLISK_CSV_SSE2_H_
#define TRELLISK_CSV_SSE2_H_

// Whether the reader and the writer scan 16 bytes at a time with SSE2, which
// every x86-64 processor has. Elsewhere they take portable code, a word or a
// byte at a time; a build that defines TRELLISK_CSV_NO_SSE2 takes it too, so
// the tests run it on this machine as well.
#if defined(__SSE2__) && !defined(TRELLISK_CSV_NO_SSE2)
#define TRELLISK_CSV_SSE2 1
#include <emmintrin.h>
#else
#define TRELLISK_CSV_SSE2 0
#endif

#endif  // TRELLISK_CSV_SSE2_H_
