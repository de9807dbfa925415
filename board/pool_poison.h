// Marking pooled memory off-limits for the address sanitizer: memory a pool holds but has not
// handed out is poisoned, so a read past a list's end or a use after release is still reported.
// Without the sanitizer both marks do nothing.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ORVANTI_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define ORVANTI_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define ORVANTI_POISON(address, size) ((void)(address), (void)(size))
#define ORVANTI_UNPOISON(address, size) ((void)(address), (void)(size))
#endif
