// Platform and compiler detection lives here and nowhere else. The engine's platform is the
// Windows one running over the stand-ins (Source/StandIns), so PLATFORM_WINDOWS is set.
#pragma once

#define PLATFORM_WINDOWS 1
#define PLATFORM_64BITS 1
#define PLATFORM_LITTLE_ENDIAN 1
#define PLATFORM_CACHE_LINE_SIZE 64

#if defined(__clang__) || defined(__GNUC__)
#define FORCEINLINE inline __attribute__((always_inline))
#define FORCENOINLINE __attribute__((noinline))
#define FW_LIKELY(x) __builtin_expect(!!(x), 1)
#define FW_UNLIKELY(x) __builtin_expect(!!(x), 0)
#define FW_NORETURN [[noreturn]]
#define FW_PRINTF_LIKE(FormatIndex, FirstArg)
#else
#error "Only g++ and clang++ are supported"
#endif

#define DO_CHECK 1

// Builds with the address sanitizer: the engine then leaves every allocation to the C run-time
// heap so that the sanitizer sees each block (FWindowsPlatformMemory::BaseAllocator).
#if defined(__SANITIZE_ADDRESS__)
#define USING_ADDRESS_SANITISER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define USING_ADDRESS_SANITISER 1
#endif
#endif
#ifndef USING_ADDRESS_SANITISER
#define USING_ADDRESS_SANITISER 0
#endif
