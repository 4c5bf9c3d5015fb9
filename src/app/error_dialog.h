#pragma once
// The application's one kind of dialog: titled "Error", 390 x 130, its message lines
// left-aligned, and an "Ok" button. Declared anew every frame it should show.
#include <initializer_list>
#include <string>

// True in the frame in which "Ok" is clicked.
bool ErrorDialog(std::initializer_list<std::string> lines);
