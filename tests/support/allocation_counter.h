#pragma once

// Counts every allocation through the global operator new of the test binary that calls
// this, so a test can show what a piece of work allocates (the replacement operators are
// linked into a binary only when it calls allocationCount).
namespace support {

long allocationCount();

}  // namespace support
