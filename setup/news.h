// The news item posted into LORD's daily news file "Lognow.txt" when the
// add-on is installed.
#pragma once

#include "setup/state.h"

namespace setup {

/// Puts the three lines of the item after the first four lines of the news
/// file, or after a header of four lines when LORD has no news file yet.
void PostNews(State& s);

}  // namespace setup
