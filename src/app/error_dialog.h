#pragma once
// The application's one kind of dialog: titled "Error", its message lines left-aligned,
// and an "Ok" button. 390 x 130 holds two short lines; a longer line widens it (up to the
// window, shortening the line in the middle beyond that) and more lines lengthen it.
// Declared anew every frame it should show.
#include <string>
#include <vector>

// True in the frame in which "Ok" is clicked.
bool ErrorDialog(const std::vector<std::string>& lines);
