// IdentifyArchive over files of every kind, stage by stage, beside a floor
// that opens each of the same files, reads 333 bytes (the most an
// identification ever reads) and closes it. At the end the ratio of each
// stage to its floor is printed.
//
// Goal: within 1.5 times the floor for files decided by their header or
// first line, within 2 times for self-extractors; the name stage opens
// nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "recognition/identify.h"
#include "tests/support/headless_platform.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// --- The drive and its files ---------------------------------------------------

// The benchmark's platform counts the files it opens.
class BenchPlatform : public test::HeadlessPlatform {
 public:
  BenchPlatform() : HeadlessPlatform("vorlanx-bench") {}

  std::unique_ptr<File> Open(const std::string& path, const std::string& mode) override {
    ++opens;
    return HostPlatform::Open(path, mode);
  }

  long opens = 0;
};

// Every file is this long: a small archive, longer than the 870 bytes the
// self-extractor reads reach.
constexpr std::size_t kFileSize = 1000;

// `run` at byte `at` of a file of kFileSize spaces.
std::string FileWith(std::size_t at, const std::string& run) {
  std::string s(kFileSize, ' ');
  s.replace(at, run.size(), run);
  return s;
}
std::string FileWith(std::size_t at, const std::string& run, std::size_t at2,
                     const std::string& run2) {
  std::string s = FileWith(at, run);
  s.replace(at2, run2.size(), run2);
  return s;
}

struct BenchFile {
  std::string name;   // under C:\BENCH
  std::string bytes;  // its content
  ArchiveKind kind;   // what IdentifyArchive must answer
};

// Columns: file name, content, expected kind.
const std::vector<BenchFile>& HeaderFiles() {
  static const std::vector<BenchFile> files = {
      {"LHA.DAT", FileWith(0, "\x1F\x00-lh5-"s, 20, "\0"s), LHA},
      {"LIMIT.DAT", FileWith(0, "LM\x1A"), LIMIT},
      {"LARC.DAT", FileWith(0, "\x1F\x00-lz5-"s, 20, "\0"s), LARC},
      {"HA.DAT", FileWith(0, "HA\x02\x00"s), HA},
      {"SQZ.DAT", FileWith(0, "HLSQZ1\0"s), SQZ},
      {"HYPER.DAT", FileWith(0, "\x1AHP\x25"), HYPER},
      {"PAK.SDN", FileWith(0, "\x1A\x0B"), PAK},
      {"HAP.DAT", FileWith(0, "\x91\x33HF"), HAP},
      {"ZOO.DAT", FileWith(0, "ZOO 2.10 Archive.\x1A", 20, "\xDC\xA7\xC4\xFD"), ZOO},
  };
  return files;
}

const std::vector<BenchFile>& LineFiles() {
  static const std::vector<BenchFile> files = {
      {"RAR.DAT", FileWith(0, "Rar!\x1A\x07\x00"s), RAR},
      {"ZIP10.ZIP", FileWith(0, "PK\x03\x04\x0A\x00"s), PKZIP1},
      {"ZIP11.ZIP", FileWith(0, "PK\x03\x04\x0B\x00"s), PKZIP1},
      {"ZIP20.ZIP", FileWith(0, "PK\x03\x04\x14\x00"s), PKZIP2},
      {"ARJ.DAT", FileWith(0, "\x60\xEA\x2E\x00"s), ARJ},
      {"UC2.DAT", FileWith(0, "UC2\x1A"), UC2},
      {"NONE.DAT", FileWith(0, "plain text\r\n"), NOT_AN_ARCHIVE},
  };
  return files;
}

