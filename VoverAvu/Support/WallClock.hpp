// The wall clock as the whole program reads it: seconds since 1970-01-01 UTC, with fractions. The
// one reading that clocks injected for tests stand in for.
#pragma once

namespace voveravu {

double wallSeconds();

} // namespace voveravu
