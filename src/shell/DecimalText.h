#pragma once

#include <cstddef>
#include <string>

// Reads a decimal integer the way scanf's "%d" starts one: leading white
// space, an optional sign, at least one digit; `pos` moves past it. Values
// outside the 32-bit range saturate and clear `inRange` when given. False
// (pos unchanged) when no digit follows.
bool scanDecimal(const std::string& text, std::size_t& pos, int& out, bool* inRange = nullptr);

// A stored counter: a decimal integer at the start of the text, anything
// after it ignored. False when there is none or it is out of range.
bool parseStoredInt(const std::string& text, int& out);
