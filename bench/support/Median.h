#pragma once
// The median of a benchmark's runs: what its verdicts come from, since a busy machine slows some
// runs and never speeds any.

#include <algorithm>
#include <vector>

namespace bench
{

// 0 for no values.
inline double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace bench
