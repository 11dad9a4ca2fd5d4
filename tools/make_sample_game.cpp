// make_sample_game <folder>: writes the sample game (data files, artwork,
// music and sounds) into the folder. The same bytes on every run.
#include <cstdio>
#include <exception>

#include "tools/sample/SampleGame.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_game <folder>\n");
        return 2;
    }
    try {
        const auto written = tools::writeSampleGame(argv[1]);
        std::printf("make_sample_game: %zu files written into %s\n", written.size(), argv[1]);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_game: %s\n", e.what());
        return 1;
    }
}
