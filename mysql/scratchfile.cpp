// The scratch file: O_TMPFILE where the file system has it, else a named file
// that is unlinked at once.
#include "mysql/scratchfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace korvel {

std::string ScratchFile::folder() {
  // An empty TMPDIR counts as unset, so /tmp is used then as well.
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir && *tmpdir ? tmpdir : "/tmp";
}

std::unique_ptr<ScratchFile> ScratchFile::create() {
  const std::string dir = folder();
  // O_TMPFILE makes a file with no name in the folder. Where it is refused, open fails and a named
  // file is made instead and unlinked at once.
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    const std::string pattern = dir + "/korvel-rows-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    // A named file that cannot be unlinked would outlive the process, so it is closed and none is
    // returned.
    if (::unlink(name.data()) != 0) {
      ::close(fd);
      return nullptr;
    }
  }
  return std::unique_ptr<ScratchFile>(new ScratchFile(fd));
}

ScratchFile::~ScratchFile() { ::close(fd_); }

bool ScratchFile::write(const char* data, size_t size, uint64_t at) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(at));
    // A call cut short by a signal is retried, and a short write carries on where it stopped. A
    // write of nothing counts as failure, which ends the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    at += static_cast<uint64_t>(n);
  }
  return true;
}

bool ScratchFile::read(char* data, size_t size, uint64_t at) const {
  while (size > 0) {
    const ssize_t n = ::pread(fd_, data, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    at += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace korvel
