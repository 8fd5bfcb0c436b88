// Runs a fuzz target once over each input, as libFuzzer does when it is handed files: in a build
// without libFuzzer (no clang), CI replays the seed corpus and every input that once found a
// fault. Arguments are files or folders (every regular file below them). An input that holds more
// than 256 MB at once or runs for more than 10 s fails; a crash fails by itself.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "reliability/allocation_meter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsIn(const std::vector<std::string>& arguments) {
    std::vector<fs::path> inputs;
    for (const std::string& argument : arguments) {
        if (fs::is_directory(argument)) {
            for (const auto& entry : fs::recursive_directory_iterator(argument))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else if (fs::is_regular_file(argument)) {
            inputs.emplace_back(argument);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace

int main(int argc, char* argv[]) {
    constexpr std::size_t kMostBytes = std::size_t{256} << 20;
    constexpr double kMostSeconds = 10;
    const std::vector<fs::path> inputs = inputsIn({argv + 1, argv + argc});
    if (inputs.empty()) {
        std::cerr << "no inputs\n";
        return 1;
    }
    int failures = 0;
    double slowest = 0;
    std::size_t most = 0;
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        const auto began = std::chrono::steady_clock::now();
        const billable::test::AllocationMeter meter;
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        const std::size_t held = meter.peakBytes();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        slowest = std::max(slowest, seconds);
        most = std::max(most, held);
        if (held > kMostBytes || seconds > kMostSeconds) {
            std::cerr << input << ": " << held << " bytes held, " << seconds << " s\n";
            ++failures;
        }
    }
    std::cout << inputs.size() << " inputs replayed; slowest " << slowest * 1000 << " ms, most "
              << most / 1024 << " KiB held at once" << std::endl;
    return failures == 0 ? 0 : 1;
}
