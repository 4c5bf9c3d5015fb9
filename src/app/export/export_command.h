#pragma once
// `tessarine board.tessarine --export blend.png`: writes, without a window, the PNG that
// "Export" would write for that session just opened (its mix or difference, view options
// and marks; the view alone, not the faces). Nothing else is written: no recovery file is
// read or removed. Status 0 when the file is in place, 1 with a one-line reason on
// standard error otherwise (and no file).
#include <string>

int RunExportCommand(const std::string& sessionPath, const std::string& pngPath);
