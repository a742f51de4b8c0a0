// Child processes of the harness: started with posix_spawnp, their output read by a thread each.
#include "tests/e2e/harness/Harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

// Starts commands, collects their output while they run and reports how they ended. The
// constructor of Background gives each pipe a reader thread, which fills the State that it shares
// with the caller. The caller's side notices the end of the process through Reap(), which also
// tells the readers that they may stop on a quiet pipe. Wait() joins the readers, so output
// fetched after it returns true is complete; Run() builds on that.
extern char** environ;

namespace e2e {

std::string WindowsBuild() {
  const char* fromEnv = std::getenv("DORMALUX_WINDOWS_BUILD");
  return fromEnv && *fromEnv ? fromEnv : DORMALUX_WINDOWS_BUILD;
}
std::string ScrPath() { return WindowsBuild() + "/Dormalux.scr"; }
std::string LauncherPath() { return WindowsBuild() + "/tools/launcher/launcher.exe"; }
std::string ProbePath() { return WindowsBuild() + "/tests/e2e/probe/probe.exe"; }
std::string OutputDir() {
  const char* dir = std::getenv("WINENV_DIR");
  return dir && *dir ? dir : "/tmp";
}
std::string WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::vector<std::string> WineCommand(const std::string& program,
                                     const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"wine", program};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Kept on the heap so that the pointer the reader threads hold stays good when a Background is
// moved. The mutex guards out, errLines and errPartial; pid, status and ended belong to the
// calling side, and the readers look at reaped instead.
struct Background::State {
  pid_t pid = -1;
  int status = -1;
  bool ended = false;
  std::atomic<bool> reaped{false};  // ended, as the reader threads see it
  std::mutex mutex;
  std::string out;
  std::vector<Line> errLines;
  std::string errPartial;
  std::thread outReader, errReader;

  // Collects the exit status once. After that, or when nothing was started, it does nothing, since
  // the system may give a collected pid to another process. Death by a signal leaves status at -1.
  void Reap(bool block) {
    if (ended || pid < 0) return;
    int raw = 0;
    pid_t got = waitpid(pid, &raw, block ? 0 : WNOHANG);
    if (got == pid) {
      ended = true;
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      reaped = true;
    }
  }
};

namespace {

// Reads until the end of the pipe, or until the process has ended and the pipe stays quiet: a
// process that Wine starts for the prefix (its desktop, its services) may inherit the pipe and
// hold it open long after the command itself has gone.
void ReadAll(int fd, const std::atomic<bool>& ended,
             const std::function<void(const char*, size_t)>& sink) {
  char buffer[4096];
  for (;;) {
    pollfd p = {fd, POLLIN, 0};
    int ready = poll(&p, 1, 100);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      // Checked only when the pipe was quiet for 100 ms, so what the process wrote before it ended
      // is read first.
      if (ended) break;
      continue;
    }
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sink(buffer, static_cast<size_t>(n));
  }
  close(fd);
}

std::vector<std::string> Merged(const Environment& extra) {
  std::vector<std::string> merged;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string key = entry.substr(0, entry.find('='));
    // A replaced name is left out here, so that the child does not get two entries for it.
    if (!extra.count(key)) merged.push_back(entry);
  }
  for (const auto& [key, value] : extra) merged.push_back(key + "=" + value);
  return merged;
}

}  // namespace

Background::Background(const std::vector<std::string>& argv, const Environment& env)
    : state_(std::make_unique<State>()) {
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    state_->ended = true;
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envStrings = Merged(env);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copies of the write ends must go, or the readers would not see the end of the
  // pipes.
  close(outPipe[1]);
  close(errPipe[1]);
  if (failed) {
    close(outPipe[0]);
    close(errPipe[0]);
    // Ended without a pid: Wait() returns true at once, and Status() stays -1.
    state_->ended = true;
    return;
  }
  state_->pid = pid;
  State* s = state_.get();
  s->outReader = std::thread([s, fd = outPipe[0]] {
    ReadAll(fd, s->reaped, [s](const char* data, size_t n) {
      std::lock_guard<std::mutex> lock(s->mutex);
      s->out.append(data, n);
    });
  });
  s->errReader = std::thread([s, fd = errPipe[0]] {
    ReadAll(fd, s->reaped, [s](const char* data, size_t n) {
      auto now = std::chrono::steady_clock::now();
      std::lock_guard<std::mutex> lock(s->mutex);
      s->errPartial.append(data, n);
      size_t end;
      // A read can end inside a line: after "ab\ncd" the line "ab" is stored, and "cd" waits in
      // errPartial for its line end.
      while ((end = s->errPartial.find('\n')) != std::string::npos) {
        s->errLines.push_back({now, s->errPartial.substr(0, end)});
        s->errPartial.erase(0, end + 1);
      }
    });
  });
}

Background::~Background() {
  if (!state_) return;
  // Must come before the joins, since a reader stops on a quiet pipe only once reaped is set.
  // Destroying a thread that was not joined would end the test program.
  Kill();
  if (state_->outReader.joinable()) state_->outReader.join();
  if (state_->errReader.joinable()) state_->errReader.join();
}

Background::Background(Background&&) noexcept = default;
Background& Background::operator=(Background&&) noexcept = default;

bool Background::Running() {
  state_->Reap(false);
  return !state_->ended;
}

bool Background::Wait(int timeoutMs) {
  if (!WaitUntil([this] { return !Running(); }, timeoutMs, 20)) return false;
  // Everything it printed has been read once the readers have stopped.
  if (state_->outReader.joinable()) state_->outReader.join();
  if (state_->errReader.joinable()) state_->errReader.join();
  return true;
}

void Background::Kill() {
  // Running() collects a process that has already ended, so the signal cannot hit a pid that has
  // been given away.
  if (Running()) {
    kill(state_->pid, SIGKILL);
    state_->Reap(true);
  }
}

int Background::Status() {
  Running();
  return state_->ended ? state_->status : -1;
}

std::string Background::Out() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->out;
}

std::vector<Background::Line> Background::ErrLines() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->errLines;
}

CommandResult Run(const std::vector<std::string>& argv, int timeoutMs, const Environment& env) {
  Background command(argv, env);
  CommandResult result;
  if (!command.Wait(timeoutMs)) {
    command.Kill();
    result.timedOut = true;
  }
  result.status = command.Status();
  result.out = command.Out();
  for (const auto& line : command.ErrLines()) result.err += line.text + "\n";
  return result;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Tried before the clock is read, so even a limit of 0 gives one try. With a quick condition,
    // a limit of 100 and a pollMs of 50, the tries fall at about 0, 50 and 100 ms.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
}

}  // namespace e2e
