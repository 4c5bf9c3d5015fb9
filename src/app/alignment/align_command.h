#pragma once
// `tessarine --align A.jpg B.jpg --save board.tessarine`: lines up two photos without a
// window and writes the session the Blend tab's "Align" would give. Prints the same line
// the band shows; status 0 when aligned (or already aligned as well as it can be) and
// saved, 1 with the reason otherwise.
//
// `tessarine --align rough.tessarine --save board.tessarine` does the same for a saved
// session's pictures, starting from its handles as the button does: a close-up whose
// board does not wholly show is aligned from handles put roughly on four features.
#include <string>
#include <vector>

// `inputs`: two pictures (Image A first), or one session.
int RunAlignCommand(const std::vector<std::string>& inputs, const std::string& sessionPath);
