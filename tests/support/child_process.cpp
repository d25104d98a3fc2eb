/*
 * Starts the running test binary again with a test filter and a changed environment, and collects
 * what it prints. The environment and arguments are prepared first, then a pipe takes the child's
 * standard output. The parent reads that pipe to its end before it waits for the exit status.
 * lineStartingWith can then pick one tagged line out of the text.
 */
#include "support/child_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace testsupport {

namespace {

std::string nameOf(const std::string& setting) { return setting.substr(0, setting.find('=')); }

std::vector<std::string> childEnvironment(const std::vector<std::string>& settings) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    bool replaced = false;
    for (const std::string& s : settings) replaced = replaced || nameOf(s) == nameOf(v);
    if (!replaced) env.push_back(v);
  }
  for (const std::string& s : settings) {
    const char* now = std::getenv(nameOf(s).c_str());
    // Only the first '=' splits name from value: "x=1" in force and "ASAN_OPTIONS=y=2" give
    // "ASAN_OPTIONS=x=1:y=2".
    if (nameOf(s) == "ASAN_OPTIONS" && now != nullptr && *now != '\0')
      env.push_back("ASAN_OPTIONS=" + std::string(now) + ":" + s.substr(s.find('=') + 1));
    else
      env.push_back(s);
  }
  return env;
}

}  // namespace

ChildResult runTestsInChild(const std::string& filter, const std::vector<std::string>& settings) {
  ChildResult result;
  std::vector<std::string> env = childEnvironment(settings);
  std::vector<char*> envp;
  // These pointers lead into env, which must stay unchanged until the spawn.
  for (std::string& v : env) envp.push_back(&v[0]);
  envp.push_back(nullptr);
  // The binary's own path: under valgrind /proc/self/exe itself is the tool, not the test.
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return result;
  std::string self(path, static_cast<size_t>(length));
  std::string filterArgument = "--gtest_filter=" + filter;
  char* argv[] = {&self[0], &filterArgument[0], nullptr};

  int fds[2];
  if (pipe(fds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading, or read would never report the end.
  // Reading comes before waitpid because a child facing a full pipe would block and never exit.
  close(fds[1]);
  char buf[4096];
  ssize_t n = 0;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) result.output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  if (spawned != 0) return result;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return result;
  // A child ended by a signal fails WIFEXITED and does not count as clean.
  result.exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

std::string lineStartingWith(const std::string& output, const std::string& tag) {
  for (size_t start = 0; start < output.size();) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    if (output.compare(start, tag.size(), tag) == 0) return output.substr(start, end - start);
    start = end + 1;
  }
  return "";
}

}  // namespace testsupport
