#pragma once

#include <string>

// Option values both companion programs take on their command lines.

// Reads an option's count: a whole decimal integer (an optional minus, then digits, nothing
// else) within [low, high]. False for anything else.
bool readCount(const std::string& text, int low, int high, int& value);
