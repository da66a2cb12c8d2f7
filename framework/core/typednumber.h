// A number as it stands in an edit that reads it on every change (the parameter panel's
// in-place edit, a dialog field whose change notice takes the value at once).
#pragma once
#include <string>

namespace orv {

// Complete: the text is a number the dialogs' parser takes (ParseDdxDouble; value set).
// Partial: not one yet, but typing can make it one: "", "-", ".", "-0", "-0.", "1e", "1e-".
// Invalid: anything else ("abc", "1.2.3").
// Such an edit takes a complete number at once and waits without a message on the rest; the
// text is checked ("Please enter a number.") when editing ends, so a sign, a point or a
// cleared field never interrupts typing.
enum class TypedNumber { Complete, Partial, Invalid };
TypedNumber ReadTypedDouble(const std::string& text, double& value);

}  // namespace orv
