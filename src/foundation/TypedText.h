#pragma once
// TypedText: text typed in place of a value of a property list, as a value
// of the same type when the whole text reads as one, so that a list
// written back after an edit keeps the types its file gave it: a whole
// number over an integer stays an integer, a number over an integer or a
// real becomes a real, "1"/"0" (or "YES"/"NO", "true"/"false", any case)
// over a boolean a boolean; any other text stays text.
//
// Stateless; any thread.
#include <string_view>

#include "foundation/Value.h"

namespace kl {

Value typedLike(const Value& was, std::string_view text);

}  // namespace kl
