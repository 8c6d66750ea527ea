#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace plix_unit {

// Captures what the code under test writes on descriptor 2.
class StderrCapture {
 public:
  StderrCapture() : file_(std::tmpfile()), saved_(dup(2)) {
    dup2(fileno(file_), 2);
  }
  ~StderrCapture() {
    if (file_ != nullptr) {
      finish();
    }
  }
  std::string finish() {
    dup2(saved_, 2);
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
  std::FILE* file_;
  int saved_;
};

}  // namespace plix_unit
