// Runs a fuzz target without libFuzzer: a fixed number of pseudo-random
// inputs of many lengths, biased towards the bytes that start codes and sync
// words are made of. Registered as a test so that every sanitizer build
// exercises the targets; real fuzzing uses -DTARNWICK_LIBFUZZER=ON with clang.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
    std::mt19937 random(20261212);
    const std::uint8_t interesting[] = {0x00, 0x00, 0x01, 0x0B, 0x77, 0xB3, 0xB5, 0x0F,
                                        0x0D, 0x09, 0x67, 0xFF, 0x80, 0x01, 0xE0, 0xBD};
    std::vector<std::uint8_t> input;
    for (int round = 0; round < rounds; ++round) {
        input.resize(random() % 600);
        for (auto& b : input) {
            const unsigned r = random() % 4;
            b = r == 0 ? static_cast<std::uint8_t>(random())
                       : interesting[random() % sizeof interesting];
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    return 0;
}
