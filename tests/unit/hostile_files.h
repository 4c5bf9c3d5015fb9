#pragma once
// Small hostile picture files: each declares an enormous picture, chunk or amount of work
// in a few bytes or kilobytes, as an attacker's file would, to check that the loader
// refuses them without taking the memory or time they ask for.
#include <vector>

#include "unit/picture_writers.h"

// A hostile file, and a tame one made the same way at an honest size, which loads: so a
// refusal of the hostile one comes from a limit, not from a fault of the maker.
struct THostileFile {
  const char* name;
  TBytes hostile;
  TBytes tame;
};

std::vector<THostileFile> HostileFiles();

