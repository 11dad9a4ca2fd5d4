#pragma once
// Reader for XYZ files, the program's own picture format: "XYZ1", width and
// height (16-bit little-endian), then one zlib stream holding a 256-entry
// RGB palette followed by width x height palette indices, rows top down.
#include <cstdint>
#include <span>
#include <string>

#include "media/NimbraBmp.h"

// Fills `bitmap` as an 8-bit image from the bytes of a whole XYZ file. Raises
// EInvalidGraphic "Invalid XYZ Image" for a wrong signature, EReadError when
// the header is cut short, Exception "Zlib Error" when the stream is corrupt
// or truncated, EOutOfMemory for an image too large to hold. A stream that
// ends before filling the image leaves the rest of it zero.
void ReadXyzImage(TNimbraBitmap& bitmap, std::span<const uint8_t> data);
// Reads the file and runs ReadXyzImage on it.
void LoadXyzFile(TNimbraBitmap& bitmap, const std::string& fileName);
