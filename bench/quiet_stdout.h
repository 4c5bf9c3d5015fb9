#pragma once
// Sends standard output to /dev/null for the life of the object, so the program's own
// trace lines ("makeblend") don't mix with the benchmark's table.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

class TQuietStdout {
 public:
  TQuietStdout() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~TQuietStdout() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  TQuietStdout(const TQuietStdout&) = delete;
  TQuietStdout& operator=(const TQuietStdout&) = delete;

 private:
  int saved_;
};
