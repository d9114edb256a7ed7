// SPDX-License-Identifier: MIT
// A locale made the calling thread's own for one scope, for the look-ups that read it: the
// locale's character set and decimal symbol (nl_langinfo), character lengths and widths (mbrlen,
// wcwidth). They are made this way rather than with nl_langinfo_l and its kind because a
// statically linked glibc 2.36 answers nl_langinfo_l from the C locale.
#pragma once

#include <locale.h>

namespace realtext::platform {

class ThreadLocale {
 public:
  // `locale` must outlive the scope; text the look-ups return lives as long as it does.
  explicit ThreadLocale(locale_t locale) : previous_(uselocale(locale)) {}
  // The thread's own locale comes back, whatever it was: a thread left on a freed locale would
  // crash in its next formatted output.
  ~ThreadLocale() { uselocale(previous_); }
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;

 private:
  locale_t previous_;
};

}  // namespace realtext::platform
