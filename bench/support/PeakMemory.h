#pragma once
// Peak resident memory of a benchmark's process.

#include <fstream>
#include <string>

namespace bench {

// Peak resident memory of the process in MB since the last reset.
inline double PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

// Starts the peak over from the memory in use now (Linux: clear_refs 5).
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace bench
