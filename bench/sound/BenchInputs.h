// The inputs of the sound benchmarks, built with the tests' stream and program writers: the dense
// single-channel 94x stream that romsnd renders in its stream form, and a track program that
// plays eight dense streams at once for romsnd's --playlist form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench {

// Frames that romsnd renders in the whole-process benchmarks (its largest frame count).
constexpr int kRomsndFrames = 10000;

// The dense stream of 10,000 frames (all 16 bands coded, bit counts 1 to 8): romsnd FILE 0
// 10000 0 renders it.
const std::vector<uint8_t>& DenseRomsndStream();

// A track program at offset 0 that plays a different dense stream on each of the eight channels,
// each looping for good, then waits: romsnd --playlist FILE 0 10000 renders it. The image stays
// below 2 MiB so that every address lies within romsnd's chip.
const std::vector<uint8_t>& EightChannelPlaylist();

// Writes bytes to a file; false when it can't.
bool WriteFile(const char* path, const std::vector<uint8_t>& bytes);

}  // namespace bench
