#pragma once

// Stand-ins for the time helpers until the shared helper library is in the tree.
#include <cstdint>
#include <cstdio>
#include <ctime>

inline const char *currentTimeText()
{
    thread_local char buffer[256];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d %02d:%02d:%02d ", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buffer;
}

inline std::uint32_t currentUnixTime()
{
    return std::uint32_t(std::time(nullptr));
}
