#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace plix_unit {

// Captures what the code under test writes on descriptor fd. Buffered
// output of the test itself is flushed first, so that none of it lands in
// the capture.
class FdCapture {
 public:
  explicit FdCapture(int fd) : fd_(fd), file_(std::tmpfile()), saved_(dup(fd)) {
    std::fflush(nullptr);
    dup2(fileno(file_), fd_);
  }
  ~FdCapture() {
    if (file_ != nullptr) {
      finish();
    }
  }
  FdCapture(const FdCapture&) = delete;
  FdCapture& operator=(const FdCapture&) = delete;
  std::string finish() {
    std::fflush(nullptr);
    dup2(saved_, fd_);
    close(saved_);
    std::string text;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) {
      text += static_cast<char>(c);
    }
    std::fclose(file_);
    file_ = nullptr;
    return text;
  }

 private:
  int fd_;
  std::FILE* file_;
  int saved_;
};

class StderrCapture : public FdCapture {
 public:
  StderrCapture() : FdCapture(STDERR_FILENO) {}
};

class StdoutCapture : public FdCapture {
 public:
  StdoutCapture() : FdCapture(STDOUT_FILENO) {}
};

}  // namespace plix_unit
