// Reads a recording (raw signed 16-bit little-endian mono, as parec writes it) and prints each
// stretch of sound in it, one a line: its start and length in milliseconds and its pitch in Hz,
// counted from the zero crossings. Quiet gaps shorter than the given gap join two stretches.
//   sound_probe FILE RATE [GAP_MS]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int loud_level = 1000;

struct Stretch {
    size_t first = 0;
    size_t end = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sound_probe FILE RATE [GAP_MS]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    const double rate = std::atof(argv[2]);
    const double gap_ms = argc > 3 ? std::atof(argv[3]) : 20;
    const auto gap = static_cast<size_t>(rate * gap_ms / 1000);
    std::vector<int16_t> s(bytes.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                    (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    }
    std::vector<Stretch> stretches;
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i]) < loud_level) continue;
        if (!stretches.empty() && i - stretches.back().end <= gap) {
            stretches.back().end = i + 1;
        } else {
            stretches.push_back({i, i + 1});
        }
    }
    for (const Stretch& st : stretches) {
        size_t crossings = 0;
        for (size_t i = st.first + 1; i < st.end; ++i) {
            if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
        }
        const double length_s = static_cast<double>(st.end - st.first) / rate;
        std::printf("%.0f %.0f %.0f\n", 1000.0 * static_cast<double>(st.first) / rate,
                    1000.0 * length_s, length_s > 0 ? crossings / (2 * length_s) : 0.0);
    }
    return 0;
}
