// The platform log on the host: each message becomes one logcat-style line on standard
// error ("MM-DD HH:MM:SS.mmm  PID  TID I TAG: text"), written with one write so that lines
// of concurrent threads do not mix.
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "android/log.h"

namespace {

char priorityLetter(int prio) {
  static const char kLetters[] = "??VDIWEFS";
  return prio >= 0 && prio <= ANDROID_LOG_SILENT ? kLetters[prio] : '?';
}

std::string linePrefix(int prio, const char* tag) {
  struct timeval tv;
  ::gettimeofday(&tv, nullptr);
  struct tm local;
  const time_t seconds = tv.tv_sec;
  ::localtime_r(&seconds, &local);
  char prefix[96];
  std::snprintf(prefix, sizeof prefix, "%02d-%02d %02d:%02d:%02d.%03d %5d %5d %c ",
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(tv.tv_usec / 1000), static_cast<int>(::getpid()),
                static_cast<int>(::syscall(SYS_gettid)), priorityLetter(prio));
  return std::string(prefix) + (tag != nullptr ? tag : "") + ": ";
}

}  // namespace

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  std::string text;
  if (fmt != nullptr) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n > 0) {
      std::vector<char> buf(static_cast<size_t>(n) + 1);
      std::vsnprintf(buf.data(), buf.size(), fmt, args);
      text.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(args);
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();

  // A message of several lines becomes several log lines, as logcat shows it.
  const std::string prefix = linePrefix(prio, tag);
  std::string out;
  size_t start = 0;
  do {
    const size_t end = text.find('\n', start);
    out += prefix + text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    out += '\n';
    start = end == std::string::npos ? text.size() + 1 : end + 1;
  } while (start <= text.size());

  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(STDERR_FILENO, out.data() + done, out.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return 1;
}
