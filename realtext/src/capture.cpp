// SPDX-License-Identifier: MIT
#include "realtext/realtext.h"
#include "user_locale.h"

namespace realtext {

// Stores the user's decimal separator in the shared defaults, which reads without explicit
// settings use.
void CaptureDecimalSeparator() {
  DefaultFormatSettings.DecimalSeparator = detail::UserDecimalSeparator();
}

}  // namespace realtext
