// SPDX-License-Identifier: MIT
// The user's character set, as the terminal's keys and cells need it: whether a key's bytes are
// UTF-8 or one character each, and how many cells a character takes on the screen.
#pragma once

#include <string_view>

#include "console/key_decoder.h"

namespace console::posix {

// The encoding of keys typed in a locale of this character set (nl_langinfo(CODESET)).
// Terminals today send UTF-8 even when the locale is plain C, so only a name of an 8-bit set
// makes the bytes single characters.
KeyDecoder::Encoding EncodingOf(std::string_view codeset);

// The options for decoding the keys in the user's locale. In UTF-8 the widths of characters come
// from the user's locale, or from C.UTF-8 when the user's is not UTF-8; that locale is kept for
// the rest of the run.
KeyDecoder::Options UserKeyOptions();

}  // namespace console::posix
