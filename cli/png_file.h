// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "builder/picture.h"

namespace ryvorn::cli {

// Reads a PNG file as a true-colour picture (any PNG colour type; an alpha channel is
// composed over black). None when the file is no PNG; error says why.
std::optional<TTrueColourPicture> ReadPng(const std::string& fileName, std::string& error);
// Writes a picture as an 8-bit RGB PNG, atomically; std::runtime_error when it cannot.
void WritePng(const std::string& fileName, const TTrueColourPicture& picture);

}  // namespace ryvorn::cli
