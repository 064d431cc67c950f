#pragma once

// The Chapters element: one edition whose chapters each have a start and a
// name in one language.

#include <span>

#include "matroska/ebml.h"
#include "matroska/segment_info.h"

namespace tarnwick::matroska {

// Throws std::invalid_argument for a chapter that starts before 0.
void checkChapter(const Chapter& chapter);

// The Chapters element with the chapters in the order given (at least one).
// The edition's UID is 1 and each chapter's is its place from 1 on: unique
// within the file and the same for the same input. Names are written as
// UTF-8 without control characters.
Bytes chaptersElement(std::span<const Chapter> chapters);

}  // namespace tarnwick::matroska
