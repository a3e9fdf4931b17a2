/*
 * A token shorter than the label differs at its terminating null, so the scan stops there.
 */
#include "rinex/header_label.h"

int matchesLabel(const char* label, const char* token) {
  for (; *label != '\0'; ++label, ++token) {
    if (*label != *token) {
      return static_cast<signed char>(*label) - static_cast<signed char>(*token);
    }
  }
  return 0;
}
