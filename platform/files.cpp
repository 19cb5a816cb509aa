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

// The Windows error closest to a failed POSIX call's errno.
DWORD FromErrno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ELOOP:
    case ENXIO:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EWOULDBLOCK:
      return ERROR_SHARING_VIOLATION;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EFBIG:
      return ERROR_FILE_TOO_LARGE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_WRITE_FAULT;
  }
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

HANDLE FailHandle(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

static HANDLE OpenUntraced(LPCSTR fileName, DWORD access, DWORD shareMode, DWORD creation, DWORD flags) {
  if (!fileName || !*fileName) return FailHandle(ERROR_INVALID_NAME);
  const bool wantRead = (access & GENERIC_READ) != 0;
  const bool wantWrite = (access & GENERIC_WRITE) != 0;

  // A new file must be a new name: a link of any kind in its place, even one
  // that leads nowhere, is something that exists.
  struct stat info {};
  const bool exists = creation == CREATE_NEW ? ::lstat(fileName, &info) == 0 : ::stat(fileName, &info) == 0;
  if (exists && creation == CREATE_NEW) return FailHandle(ERROR_FILE_EXISTS);
  // Windows opens no folder as a file; devices and pipes are not files here.
  if (exists && !S_ISREG(info.st_mode)) return FailHandle(ERROR_ACCESS_DENIED);

  bool create = false;
  bool truncate = false;
  switch (creation) {
    case CREATE_NEW:
      create = true;
      break;
    case CREATE_ALWAYS:
      create = !exists;
      truncate = exists;
      break;
    case OPEN_EXISTING:
      if (!exists) return FailHandle(FromErrno(errno));
      break;
    case OPEN_ALWAYS:
      create = !exists;
      break;
    case TRUNCATE_EXISTING:
      if (!exists) return FailHandle(FromErrno(errno));
      if (!wantWrite) return FailHandle(ERROR_INVALID_PARAMETER);
      truncate = true;
      break;
    default:
      return FailHandle(ERROR_INVALID_PARAMETER);
  }
  if (exists && IsReadOnly(info) && (wantWrite || truncate)) return FailHandle(ERROR_ACCESS_DENIED);

  // Truncation waits until the lock is held, so a refused open leaves the
  // file of the handle that holds it untouched. O_NONBLOCK keeps a pipe put
  // in the file's place after the check from stalling the open.
  int openFlags = O_CLOEXEC | O_NONBLOCK;
  openFlags |= (wantWrite || truncate) ? (wantRead || truncate ? O_RDWR : O_WRONLY) : O_RDONLY;
  // Exclusive creation never follows a link planted in the new file's place.
  if (create) openFlags |= O_CREAT | O_EXCL | O_NOFOLLOW;
  const mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

  auto file = std::make_shared<OpenFile>();
  file->fd = ::open(fileName, openFlags, mode);
  if (file->fd < 0) return FailHandle(FromErrno(errno));
  struct stat opened {};
  if (::fstat(file->fd, &opened) != 0 || !S_ISREG(opened.st_mode)) return FailHandle(ERROR_ACCESS_DENIED);
  if (::fcntl(file->fd, F_SETFL, ::fcntl(file->fd, F_GETFL) & ~O_NONBLOCK) != 0)
    return FailHandle(FromErrno(errno));
  if (::flock(file->fd, (shareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
    return FailHandle(ERROR_SHARING_VIOLATION);
  if (truncate && ::ftruncate(file->fd, 0) != 0) return FailHandle(FromErrno(errno));
  file->canRead = wantRead;
  file->canWrite = wantWrite;
  SetLastError(create ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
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
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  if (!file->canRead) return Fail(ERROR_ACCESS_DENIED);
  if (overlapped || !read || (!buffer && toRead > 0)) return Fail(ERROR_INVALID_PARAMETER);
  *read = 0;
  auto* bytes = static_cast<BYTE*>(buffer);
  DWORD done = 0;
  while (done < toRead) {
    ssize_t n = ::read(file->fd, bytes + done, toRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(FromErrno(errno));
    if (n == 0) break;  // the end of the file is a successful short read
    done += static_cast<DWORD>(n);
  }
  *read = done;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD toWrite, LPDWORD written,
                      LPOVERLAPPED overlapped) {
  std::shared_ptr<OpenFile> file = FindFile(handle);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  if (!file->canWrite) return Fail(ERROR_ACCESS_DENIED);
  if (overlapped || !written || (!buffer && toWrite > 0)) return Fail(ERROR_INVALID_PARAMETER);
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
      // A write that stores nothing without an error has run out of room.
      return Fail(n < 0 ? FromErrno(errno) : ERROR_DISK_FULL);
    }
    done += static_cast<DWORD>(n);
  }
  *written = done;
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE handle) {
  std::shared_ptr<OpenFile> file = FindFile(handle);
  if (!file) return Fail(ERROR_INVALID_HANDLE);
  if (!file->canWrite) return Fail(ERROR_ACCESS_DENIED);
  return ::fsync(file->fd) == 0 ? TRUE : Fail(FromErrno(errno));
}

BOOL WINAPI CloseHandle(HANDLE handle) {
  if (!handle || handle == INVALID_HANDLE_VALUE) return Fail(ERROR_INVALID_HANDLE);
  return Files().Remove(layer::IdFromHandle(handle)) ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

static BOOL MoveUntraced(LPCSTR existing, LPCSTR replacement, DWORD flags) {
  if (!existing || !replacement || !*existing || !*replacement) return Fail(ERROR_INVALID_NAME);
  struct stat source {};
  if (::stat(existing, &source) != 0) return Fail(FromErrno(errno));
  if (!S_ISREG(source.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  struct stat target {};
  if (::stat(replacement, &target) == 0) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
    if (!S_ISREG(target.st_mode) || IsReadOnly(target)) return Fail(ERROR_ACCESS_DENIED);
    // Windows will not replace a file that someone has open.
    if (InUse(replacement)) return Fail(ERROR_SHARING_VIOLATION);
  }
  if (InUse(existing)) return Fail(ERROR_SHARING_VIOLATION);
  // rename() swaps the directory entry in one step: a reader sees the old
  // file or the new one, never a mixture or nothing. A link in the
  // replacement's place is replaced itself; what it led to is not touched.
  if (std::rename(existing, replacement) != 0) return Fail(FromErrno(errno));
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
  if (!fileName || !*fileName) return Fail(ERROR_INVALID_NAME);
  struct stat info {};
  if (::lstat(fileName, &info) != 0) return Fail(FromErrno(errno));
  // A symbolic link is deleted itself, whatever it leads to, as Windows
  // deletes a link and never its target.
  if (!S_ISLNK(info.st_mode)) {
    if (!S_ISREG(info.st_mode) || IsReadOnly(info)) return Fail(ERROR_ACCESS_DENIED);
    if (InUse(fileName)) return Fail(ERROR_SHARING_VIOLATION);
  }
  return ::unlink(fileName) == 0 ? TRUE : Fail(FromErrno(errno));
}

namespace layer {

void ResetFiles() { Files().Clear(); }

}  // namespace layer
