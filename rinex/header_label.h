#pragma once

// 0 when the token begins with the label's characters; otherwise the difference of the
// first characters that differ (label minus token, as signed 8-bit values). A token
// shorter than the label never matches.
int matchesLabel(const char* label, const char* token);
