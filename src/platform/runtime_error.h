#pragma once
// A fatal misuse of the toolkit. Nothing catches it but main(), which writes the
// message to standard error and ends the run with status -1.
#include <stdexcept>
#include <string>

class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(const std::string& message) : std::runtime_error(message) {}
};
