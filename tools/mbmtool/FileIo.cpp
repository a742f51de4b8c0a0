/*
 * Moves whole files between disk and byte vectors and turns each failure into text in WHY. Writing
 * goes through a uniquely named file in the same folder, so the final rename swaps the finished
 * content into place in one step and PATH keeps its old content until then.
 */
#include "tools/mbmtool/FileIo.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& why) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) {
    why = strerror(errno);
    return false;
  }
  bytes.clear();
  unsigned char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  bool failed = ferror(file) != 0;
  // Kept before fclose, which may change errno.
  int error = errno;
  fclose(file);
  if (failed) {
    // On Linux fopen can open a directory for reading, and the error then shows only at the first
    // fread.
    why = error == EISDIR ? "is a directory" : strerror(error);
    return false;
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes, std::string& why) {
  std::string temporary = path + ".tmp-XXXXXX";
  // mkstemp fills in the Xs in place, so TEMPORARY holds the real name from here on.
  int fd = mkstemp(&temporary[0]);
  if (fd < 0) {
    why = std::string("cannot create a file beside it: ") + strerror(errno);
    return false;
  }
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = std::string("cannot write: ") + strerror(n < 0 ? errno : ENOSPC);
      close(fd);
      unlink(temporary.c_str());
      return false;
    }
    // write may take fewer bytes than asked, so the loop goes on from the first unwritten one.
    written += static_cast<size_t>(n);
  }
  // mkstemp makes the file private; the result gets the usual permissions.
  mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives the
  // file mode 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  if (close(fd) != 0) {
    why = std::string("cannot write: ") + strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    why = strerror(errno);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}
