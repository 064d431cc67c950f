#pragma once

// Subtitles as ffmpeg renders them, and the pictures they must show: the
// peer tests' way of telling whether subpictures arrive where they belong.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sample/command.h"
#include "sample/evo_builder.h"
#include "sample/subpicture_units.h"

namespace tarnwick::test {

struct Canvas {
    int width = 0;
    int height = 0;
};

// One picture on the canvas as ffmpeg renders it (RGBA), from `pts` on.
struct Shot {
    std::int64_t pts = 0;
    sample::Bytes rgba;
};

// A unit muxed into the test stream, with what it must show.
struct PlacedUnit {
    sample::SubpictureContent content;
    std::uint32_t pts = 0;
};

// A control sequence's delay counts 1024 ticks of 90 kHz.
constexpr std::int64_t kDelayTicks = 1024;

struct Rgb {
    int r, g, b;
};

// How a decoder turns a palette's Y, Cb, Cr (video range) into RGB: by
// the luma weights of red and blue.
struct Matrix {
    double kr, kb;
};
// ffmpeg's subpicture decoder reads palettes as BT.601; its PGS decoder
// as BT.709 when the video is taller than 576 lines, else as BT.601.
constexpr Matrix kBt601{0.299, 0.114};
constexpr Matrix kBt709{0.2126, 0.0722};

Rgb rgbOf(const sample::YCbCr& c, Matrix m);
sample::YCbCr ycbcrOf(Rgb c, Matrix m);

// Every change of the picture that ffmpeg renders from subtitle stream
// `subtitleStream` of an input, on a canvas of the given size, with the time
// it appears (90 kHz); blank pictures included, repeats left out. Its files
// go into `work`.
std::vector<Shot> renderSubtitles(const sample::TempDir& work, const std::string& input,
                                  Canvas canvas, const std::string& inputOptions = "",
                                  int subtitleStream = 0);

// What ffmpeg must show for the units: each picture from its start to its
// stop (or until the next unit's picture takes its place), every pixel in
// the colour and opacity its value names.
std::vector<Shot> expectedShots(const std::vector<PlacedUnit>& units, Canvas canvas,
                                const std::function<sample::Bytes(const PlacedUnit&, int)>& rgbaOf);

// Same pictures at the same times: opacity exact, and where a pixel is not
// fully transparent the same colour, told by the Y, Cb, Cr that each
// decoder's matrix gives back for its RGB.
void expectSameShots(const std::vector<Shot>& actual, Matrix actualMatrix,
                     const std::vector<Shot>& expected, Matrix expectedMatrix, Canvas canvas,
                     const std::string& what);

}  // namespace tarnwick::test
