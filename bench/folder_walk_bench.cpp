// FilesUnder over trees of 1,000 to 100,000 files, 100 to a folder, two
// folders deep, beside a floor that only reads every folder of the tree
// (opendir, readdir, closedir) without sorting or keeping a name. The time
// per file should stay the same as the tree grows: the walk is linear.
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/folder_walk.h"

namespace vorlanx {
namespace {

namespace fs = std::filesystem;

// A tree of `files` empty files under a fresh folder, made once per size.
const std::string& Tree(int files) {
  static std::vector<std::pair<int, std::string>> made;
  for (const auto& [n, dir] : made) {
    if (n == files) return dir;
  }
  const std::string root =
      (fs::temp_directory_path() / ("vorlanx-walk-" + std::to_string(files))).string();
  fs::remove_all(root);
  for (int i = 0; i < files; ++i) {
    const std::string dir =
        root + "/D" + std::to_string(i / 10000) + "/S" + std::to_string(i / 100 % 100);
    if (i % 100 == 0) fs::create_directories(dir);
    std::ofstream(dir + "/F" + std::to_string(i) + ".ZIP");
  }
  made.emplace_back(files, root);
  return made.back().second;
}

void BM_FilesUnder(benchmark::State& state) {
  const std::string& root = Tree(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const FolderFiles got = FilesUnder(root, {"*.TXT"});
    benchmark::DoNotOptimize(got.files.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FilesUnder)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: every folder read, nothing kept.
std::size_t ReadAll(const std::string& dir) {
  std::size_t n = 0;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return 0;
  std::vector<std::string> folders;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    if (e->d_type == DT_DIR) folders.push_back(dir + "/" + e->d_name);
    ++n;
  }
  ::closedir(d);
  for (const std::string& f : folders) n += ReadAll(f);
  return n;
}

void BM_Floor(benchmark::State& state) {
  const std::string& root = Tree(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadAll(root));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Floor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorlanx

BENCHMARK_MAIN();
