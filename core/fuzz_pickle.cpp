// libFuzzer target for the account-file decoder. Besides not crashing, it
// checks that every refusal is the codec's own error (anything else would
// escape the sign-in's and "Add Account."'s handling of a damaged file), and
// that a value it accepts is written and read back unchanged.
#include "core/pickle.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pickle::Value value;
    try {
        value = pickle::loads(std::vector<std::uint8_t>(data, data + size));
    } catch (const pickle::Error&) {
        return 0;
    } catch (...) {
        std::abort();
    }
    try {
        // Compared as written bytes: a float NaN is never equal to itself.
        const auto written = pickle::dumps(value);
        if (pickle::dumps(pickle::loads(written)) != written) std::abort();
    } catch (...) {
        std::abort();
    }
    return 0;
}
