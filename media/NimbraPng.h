#pragma once
// Reader for PNG files: 8-bit indexed (colour type 3) and 8-bit RGB (colour
// type 2) pictures without interlace. CRCs and ancillary chunks are ignored.
#include <cstdint>
#include <span>
#include <string>

#include "media/NimbraBmp.h"

// Fills `bitmap` from the bytes of a whole PNG file: 8 bits per pixel with
// its palette, or 24 bits (blue, green, red). Raises EInvalidGraphic
// "Invalid PNG Image" / "Unsupported PNG Image", EReadError when the file
// ends early, EOutOfMemory for an image too large to hold, and Exception
// "Zlib Error" when inflate cannot start.
void ReadPngImage(TNimbraBitmap& bitmap, std::span<const uint8_t> data);
// Reads the file and runs ReadPngImage on it.
void LoadPngFile(TNimbraBitmap& bitmap, const std::string& fileName);
