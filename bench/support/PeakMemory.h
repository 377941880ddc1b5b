#pragma once
// Peak resident memory of a benchmark's process.

#include <fstream>
#include <string>

namespace bench
{

// A memory figure of /proc/self/status ("VmRSS", "VmHWM") in MB; -1 when it is not there.
inline double StatusMegabytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
    return -1;
}

// Peak resident memory of the process in MB since the last reset.
inline double PeakMegabytes()
{
    return StatusMegabytes("VmHWM");
}

// Starts the peak over from the memory in use now (Linux: clear_refs 5).
inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace bench
