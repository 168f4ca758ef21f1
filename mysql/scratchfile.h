// An unnamed temporary file for rows that do not stay in memory: made in the
// folder that TMPDIR names, else in /tmp, with no name in that folder, so that
// it is gone when it is closed or the process ends. Reads and writes go
// straight to the descriptor at a given place; nothing is buffered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace korvel {

class ScratchFile {
 public:
  // A new empty file, or none when the folder does not take one.
  static std::unique_ptr<ScratchFile> create();
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  // The folder that scratch files are made in now.
  static std::string folder();

  // Whether all `size` bytes were written at `at`; a failed write can leave
  // some of them there.
  bool write(const char* data, size_t size, uint64_t at);
  // Whether all `size` bytes were read from `at`.
  bool read(char* data, size_t size, uint64_t at) const;

 private:
  explicit ScratchFile(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace korvel
