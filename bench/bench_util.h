// Small helpers the benchmarks share: a monotonic clock in milliseconds,
// series of samples with their minimum, mean and maximum, the rows of the
// result table, and scratch directories beside the benchmark binary.
#pragma once

#include <fcntl.h>
#include <limits.h>
#include <pty.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

namespace bench {

/// Starts `exe` in `cwd` on a new pseudo-terminal of 80 x 25 with exactly
/// the environment `env`; `*fd` is the terminal's side, non-blocking.
/// Returns the child's pid, or -1 when no pseudo-terminal could be made.
inline pid_t StartOnPty(const std::string& exe, const std::vector<std::string>& env, const std::string& cwd, int* fd) {
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  pid_t pid = forkpty(fd, nullptr, nullptr, &ws);
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    execve(exe.c_str(), argv, envp.data());
    _exit(127);
  }
  fcntl(*fd, F_SETFL, fcntl(*fd, F_GETFL) | O_NONBLOCK);
  return pid;
}

inline double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Series {
  std::vector<double> v;
  void Add(double x) { v.push_back(x); }
  bool empty() const { return v.empty(); }
  double Min() const { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
  double Max() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
  double Avg() const {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
  }
  double Median() const {
    if (v.empty()) return 0;
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
  }
};

/// The header of the result table that every benchmark prints rows of:
/// each measure's fastest, middle and slowest run.
inline void PrintHeader() {
  std::printf("| %-34s | %-19s | %10s | %10s | %10s | %-5s | %4s | %-16s |\n", "measure", "program", "min", "median",
              "max", "unit", "n", "goal");
  std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(21, '-').c_str(),
              std::string(12, '-').c_str(), std::string(12, '-').c_str(), std::string(12, '-').c_str(),
              std::string(7, '-').c_str(), std::string(6, '-').c_str(), std::string(18, '-').c_str());
}

inline void PrintRow(const std::string& measure, const std::string& program, const Series& s, const char* unit,
                     const std::string& goal, int decimals = 3) {
  if (s.empty()) {
    std::printf("| %-34s | %-19s | %10s | %10s | %10s | %-5s | %4d | %-16s |\n", measure.c_str(), program.c_str(), "-",
                "-", "-", unit, 0, goal.c_str());
    return;
  }
  std::printf("| %-34s | %-19s | %10.*f | %10.*f | %10.*f | %-5s | %4zu | %-16s |\n", measure.c_str(), program.c_str(),
              decimals, s.Min(), decimals, s.Median(), decimals, s.Max(), unit, s.v.size(), goal.c_str());
  std::fflush(stdout);
}

/// The directory this benchmark binary lies in.
inline std::filesystem::path SelfDir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::filesystem::current_path();
  return std::filesystem::path(std::string(buf, static_cast<size_t>(n))).parent_path();
}

/// A fresh, empty directory `name` under `scratch`.
inline std::filesystem::path FreshDir(const std::filesystem::path& scratch, const std::string& name) {
  std::filesystem::path dir = scratch / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return std::filesystem::canonical(dir);
}

}  // namespace bench
