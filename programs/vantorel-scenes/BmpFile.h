// Writing a picture as a 24-bit .bmp file, so both builds leave files any
// viewer and the comparison can read.
#pragma once

#include <cstdint>
#include <string>

// `pixels` holds width x height values 0x00RRGGBB, rows top-down.
bool WriteBmp(const std::string& path, const std::uint32_t* pixels, int width, int height);
