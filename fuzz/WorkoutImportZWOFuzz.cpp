// Imports untrusted bytes as a .zwo file (checks in WorkoutImportFuzz.hpp).
#include "WorkoutImportFuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkWorkoutImport(data, size, "Fuzzed.zwo");
    return 0;
}