const std::vector<BenchFile>& StubFiles() {
  static const std::vector<BenchFile> files = {
      {"ZOO.EXE", FileWith(10, "\x16\x06\x16\x06\x9D"), ZOO},
      {"PAK.EXE", FileWith(0, "MZ\x99\x01\x11"), PAK},
      {"LHARC.EXE", FileWith(1, "SFX 1.13"), LHARC},
      {"LARC1.EXE", FileWith(1, "SFX by LAR"), LARC},
      {"LHA212.EXE", FileWith(1, "SFX 2.12"), LHA},
      {"LHA213.EXE", FileWith(1, "SFX 2.13"), LHA},
      {"ZIP2A.EXE", FileWith(0, "MZ\xBA\x01\x06"), PKZIP2},
      {"ZIP2B.EXE", FileWith(0, "MZ\x9A\x01", 60, "PKWARE"), PKZIP2},
      {"ZIP2C.EXE", FileWith(0, "MZ\xF5\x01", 60, "PKWARE"), PKZIP2},
      {"ICE.EXE", FileWith(60, "LHice's"), ICE},
      {"LHA1.EXE", FileWith(60, "SFX 1.0"), LHA},
      {"LHA2.EXE", FileWith(60, "SFX 2.0"), LHA},
      {"ZIP1.EXE", FileWith(0, "MZ\xEF\x01\x19", 60, "PKWARE"), PKZIP1},
      {"SQZ.EXE", FileWith(0, "MZ\xAC\x01", 60, "PKLITE"), SQZ},
      {"ARJ.EXE", FileWith(60, "RJSX"), ARJ},
      {"ARC.EXE", FileWith(800, "Extract un-Pack"), ARC6},
      {"LARC2.EXE", FileWith(510, "SFX by LAR"), LARC},
      {"DWC.EXE", FileWith(997, "DWC"), DWC},
      {"NONE.EXE", FileWith(0, "MZ"), NOT_AN_ARCHIVE},
  };
  return files;
}

// Paths decided by their names; no file exists.
const std::vector<BenchFile>& NameFiles() {
  // clang-format off
  static const std::vector<BenchFile> files = {
      {"A.ARJ", "", ARJ},
      {"A.LZH", "", LHA},
      {"A.HAP", "", HAP},
      {"A.SQZ", "", SQZ},
      {"A.ARC", "", ARC6},
      {"A.PAK", "", PAK},
      {"A.ICE", "", ICE},
      {"A.ZOO", "", ZOO},
      {"A.DWC", "", DWC},
      {"A.HYP", "", HYPER},
      {"A.LIM", "", LIMIT},
  };
  // clang-format on
  return files;
}

BenchPlatform& Bench() {
  static BenchPlatform* const plat = [] {
    static BenchPlatform p;
    fs::create_directories(p.FileSystem().DriveDir() + "/BENCH");
    for (const auto* set : {&HeaderFiles(), &LineFiles(), &StubFiles()}) {
      for (const BenchFile& f : *set) {
        std::ofstream(p.FileSystem().DriveDir() + "/BENCH/" + f.name, std::ios::binary) << f.bytes;
      }
    }
    return &p;
  }();
  return *plat;
}

std::vector<std::string> Paths(const std::vector<BenchFile>& files) {
  std::vector<std::string> paths;
  for (const BenchFile& f : files) paths.push_back("C:\\BENCH\\" + f.name);
  return paths;
}

// --- The benchmarks ------------------------------------------------------------------

void Identify(benchmark::State& state, const std::vector<BenchFile>& files) {
  BenchPlatform& plat = Bench();
  const std::vector<std::string> paths = Paths(files);
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (IdentifyArchive(plat, paths[k]).kind != files[k].kind) {
      state.SkipWithError(("wrong kind for " + files[k].name).c_str());
      return;
    }
  }
  const long opens_before = plat.opens;
  for (auto _ : state) {
    for (const std::string& p : paths) benchmark::DoNotOptimize(IdentifyArchive(plat, p));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
  state.counters["opens_per_file"] = benchmark::Counter(
      static_cast<double>(plat.opens - opens_before) /
      static_cast<double>(state.iterations() * static_cast<std::int64_t>(paths.size())));
}

