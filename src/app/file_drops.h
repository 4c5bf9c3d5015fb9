#pragma once
// Files dropped on the window: a picture dropped on an image tab loads into that slot
// exactly as its load button would (the path on standard output, the "Loaded" toast, the
// "Error" dialog for a file that is not a picture); a session file (by its name or its
// content) dropped anywhere opens it, asking first about unsaved work; a folder dropped
// on an image tab is named as a folder; anything else is ignored. Files dropped while
// pictures load are taken once the load has ended.
#include <string>

// Takes every file dropped since the last frame; called before the views.
void HandleDroppedFiles();
// A name with one of the load dialog's picture extensions or TIFF's, in any letter case.
bool IsPictureName(const std::string& path);
