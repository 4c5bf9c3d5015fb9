#pragma once
// `tessarine --align A.jpg B.jpg --save board.tessarine`: lines up two photos without a
// window and writes the session the Blend tab's "Align" would give. Prints the same line
// the band shows; status 0 when aligned and saved, 1 with the reason otherwise.
#include <string>

int RunAlignCommand(const std::string& pictureA, const std::string& pictureB, const std::string& sessionPath);
