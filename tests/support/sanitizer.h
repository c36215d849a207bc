#pragma once

// Under AddressSanitizer the resident size also counts its shadow memory and the
// quarantine of freed blocks, so a bound on it says nothing about the program's own use:
// memory tests check their bound only where this holds.
constexpr bool kResidentSizeMeaningful =
#if defined(__SANITIZE_ADDRESS__)
    false;
#else
    true;
#endif
