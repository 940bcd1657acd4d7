// Writes the inputs of the romsnd benchmarks to a folder, for timing romsnd builds side by side:
//   make_bench_inputs DIR   ->  DIR/dense94x.dcs     (romsnd DIR/dense94x.dcs 0 10000 0)
//                               DIR/playlist8.bin    (romsnd --playlist DIR/playlist8.bin 0 10000)
#include <cstdio>
#include <string>

#include "BenchInputs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_bench_inputs DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (!bench::WriteFile((dir + "/dense94x.dcs").c_str(), bench::DenseRomsndStream()) ||
        !bench::WriteFile((dir + "/playlist8.bin").c_str(), bench::EightChannelPlaylist())) {
        std::fprintf(stderr, "cannot write to %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
