#include "programs/vantorel-scores/verify/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace scores {

namespace {

void SetLimit(int resource, rlim_t soft, rlim_t hard) {
  rlimit limit{soft, hard};
  setrlimit(resource, &limit);
}

// Between fork and exec only async-signal-safe calls: the server has threads.
[[noreturn]] void StartChild(char* const* argv, char* const* envp, const char* workDir, int outFd, int errFd,
                             int nullFd, const ChildLimits& limits, pid_t parent) {
  setpgid(0, 0);
  // The server blocks its stop signals and ignores SIGPIPE; exec would keep both.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  // The child must not outlive a server killed while it runs.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  dup2(nullFd, 0);
  dup2(outFd, 1);
  dup2(errFd, 2);
  if (chdir(workDir) != 0) _exit(127);
  auto cpu = static_cast<rlim_t>(limits.cpuSeconds);
  SetLimit(RLIMIT_CPU, cpu, cpu + 1);
  if (limits.addressSpaceBytes) SetLimit(RLIMIT_AS, limits.addressSpaceBytes, limits.addressSpaceBytes);
  if (limits.openFiles) SetLimit(RLIMIT_NOFILE, limits.openFiles, limits.openFiles);
  SetLimit(RLIMIT_CORE, 0, 0);
  close_range(3, ~0U, 0);
  execve(argv[0], argv, envp);
  _exit(127);
}

// The processor time the child has used so far, in clock ticks; -1 when unknown.
long long CpuTicks(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* file = std::fopen(path, "r");
  if (!file) return -1;
  char text[1024];
  std::size_t got = std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  text[got] = '\0';
  // The command name may hold spaces and parentheses; the fields follow the last ')'.
  const char* fields = std::strrchr(text, ')');
  unsigned long long user = 0, system = 0;
  if (!fields || std::sscanf(fields + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2)
    return -1;
  return static_cast<long long>(user + system);
}

void Append(std::string& buffer, const char* data, std::size_t size, std::size_t cap) {
  if (buffer.size() < cap) buffer.append(data, std::min(size, cap - buffer.size()));
}

}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv, const std::string& workDir, const ChildLimits& limits,
                     const std::vector<std::string>& environment, const std::atomic<bool>* stop) {
  ChildResult result;
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envs;
  for (const std::string& variable : environment) envs.push_back(const_cast<char*>(variable.c_str()));
  envs.push_back(nullptr);
  char* const* envp = environment.empty() ? environ : envs.data();

  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_t parent = getpid();
  pid_t pid = nullFd < 0 ? -1 : fork();
  if (pid == 0) StartChild(args.data(), envp, workDir.c_str(), outPipe[1], errPipe[1], nullFd, limits, parent);
  close(outPipe[1]);
  close(errPipe[1]);
  if (nullFd >= 0) close(nullFd);
  if (pid < 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    return result;
  }
  result.started = true;

  auto started = std::chrono::steady_clock::now();
  auto deadline = started + limits.wallTime;
  auto lastDeadline = started + std::max(limits.wallTime, limits.busyWallTime);
  long long cpuAtDeadline = -1;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int status = 0;
  bool reaped = false;
  for (;;) {
    auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0) {
      // At the wall time, and each second after while the child still gains
      // processor time, it is given another second, up to the last deadline.
      long long cpu = CpuTicks(pid);
      if (cpu >= 0 && cpu > cpuAtDeadline && std::chrono::steady_clock::now() < lastDeadline) {
        cpuAtDeadline = cpu;
        deadline = std::min(lastDeadline, std::chrono::steady_clock::now() + std::chrono::seconds(1));
        continue;
      }
      result.timedOut = true;
      break;
    }
    if (stop && stop->load()) {
      result.cancelled = true;
      break;
    }
    // A stop is noticed within this much.
    remaining = std::min(remaining, std::chrono::milliseconds(stop ? 50 : 1000));
    bool open = fds[0].fd >= 0 || fds[1].fd >= 0;
    if (!open) {
      // Both pipes are closed; the child may still be running without them.
      pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        reaped = true;
        break;
      }
      std::this_thread::sleep_for(std::min(remaining, std::chrono::milliseconds(20)));
      continue;
    }
    int ready = poll(fds, 2, static_cast<int>(std::min<std::int64_t>(remaining.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        // Past the cap the output is read and dropped, so the child never blocks on a full pipe.
        Append(*sinks[i], buffer, static_cast<std::size_t>(got), limits.outputCap);
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
  for (pollfd& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  if (!reaped) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (!result.timedOut && !result.cancelled) {
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace scores
