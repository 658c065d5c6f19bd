#pragma once
// The preview of a reading: the image with what was found drawn over it, in the image's own
// pixels: the cardboard's edges, the tracks, the openings read and the doubtful holes (the one
// chosen drawn thicker).

#include "vision/reading.h"

#include <QImage>

namespace grivo {

// The image at `path` as the reader decoded it (its orientation applied), in colour, scaled to
// at most `longest` pixels a side; a null image when it cannot be read. `scale` gets the factor
// from the image's pixels to the preview's.
QImage image_apercu(const QString& path, int longest, double& scale);

// `image` (scaled by `scale` from the reading's pixels) with the reading of that image drawn
// over it; `image_index` is the image of a series it shows (its openings and doubtful holes),
// `chosen` a doubtful hole of `book` drawn thicker (-1: none).
QImage apercu_lecture(const QImage& image, double scale, const vision::Reading& own,
                      const vision::Reading& book, int image_index, int chosen);

} // namespace grivo
