// SPDX-License-Identifier: MIT
// The platform's locale service, seen from the text forms.
#pragma once

namespace realtext::detail {

// The first character of the user's default locale's decimal symbol, or '.' when the locale
// gives none or its first character is not one byte. Changes no process-wide locale state.
char UserDecimalSeparator();

}  // namespace realtext::detail
