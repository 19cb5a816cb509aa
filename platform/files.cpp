// Files through KERNEL32's handle interface, on POSIX files.
//
// Two Windows rules have no POSIX equivalent and are imitated here:
// - Sharing: a handle opened with share mode 0 excludes every other open of
//   the file, so each handle holds a flock, exclusive for share mode 0 and
//   shared otherwise, taken without waiting.
// - The read-only attribute: a file without any write permission bit is
//   read-only. Windows refuses to write, truncate, replace or delete it for
//   every user, so the mode bits are checked explicitly (root would pass any
//   permission check the kernel makes).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/handles_internal.h"
#include "platform/layer_internal.h"
#include "platform/trace_internal.h"
#include "platform/win32.h"

namespace {

struct OpenFile {
  int fd = -1;
  bool canRead = false;
  bool canWrite = false;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

layer::HandleTable<OpenFile>& Files() {
  static layer::HandleTable<OpenFile> files(0x2000);
  return files;
}

std::shared_ptr<OpenFile> FindFile(HANDLE handle) {
  if (!handle || handle == INVALID_HANDLE_VALUE) return nullptr;
  std::shared_ptr<OpenFile> file = Files().Find(layer::IdFromHandle(handle));
  if (!file) layer::Trace("invalid file handle %p", handle);
  return file;
}

bool IsReadOnly(const struct stat& info) { return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

// Whether some handle of ours has the file open: every handle holds a lock,
// so an exclusive lock is refused exactly when one does.
bool InUse(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool inUse = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return inUse;
}

// Makes a rename survive a power cut: the file's data and the directory entry.
void SyncPathAndDirectory(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  std::string directory = path;
  std::size_t slash = directory.find_last_of('/');
  directory = slash == std::string::npos ? "." : slash == 0 ? "/" : directory.substr(0, slash);
  int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace

static HANDLE OpenUntraced(LPCSTR fileName, DWORD access, DWORD shareMode, DWORD creation, DWORD flags) {
  if (!fileName || !*fileName) return INVALID_HANDLE_VALUE;
  const bool wantRead = (access & GENERIC_READ) != 0;
  const bool wantWrite = (access & GENERIC_WRITE) != 0;

  struct stat info {};
  const bool exists = ::stat(fileName, &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) return INVALID_HANDLE_VALUE;

  bool create = false;
  bool truncate = false;
  switch (creation) {
    case CREATE_NEW:
      if (exists) return INVALID_HANDLE_VALUE;
      create = true;
      break;
    case CREATE_ALWAYS:
      create = !exists;
      truncate = exists;
      break;
    case OPEN_EXISTING:
      if (!exists) return INVALID_HANDLE_VALUE;
      break;
    case OPEN_ALWAYS:
      create = !exists;
      break;
    case TRUNCATE_EXISTING:
      if (!exists || !wantWrite) return INVALID_HANDLE_VALUE;
      truncate = true;
      break;
    default:
      return INVALID_HANDLE_VALUE;
  }
  if (exists && IsReadOnly(info) && (wantWrite || truncate)) return INVALID_HANDLE_VALUE;

  // Truncation waits until the lock is held, so a refused open leaves the
  // file of the handle that holds it untouched.
  int openFlags = O_CLOEXEC;
  openFlags |= (wantWrite || truncate) ? (wantRead || truncate ? O_RDWR : O_WRONLY) : O_RDONLY;
  if (create) openFlags |= O_CREAT | O_EXCL;
  const mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

  auto file = std::make_shared<OpenFile>();
  file->fd = ::open(fileName, openFlags, mode);
  if (file->fd < 0) return INVALID_HANDLE_VALUE;
  struct stat opened {};
  if (::fstat(file->fd, &opened) != 0 || !S_ISREG(opened.st_mode)) return INVALID_HANDLE_VALUE;
  if (::flock(file->fd, (shareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) return INVALID_HANDLE_VALUE;
  if (truncate && ::ftruncate(file->fd, 0) != 0) return INVALID_HANDLE_VALUE;
  file->canRead = wantRead;
  file->canWrite = wantWrite;
  return layer::HandleFromId<HANDLE>(Files().Add(std::move(file)));
}

HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                          DWORD creation, DWORD flags, HANDLE) {
  HANDLE handle = OpenUntraced(fileName, access, shareMode, creation, flags);
  if (handle == INVALID_HANDLE_VALUE) {
    layer::Trace("CreateFileA: cannot open \"%s\" (access %#lx, disposition %lu)",
                 fileName ? fileName : "(null)", static_cast<unsigned long>(access),
                 static_cast<unsigned long>(creation));
  }
  return handle;
}

BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  std::shared_ptr<OpenFile> file = FindFile(handle);
  if (!file || !file->canRead || overlapped || !read || (!buffer && toRead > 0)) return FALSE;
  *read = 0;
  auto* bytes = static_cast<BYTE*>(buffer);
  DWORD done = 0;
  while (done < toRead) {
    ssize_t n = ::read(file->fd, bytes + done, toRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FALSE;
    if (n == 0) break;  // the end of the file is a successful short read
    done += static_cast<DWORD>(n);
  }
  *read = done;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written,
                      LPOVERLAPPED overlapped) {
  std::shared_ptr<OpenFile> file = FindFile(handle);
  if (!file || !file->canWrite || overlapped || !written || (!buffer && toWrite > 0)) return FALSE;
  *written = 0;
  const auto* bytes = static_cast<const BYTE*>(buffer);
  DWORD done = 0;
  while (done < toWrite) {
    ssize_t n = ::write(file->fd, bytes + done, toWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      layer::Trace("WriteFile: wrote %lu of %lu bytes", static_cast<unsigned long>(done),
                   static_cast<unsigned long>(toWrite));
      *written = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  *written = done;
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE handle) {
  std::shared_ptr<OpenFile> file = FindFile(handle);
  if (!file || !file->canWrite) return FALSE;
  return ::fsync(file->fd) == 0 ? TRUE : FALSE;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
  if (!handle || handle == INVALID_HANDLE_VALUE) return FALSE;
  return Files().Remove(layer::IdFromHandle(handle)) ? TRUE : FALSE;
}

static BOOL MoveUntraced(LPCSTR existing, LPCSTR replacement, DWORD flags) {
  if (!existing || !replacement || !*existing || !*replacement) return FALSE;
  struct stat source {};
  if (::stat(existing, &source) != 0 || !S_ISREG(source.st_mode)) return FALSE;
  struct stat target {};
  if (::stat(replacement, &target) == 0) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return FALSE;
    if (!S_ISREG(target.st_mode) || IsReadOnly(target)) return FALSE;
    // Windows will not replace a file that someone has open.
    if (InUse(replacement)) return FALSE;
  }
  if (InUse(existing)) return FALSE;
  // rename() swaps the directory entry in one step: a reader sees the old
  // file or the new one, never a mixture or nothing.
  if (std::rename(existing, replacement) != 0) return FALSE;
  if (flags & MOVEFILE_WRITE_THROUGH) SyncPathAndDirectory(replacement);
  return TRUE;
}

BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR replacement, DWORD flags) {
  if (MoveUntraced(existing, replacement, flags)) return TRUE;
  layer::Trace("MoveFileExA: cannot move \"%s\" to \"%s\"", existing ? existing : "(null)",
               replacement ? replacement : "(null)");
  return FALSE;
}

BOOL WINAPI DeleteFileA(LPCSTR fileName) {
  if (!fileName || !*fileName) return FALSE;
  struct stat info {};
  if (::stat(fileName, &info) != 0 || !S_ISREG(info.st_mode) || IsReadOnly(info)) return FALSE;
  if (InUse(fileName)) return FALSE;
  return ::unlink(fileName) == 0 ? TRUE : FALSE;
}

namespace layer {

void ResetFiles() { Files().Clear(); }

}  // namespace layer