// The floor for one file: open it, read the most an identification reads
// in one go, close it.
void FloorOnce(Platform& plat, const std::string& path) {
  unsigned char bytes[333];
  auto f = plat.Open(path, "rb");
  benchmark::DoNotOptimize(f->Read(bytes, sizeof bytes));
  benchmark::ClobberMemory();
}

void Floor(benchmark::State& state, const std::vector<BenchFile>& files) {
  BenchPlatform& plat = Bench();
  const std::vector<std::string> paths = Paths(files);
  for (auto _ : state) {
    for (const std::string& p : paths) FloorOnce(plat, p);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

// IdentifyArchive and the floor in turns over the same files within each
// iteration, so that both meet the same state of the machine: the ratio
// that other work on it moves least.
void Paired(benchmark::State& state, const std::vector<BenchFile>& files) {
  using Clock = std::chrono::steady_clock;
  BenchPlatform& plat = Bench();
  const std::vector<std::string> paths = Paths(files);
  Clock::duration stage{};
  Clock::duration floor{};
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    for (const std::string& p : paths) benchmark::DoNotOptimize(IdentifyArchive(plat, p));
    const Clock::time_point t1 = Clock::now();
    for (const std::string& p : paths) FloorOnce(plat, p);
    const Clock::time_point t2 = Clock::now();
    stage += t1 - t0;
    floor += t2 - t1;
  }
  const double files_done =
      static_cast<double>(state.iterations()) * static_cast<double>(paths.size());
  const auto ns = [](Clock::duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
  };
  state.counters["stage_ns_per_file"] = ns(stage) / files_done;
  state.counters["floor_ns_per_file"] = ns(floor) / files_done;
  state.counters["ratio"] = floor.count() ? ns(stage) / ns(floor) : 0;
}

// The same floor on the host path, bypassing the drive's DOS path
// resolution: what of each floor is the resolution's own.
void HostFloor(benchmark::State& state, const std::vector<BenchFile>& files) {
  BenchPlatform& plat = Bench();
  std::vector<std::string> paths;
  for (const BenchFile& f : files)
    paths.push_back(plat.FileSystem().DriveDir() + "/BENCH/" + f.name);
  for (auto _ : state) {
    for (const std::string& p : paths) {
      unsigned char bytes[333];
      std::FILE* f = std::fopen(p.c_str(), "rb");
      benchmark::DoNotOptimize(std::fread(bytes, 1, sizeof bytes, f));
      benchmark::ClobberMemory();
      std::fclose(f);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

void BM_NameStage(benchmark::State& s) {
  Identify(s, NameFiles());
}
void BM_HeaderStage(benchmark::State& s) {
  Identify(s, HeaderFiles());
}
void BM_HeaderFloor(benchmark::State& s) {
  Floor(s, HeaderFiles());
}
void BM_LineTests(benchmark::State& s) {
  Identify(s, LineFiles());
}
void BM_LineFloor(benchmark::State& s) {
  Floor(s, LineFiles());
}
void BM_SelfExtractorStage(benchmark::State& s) {
  Identify(s, StubFiles());
}
void BM_SelfExtractorFloor(benchmark::State& s) {
  Floor(s, StubFiles());
}
void BM_SelfExtractorHostFloor(benchmark::State& s) {
  HostFloor(s, StubFiles());
}
void BM_PairedHeader(benchmark::State& s) {
  Paired(s, HeaderFiles());
}
void BM_PairedLine(benchmark::State& s) {
  Paired(s, LineFiles());
}
void BM_PairedSelfExtractor(benchmark::State& s) {
  Paired(s, StubFiles());
}

// Each stage right after its floor, so that both see the same state of the
// machine.
BENCHMARK(BM_NameStage);
BENCHMARK(BM_HeaderFloor);
BENCHMARK(BM_HeaderStage);
BENCHMARK(BM_LineFloor);
BENCHMARK(BM_LineTests);
BENCHMARK(BM_SelfExtractorFloor);
BENCHMARK(BM_SelfExtractorStage);
BENCHMARK(BM_SelfExtractorHostFloor);
BENCHMARK(BM_PairedHeader);
BENCHMARK(BM_PairedLine);
BENCHMARK(BM_PairedSelfExtractor);

// --- The ratios ------------------------------------------------------------------------

// Prints as the console does and keeps the time per file of each benchmark.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations == 0) continue;
      ns_per_iteration[r.benchmark_name()] = r.GetAdjustedRealTime();
      for (const char* counter : {"opens_per_file", "ratio"}) {
        const auto it = r.counters.find(counter);
        if (it != r.counters.end()) counters[r.benchmark_name()][counter] = it->second.value;
      }
    }
  }
  // The time per iteration of a benchmark: the median of its repetitions
  // when it was repeated; 0 when it did not run.
  double Time(const std::string& name) const { return Median(ns_per_iteration, name); }
  // A counter of a benchmark, likewise; -1 when it has none.
  double Counter(const std::string& name, const std::string& counter) const {
    for (const std::string& key : {name + "_median", name}) {
      const auto run = counters.find(key);
      if (run == counters.end()) continue;
      const auto it = run->second.find(counter);
      if (it != run->second.end()) return it->second;
    }
    return -1;
  }
  std::map<std::string, double> ns_per_iteration;
  std::map<std::string, std::map<std::string, double>> counters;

 private:
  static double Median(const std::map<std::string, double>& values, const std::string& name) {
    for (const std::string& key : {name + "_median", name}) {
      const auto it = values.find(key);
      if (it != values.end()) return it->second;
    }
    return 0;
  }
};

struct Ratio {
  const char* paired;
  const char* stage;
  const char* floor;
  double goal;
};
// Columns: the benchmark that runs stage and floor in turns, the stage's
// own benchmark, its floor's, the goal for their ratio.
static const Ratio kRatios[] = {
    {"BM_PairedHeader", "BM_HeaderStage", "BM_HeaderFloor", 1.5},
    {"BM_PairedLine", "BM_LineTests", "BM_LineFloor", 1.5},
    {"BM_PairedSelfExtractor", "BM_SelfExtractorStage", "BM_SelfExtractorFloor", 2.0},
};

}  // namespace
}  // namespace vorlanx

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vorlanx::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nStage against its floor (open, read 333 bytes, close):\n");
  bool all_met = true;
  for (const vorlanx::Ratio& r : vorlanx::kRatios) {
    // The goal is judged on the paired run; the separate runs are shown
    // beside it.
    const double paired = reporter.Counter(r.paired, "ratio");
    const double stage = reporter.Time(r.stage);
    const double floor = reporter.Time(r.floor);
    if (paired < 0) continue;
    all_met = all_met && paired <= r.goal;
    std::printf("  %-22s %5.2fx in turns, %5.2fx run apart  (goal %.1fx) %s\n", r.stage, paired,
                floor != 0 ? stage / floor : 0.0, r.goal, paired <= r.goal ? "met" : "MISSED");
  }
  const double host = reporter.Time("BM_SelfExtractorHostFloor");
  const double dos = reporter.Time("BM_SelfExtractorFloor");
  if (host != 0 && dos != 0) {
    std::printf("  DOS path resolution: the floor is %.2fx the same reads on host paths\n",
                dos / host);
  }
  const double name = reporter.Time("BM_NameStage");
  if (name != 0) {
    const double opens = reporter.Counter("BM_NameStage", "opens_per_file");
    all_met = all_met && opens == 0;
    std::printf("  %-22s %7.1f ns for %zu paths, %g files opened per path %s\n", "BM_NameStage",
                name, vorlanx::NameFiles().size(), opens, opens == 0 ? "met" : "MISSED");
  }
  benchmark::Shutdown();
  return all_met ? 0 : 2;
}
