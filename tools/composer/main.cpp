// composer: writes the demo's XM module from the score in tools/composer/score.
//   composer <score folder> <output.xm>
// Prints the module's size and its timeline (when each order starts, when the song ends). Exit
// code 0 on success, 1 on a score or file error (with the reason on standard error), 2 on bad usage.
#include "tools/composer/Song.h"
#include "tools/composer/TextFile.h"
#include "tools/xm/XmWriter.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

// Start time of each order and the end of the song, following every Fxx of the patterns.
void printTimeline(const xm::Module& m) {
    int speed = m.defaultSpeed, tempo = m.defaultTempo;
    double t = 0.0;
    for (size_t o = 0; o < m.orders.size(); ++o) {
        const xm::Pattern& p = m.patterns[m.orders[o]];
        std::printf("order %2zu  pattern %2u  %3d rows  starts %7.3f s\n", o, m.orders[o], p.rows, t);
        for (int r = 0; r < p.rows; ++r) {
            for (int c = 0; c < m.channels; ++c) {
                const xm::Cell& cell = p.at(r, c);
                if (cell.effect == 0xF && cell.param > 0)
                    (cell.param < 32 ? speed : tempo) = cell.param;
            }
            if (o + 1 == m.orders.size() && r + 1 == p.rows)
                std::printf("last row starts %7.3f s\n", t);
            t += speed * 2.5 / tempo;
        }
    }
    std::printf("song ends       %7.3f s\n", t);
}

// Where the bytes go: pattern data and each instrument's sample data, with the sample's DC offset.
void printSizes(const xm::Module& m) {
    size_t patterns = 0;
    for (const xm::Pattern& p : m.patterns) {
        xm::Module one;
        one.channels = m.channels;
        one.orders = {0};
        one.patterns = {p};
        patterns += xm::write(one).size() - 336;
    }
    std::printf("pattern data   %7zu bytes\n", patterns);
    for (const xm::Instrument& i : m.instruments)
        for (const xm::Sample& s : i.samples) {
            double sum = 0.0;
            for (int16_t v : s.data)
                sum += v;
            std::printf("%-14s %7zu bytes  DC %+.4f\n", i.name.c_str(), s.data.size() * (s.sixteenBit ? 2 : 1),
                        s.data.empty() ? 0.0 : sum / (32768.0 * static_cast<double>(s.data.size())));
        }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: composer <score folder> <output.xm>\n";
        return 2;
    }
    try {
        const composer::CSong song(argv[1]);
        const xm::Module module = song.compose();
        const std::vector<uint8_t> bytes = xm::write(module);
        std::ofstream out(argv[2], std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::cerr << "composer: cannot write " << argv[2] << "\n";
            return 1;
        }
        printTimeline(module);
        printSizes(module);
        std::printf("wrote %s: %zu bytes\n", argv[2], bytes.size());
    } catch (const std::exception& e) {
        std::cerr << "composer: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
