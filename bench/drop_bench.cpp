// A drop at collection scale, measured as a user runs it: vorlanx-drop
// --identify, --no-run and a real drop (the preflight, the batch's copy and
// DOSBox's start, DOSBox a stand-in that exits at once) over N files in one
// folder, beside the floor program (open, read 333 bytes, close; C, -O2)
// over the same files, in one run, each command repeated and its median
// taken. Prints the times per file and the ratios, and exits with 2 when a
// goal is missed:
//
//   --identify over 20,000 files of mixed kinds: at most 1.5 times the floor
//   --no-run of 10,000 archives: per file at most 1.3 times its per-file
//     time at 1,000, and at most 3 times the floor
//   peak memory: growing by at most 1 KiB a file from 1,000 to 20,000 files
//   a real drop of 100,000 archives: at most 1.5 times its --no-run, and
//     at most 64 MiB at its peak
//
// The files are named from their own folder, as a drop from a file
// manager names them, so that 100,000 of them fit the default limit of a
// command line.
//
//   vorlanx_drop_bench [--quick]     (--quick: fewer repeats)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/samples.h"

namespace {

namespace fs = std::filesystem;

struct Measure {
  double seconds;      // wall time of the run
  double cpu_seconds;  // its processor time, user and system
  long peak_kib;       // the process's peak resident memory
};

// Runs `args` in `dir`'s folder IN with XDG_CONFIG_HOME pointing into
// `dir`, output discarded; its wall time and peak memory. A batch it
// started is waited for (its lock) before the next run, untimed.
Measure Run(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string xdg = "XDG_CONFIG_HOME=" + dir + "/.config";
  std::fflush(nullptr);  // the child must not write this process's buffered output again
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir((dir + "/IN").c_str()) != 0) ::_exit(126);
    ::putenv(const_cast<char*>(xdg.c_str()));
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0)) {
    std::fprintf(stderr, "%s exited with %d\n", args[0].c_str(), status);
    std::exit(1);
  }
  const auto seconds = [](const struct timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  const int lock = ::open((dir + "/THEBATCH.BAT").c_str(), O_RDONLY | O_CLOEXEC);
  if (lock >= 0) {
    ::flock(lock, LOCK_EX);
    ::close(lock);
  }
  return {took.count(), seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A drive with N files in C:\IN. `mixed`: archives of several kinds, text
// and executables, as a file area holds them; else N ZIP archives, all of
// which a drop to ARJ converts.
std::string MakeDrive(int n, bool mixed, std::vector<std::string>& names) {
  const std::string dir =
      (fs::temp_directory_path() / ("vorlanx-bench-" + std::to_string(n) + (mixed ? "m" : "z") +
                                    "-" + std::to_string(::getpid())))
          .string();
  fs::remove_all(dir);
  fs::create_directories(dir + "/IN");
  fs::create_directories(dir + "/.config/vorlanx");
  fs::create_directories(dir + "/ARC");
  // DOSBox a stand-in that exits at once; the archivers on the DOS path
  // programs the preflight accepts.
  const std::string stand_in = dir + "/dosbox-stand-in";
  std::ofstream(stand_in) << "#!/bin/sh\nexit 0\n";
  fs::permissions(stand_in, fs::perms::owner_all);
  for (const char* program : {"PKUNZIP.EXE", "ARJ.EXE"}) {
    std::ofstream(dir + "/ARC/" + program, std::ios::binary) << vorlanx::test::DosExe();
  }
  std::ofstream(dir + "/.config/vorlanx/platform.ini")
      << "[drives]\nC = " << dir << "\n[dos]\npath = C:\\ARC\n[runner]\nprogram = " << stand_in
      << "\n";
  // The configuration where the drop starts, in C:\IN (not dropped).
  std::ofstream(dir + "/IN/VORLANX.CFG", std::ios::binary)
      << "ARJ ARCHIVE\r\nCONVERT PKZIP2 PKZIP1 LHA ARJ\r\nC:\\VORLANX.LOG LOG FILE LOCATION\r\n";
  const std::string samples[] = {
      vorlanx::test::ReadSample("DEFAULT.ZIP"),
      vorlanx::test::ReadSample("STORED.ZIP"),
      vorlanx::test::ReadSample("SAMPLE.ARJ"),
      vorlanx::test::ReadSample("SAMPLE.LZH"),
      "plain text, no archive\r\n",
      "MZ" + std::string(2000, '\x90'),
  };
  const char* const extensions[] = {".ZIP", ".ZIP", ".ARJ", ".LZH", ".TXT", ".EXE"};
  names.clear();
  for (int i = 0; i < n; ++i) {
    const int kind = mixed ? i % 6 : 0;
    char name[32];
    std::snprintf(name, sizeof name, "F%05d%s", i, extensions[kind]);
    std::ofstream(dir + "/IN/" + name, std::ios::binary) << samples[kind];
    names.push_back(name);
  }
  return dir;
}

struct Pair {
  double program;      // median seconds of vorlanx-drop
  double floor;        // median seconds of the floor
  double program_cpu;  // median processor seconds of vorlanx-drop
  double floor_cpu;    // median processor seconds of the floor
  long peak_kib;       // vorlanx-drop's peak memory
};

// The medians of the floor and of vorlanx-drop with each of `modes` ("" for
// a real drop), run in turns over the same files.
std::vector<Pair> CompareModes(const std::string& drop, const std::string& floor,
                               const std::vector<std::string>& modes, const std::string& dir,
                               const std::vector<std::string>& names, int repeats) {
  std::vector<std::string> floor_args = {floor};
  floor_args.insert(floor_args.end(), names.begin(), names.end());
  std::vector<double> f, fc;
  std::vector<std::vector<double>> p(modes.size()), pc(modes.size());
  std::vector<long> peak(modes.size(), 0);
  for (int r = 0; r < repeats; ++r) {
    // In turns, so that all see the same state of the machine.
    const Measure base = Run(floor_args, dir);
    f.push_back(base.seconds);
    fc.push_back(base.cpu_seconds);
    for (std::size_t k = 0; k < modes.size(); ++k) {
      std::vector<std::string> args = {drop};
      if (!modes[k].empty()) args.push_back(modes[k]);
      args.insert(args.end(), names.begin(), names.end());
      const Measure m = Run(args, dir);
      p[k].push_back(m.seconds);
      pc[k].push_back(m.cpu_seconds);
      peak[k] = std::max(peak[k], m.peak_kib);
    }
  }
  std::vector<Pair> out;
  for (std::size_t k = 0; k < modes.size(); ++k) {
    out.push_back({Median(p[k]), Median(f), Median(pc[k]), Median(fc), peak[k]});
  }
  return out;
}

Pair Compare(const std::string& drop, const std::string& floor, const std::string& mode,
             const std::string& dir, const std::vector<std::string>& names, int repeats) {
  return CompareModes(drop, floor, {mode}, dir, names, repeats).front();
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  const int repeats = quick ? 3 : 9;
  const std::string build = fs::path(VORLANX_BUILD_DIR).string();
  const std::string drop = build + "/vorlanx-drop";
  const std::string floor = build + "/vorlanx_floor";
  bool met = true;

  std::printf("vorlanx-drop --identify, mixed files in one folder (median of %d)\n", repeats);
  std::printf("%8s %14s %14s %8s %10s %10s\n", "files", "us/file", "floor us/file", "ratio",
              "cpu ratio", "peak KiB");
  long peak_small = 0, peak_large = 0;
  for (int n : {1000, 10000, 20000}) {
    std::vector<std::string> names;
    const std::string dir = MakeDrive(n, true, names);
    const Pair r = Compare(drop, floor, "--identify", dir, names, repeats);
    fs::remove_all(dir);
    const double ratio = r.program / r.floor;
    std::printf("%8d %14.2f %14.2f %8.2f %10.2f %10ld\n", n, 1e6 * r.program / n, 1e6 * r.floor / n,
                ratio, r.program_cpu / r.floor_cpu, r.peak_kib);
    if (n == 1000) peak_small = r.peak_kib;
    if (n == 20000) {
      peak_large = r.peak_kib;
      if (ratio > 1.5) {
        std::printf("  goal missed: at most 1.5 times the floor\n");
        met = false;
      }
    }
  }
  const double kib_per_file = static_cast<double>(peak_large - peak_small) / 19000.0;
  std::printf("peak memory grows by %.3f KiB a file\n", kib_per_file);
  if (kib_per_file > 1.0) {
    std::printf("  goal missed: at most 1 KiB a file\n");
    met = false;
  }

  std::printf("\nvorlanx-drop --no-run to ARJ, ZIP archives in one folder (median of %d)\n",
              repeats);
  std::printf("%8s %14s %14s %8s %10s\n", "files", "us/file", "floor us/file", "ratio",
              "cpu ratio");
  double per_file_small = 0;
  for (int n : {1000, 10000}) {
    std::vector<std::string> names;
    const std::string dir = MakeDrive(n, false, names);
    const Pair r = Compare(drop, floor, "--no-run", dir, names, repeats);
    fs::remove_all(dir);
    const double per_file = r.program / n;
    const double ratio = r.program / r.floor;
    std::printf("%8d %14.2f %14.2f %8.2f %10.2f\n", n, 1e6 * per_file, 1e6 * r.floor / n, ratio,
                r.program_cpu / r.floor_cpu);
    if (n == 1000) per_file_small = per_file;
    if (n == 10000) {
      std::printf("per file at 10,000 / per file at 1,000: %.2f\n", per_file / per_file_small);
      if (per_file > 1.3 * per_file_small) {
        std::printf("  goal missed: linear (at most 1.3)\n");
        met = false;
      }
      if (ratio > 3.0) {
        std::printf("  goal missed: at most 3 times the floor\n");
        met = false;
      }
    }
  }

  std::printf(
      "\nvorlanx-drop, a real drop to ARJ (DOSBox a stand-in), beside --no-run and the floor, ZIP "
      "archives in one folder (median of %d)\n",
      repeats);
  std::printf("%8s %12s %12s %12s %10s %12s %12s\n", "files", "floor us/f", "no-run us/f",
              "drop us/f", "drop/no-run", "no-run KiB", "drop KiB");
  for (int n : {1000, 10000, 100000}) {
    std::vector<std::string> names;
    const std::string dir = MakeDrive(n, false, names);
    const std::vector<Pair> r = CompareModes(drop, floor, {"--no-run", ""}, dir, names, repeats);
    fs::remove_all(dir);
    const Pair& no_run = r[0];
    const Pair& real = r[1];
    const double ratio = real.program / no_run.program;
    std::printf("%8d %12.2f %12.2f %12.2f %10.2f %12ld %12ld\n", n, 1e6 * no_run.floor / n,
                1e6 * no_run.program / n, 1e6 * real.program / n, ratio, no_run.peak_kib,
                real.peak_kib);
    if (n == 100000) {
      if (ratio > 1.5) {
        std::printf("  goal missed: a real drop at most 1.5 times its --no-run\n");
        met = false;
      }
      if (real.peak_kib > 64 * 1024) {
        std::printf("  goal missed: at most 64 MiB at its peak\n");
        met = false;
      }
    }
  }
  std::printf("\n%s\n", met ? "all goals met" : "a goal was missed");
  return met ? 0 : 2;
}
