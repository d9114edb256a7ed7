// SPDX-License-Identifier: MIT
// REALTEXT_API marks the library's interface. The library is built with hidden visibility, so a
// shared realtext exports what carries the mark and nothing else: its insides can change
// without breaking the programs linked against it.
#pragma once

#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(REALTEXT_BUILDING_SHARED)
#define REALTEXT_API __declspec(dllexport)
#elif defined(REALTEXT_SHARED)
#define REALTEXT_API __declspec(dllimport)
#else
#define REALTEXT_API
#endif
#else
#define REALTEXT_API __attribute__((visibility("default")))
#endif
