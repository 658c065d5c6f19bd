#pragma once
// The preview of a reading: the image with what was found drawn over it, in the image's own
// pixels: the cardboard's edges, the tracks, the openings read and the doubtful holes (the one
// chosen drawn thicker).

#include "vision/reading.h"

#include <QImage>
#include <vector>

namespace grivo {

// The grey rows of a preview (ReaderApi::preview) as an image to draw on; a null image for
// none.
QImage image_apercu(const std::vector<unsigned char>& rows, int width, int height);

// `image` (scaled by `scale` from the reading's pixels) with the reading of that image drawn
// over it; `image_index` is the image of a series it shows (its openings and doubtful holes),
// `chosen` a doubtful hole of `book` drawn thicker (-1: none).
QImage apercu_lecture(const QImage& image, double scale, const vision::Reading& own,
                      const vision::Reading& book, int image_index, int chosen);

} // namespace grivo
