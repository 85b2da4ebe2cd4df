// The drive, the fakes and the fixture the end-to-end tests share: drops
// through vorlanx-drop whose batch runs in real DOSBox, with fake DOS
// archivers and a fake scanner (tests/data/e2e/fake.asm, built with nasm)
// that record their command lines and end with a chosen exit code. Each
// case has a drive C: of its own.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "recognition/stamp.h"
#include "tests/support/run_program.h"
#include "tests/support/samples.h"
#include "tests/support/test_platform.h"

namespace vorlanx::e2e {

namespace fs = std::filesystem;
using std::chrono::seconds;
using test::ProgramResult;
using test::RunProgram;

// Files and directories under drive C:, by path relative to it; directories
// end in '/' and map to "".
using Tree = std::map<std::string, std::string>;

// A local file header of PKZIP 2: the identification tells PKZIP2 by content.
inline const std::string kZip = test::Zip2();

// Longest a DOSBox run may take before it is killed: a hung batch fails the
// test instead of stopping the suite.
constexpr int kDosboxLimitSeconds = 60;

// Ticks of the BIOS clock (18.2 a second) that the slow fake extractor
// waits: about three seconds.
constexpr int kSlowTicks = 55;

// True when another process holds the flock on `path`.
inline bool Locked(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // releases the lock if it was ours
  return taken;
}

// Polls `done` until it holds or `limit` has passed; whether it held.
inline bool WaitFor(const std::function<bool()>& done, seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Waits, when it goes out of scope, for the DOSBox that holds the lock on
// the batch file to end, so that none outlives its test.
struct BatchEndWait {
  std::string batch;  // host path of THEBATCH.BAT
  ~BatchEndWait() {
    EXPECT_TRUE(WaitFor([this] { return !Locked(batch); }, seconds(kDosboxLimitSeconds + 10)))
        << "DOSBox still holds " << batch;
  }
};

// Mounts a small tmpfs on a directory for one test and unmounts it when it
// goes, so that a drive C: there fills up after a few pages of 4 KB.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& dir, const std::string& size) : dir_(dir) {
    const std::string mount = test::OnPath("mount");
    mounted_ =
        !mount.empty() &&
        RunProgram({mount, "-t", "tmpfs", "-o", "size=" + size, "tmpfs", dir}, "/").status == 0;
  }
  ~SmallFileSystem() {
    if (!mounted_) return;
    const std::string umount = test::OnPath("umount");
    if (RunProgram({umount, dir_}, "/").status != 0) RunProgram({umount, "-l", dir_}, "/");
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// Fills the file system of `dir` with the file `dir`/<name> until exactly
// `pages` pages of 4 KB are free; false when it cannot.
inline bool LeaveFreePages(const std::string& dir, const std::string& name, int pages) {
  const std::string path = dir + "/" + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const std::string page(4096, 'f');
  off_t size = 0;
  while (::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size())) {
    size += static_cast<off_t>(page.size());
  }
  const bool full = errno == ENOSPC && size >= pages * 4096;
  const bool ok = full && ::ftruncate(fd, size - pages * 4096) == 0;
  ::close(fd);
  return ok;
}

// `image`, a .COM program (its code assembled for offset 100h), as an .EXE
// that DOS loads the same way: an MZ header whose entry point CS:IP =
// -10h:100h and stack SS:SP = -10h:FFFEh are relative to the load segment,
// which lies 10h paragraphs after the program segment prefix, so that CS,
// DS, ES and SS all hold the prefix's segment as for a .COM; a 64 KB
// segment is asked for.
inline std::string AsExe(const std::string& image) {
  constexpr std::size_t kHeader = 32;
  const std::size_t size = kHeader + image.size();
  const std::uint16_t words[] = {
      0x5A4D,                                          // "MZ"
      static_cast<std::uint16_t>(size % 512),          // bytes in the last 512-byte page
      static_cast<std::uint16_t>((size + 511) / 512),  // pages
      0,                                               // relocations
      kHeader / 16,                                    // header paragraphs
      0x1000,                                          // paragraphs needed after the image
      0xFFFF,                                          // paragraphs wanted
      0xFFF0,                                          // SS
      0xFFFE,                                          // SP
      0,                                               // checksum
      0x0100,                                          // IP
      0xFFF0,                                          // CS
      kHeader - 4,                                     // relocation table
      0,                                               // overlay
  };
  std::string exe(kHeader, '\0');
  for (std::size_t i = 0; i < std::size(words); ++i) {
    exe[2 * i] = static_cast<char>(words[i] & 0xFF);
    exe[2 * i + 1] = static_cast<char>(words[i] >> 8);
  }
  return exe + image;
}

// How a DosDrive is set up.
struct DriveOptions {
  int limit_seconds = kDosboxLimitSeconds;  // longest a DOSBox run may take
  std::string small;                        // drive C: on a tmpfs of this size ("64k"); "" for none
  // [batch] verify: the checks of each conversion, which need archivers
  // that really store files (Archiver); the fakes of fake.asm do not.
  bool verify = false;
};

// A drive C: set up for vorlanx-drop: platform settings with the DOS path
// C:\ARC, a configuration converting PKZIP archives to ARJ with TBSCAN on,
// and DOSBox started through a wrapper that bounds its run. Drive C: is a
// folder of its own; the settings, the wrapper and the build of the fakes
// lie beside it.
class DosDrive {
 public:
  DosDrive(const std::string& dosbox, const std::string& nasm, const std::string& timeout,
           const DriveOptions& options = {})
      : nasm_(nasm), drive_(plat_.Host("C")), verify_(options.verify) {
    fs::create_directories(drive_);
    if (!options.small.empty()) {
      small_ = std::make_unique<SmallFileSystem>(drive_, options.small);
      if (!small_->Mounted()) return;
    }
    const std::string wrapper = plat_.Host("host/dosbox");
    const std::string limit = std::to_string(options.limit_seconds);
    // The wrapper notes its process id, which `timeout` keeps and makes the
    // id of the process group it runs DOSBox in.
    plat_.WriteFile("host/dosbox", "#!/bin/sh\necho $$ > \"" + plat_.Host("host/dosbox.pid") +
                                       "\"\nexec \"" + timeout + "\" -k 5 " + limit + " \"" +
                                       dosbox + "\" \"$@\"\n");
    fs::permissions(wrapper, fs::perms::owner_all);
    SetDosPath("C:\\ARC");
    Write("VORLANX.CFG",
          "ARJ ARCHIVE\r\nCONVERT PKZIP2 PKZIP1\r\nC:\\VORLANX.LOG LOG FILE "
          "LOCATION\r\nTBSCAN VIRUS\r\nYES CHECK FOR VIRUS\r\n");
    fs::create_directories(Host("ARC"));
  }

  // False when drive C: was to be on a tmpfs that could not be mounted.
  bool Ready() const { return !small_ || small_->Mounted(); }

  // Sets the [dos] path of the platform settings as it is written there.
  void SetDosPath(const std::string& dos_path) const {
    WriteIni("[drives]\nC = " + DriveDir() + "\n[dos]\npath = " + dos_path +
             "\n[runner]\nprogram = " + plat_.Host("host/dosbox") + "\n");
  }

  // Names `program` as the runner instead of the bounding wrapper.
  void SetRunner(const std::string& program) const {
    WriteIni("[drives]\nC = " + DriveDir() +
             "\n[dos]\npath = C:\\ARC\n[runner]\nprogram = " + program + "\n");
  }
  // Sets how long --wait lets the batch go without progress, in seconds,
  // with the bounding wrapper as the runner.
  void SetStall(int stall_seconds) const {
    WriteIni("[drives]\nC = " + DriveDir() + "\n[dos]\npath = C:\\ARC\n[runner]\nprogram = " +
             plat_.Host("host/dosbox") + "\nstall = " + std::to_string(stall_seconds) + "\n");
  }
  // A host file beside drive C:, for a test's own runner.
  std::string Beside(const std::string& relative) const { return plat_.Host(relative); }

  std::string DriveDir() const { return drive_; }
  std::string Host(const std::string& relative) const { return drive_ + "/" + relative; }
  void Write(const std::string& relative, const std::string& bytes) const {
    const fs::path p = Host(relative);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& relative) const { return ReadHost(Host(relative)); }

  // Assembles `source` with nasm; the image, "" when it does not assemble.
  std::string Assemble(const std::string& name, const std::string& source,
                       const std::vector<std::string>& defines = {}) const {
    const std::string asm_file = plat_.Host("host/" + name + ".asm");
    const std::string bin_file = plat_.Host("host/" + name + ".bin");
    plat_.WriteFile("host/" + name + ".asm", source);
    std::vector<std::string> args = {nasm_, "-f", "bin", "-o", bin_file};
    for (const std::string& d : defines) args.push_back("-D" + d);
    args.push_back(asm_file);
    const ProgramResult r = RunProgram(args, plat_.Host("host"));
    EXPECT_EQ(0, r.status) << "nasm for " << name << ": " << r.err;
    return r.status == 0 ? ReadHost(bin_file) : std::string();
  }

  // Builds C:\<dir>\<name>.EXE, which records `name` and exits with
  // `code` after `wait_ticks`; `defines` choose what else it does (see
  // fake.asm), e.g. "EXTRACT=1", or what it records instead ("NAME=...").
  testing::AssertionResult Fake(const std::string& name, int code, int wait_ticks = 0,
                                std::vector<std::string> defines = {},
                                const std::string& dir = "ARC") const {
    const bool named = std::any_of(defines.begin(), defines.end(),
                                   [](const std::string& d) { return d.rfind("NAME=", 0) == 0; });
    if (!named) defines.push_back("NAME='" + name + "'");
    defines.push_back("CODE=" + std::to_string(code));
    defines.push_back("WAIT=" + std::to_string(wait_ticks));
    const std::string image = Assemble(name, ReadHost(VORLANX_TEST_DATA "/e2e/fake.asm"), defines);
    if (image.empty()) return testing::AssertionFailure() << "nasm failed for " << name;
    // The preflight takes an .EXE only with its MZ header.
    Write(dir + "/" + name + ".EXE", AsExe(image));
    return testing::AssertionSuccess();
  }

  // Puts the stand-in archiver that really stores files
  // (tests/data/e2e/fakearc.c) into C:\ARC as <name>.EXE, e.g. "ARJ".
  void Archiver(const std::string& name) const {
    Write("ARC/" + name + ".EXE", AsExe(ReadHost(VORLANX_BUILD_DIR "/tests/FAKEARC.COM")));
  }
  // Switches on one fault of the stand-in archiver `program` ("ARJ",
  // "HALF"; see fakearc.c), the only one a drive has at a time.
  void Fault(const std::string& program, const std::string& fault) const {
    Write("FAULT.TXT", program + " " + fault + "\r\n");
  }

  // Runs vorlanx-drop in drive C: with `args`.
  ProgramResult Drop(std::vector<std::string> args) const {
    args.insert(args.begin(), VORLANX_BUILD_DIR "/vorlanx-drop");
    return RunInDrive(args);
  }
  // Runs `argv` in drive C: with the settings vorlanx-drop is run with.
  ProgramResult RunInDrive(const std::vector<std::string>& argv) const {
    return RunProgram(argv, DriveDir(),
                      {"XDG_CONFIG_HOME=" + plat_.Host(".config"), "SDL_VIDEODRIVER=dummy"});
  }

  // The drive's contents, without the test's own set-up and the files that
  // every drop writes (batch, configuration, log, the fakes' records).
  Tree Files() const {
    static const char* const kSetUp[] = {
        "ARC",         "TBAV",        "RAN.TXT",  "SEEN.TXT",  "THEBATCH.BAT",
        "VORLANX.CFG", "VORLANX.LOG", "READ.TXT", "FAULT.TXT",
    };
    Tree tree;
    const fs::path root = DriveDir();
    for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
      const std::string rel = fs::relative(it->path(), root).string();
      if (it.depth() == 0 &&
          std::find(std::begin(kSetUp), std::end(kSetUp), rel) != std::end(kSetUp)) {
        it.disable_recursion_pending();
        continue;
      }
      tree[it->is_directory() ? rel + "/" : rel] = it->is_directory() ? "" : Read(rel);
    }
    return tree;
  }

  // The fakes' record, a line per run: the program's name and its
  // arguments, blanks between them reduced to one.
  std::vector<std::string> Ran() const { return RecordLines("RAN.TXT"); }

  // The packers' record of the files they found: PACK and its record
  // line, then SEEN and a file name for each file.
  std::vector<std::string> Seen() const { return RecordLines("SEEN.TXT"); }

  // Stops the running DOSBox at once, as a user closing its window or a
  // power cut would.
  void KillDosbox() const {
    const int pid = std::atoi(ReadHost(plat_.Host("host/dosbox.pid")).c_str());
    if (pid > 1) ::kill(-pid, SIGKILL);
  }

  // The lines of a record file, blanks between words reduced to one.
  std::vector<std::string> RecordLines(const std::string& relative) const {
    std::vector<std::string> lines;
    std::stringstream record(Read(relative));
    std::string line;
    while (std::getline(record, line)) {
      std::stringstream words(line);
      std::string word;
      std::string joined;
      while (words >> word) joined += (joined.empty() ? "" : " ") + word;
      lines.push_back(joined);
    }
    return lines;
  }

 private:
  // Writes the platform settings `text` and the drive's [batch] verify.
  void WriteIni(const std::string& text) const {
    plat_.WriteFile(".config/vorlanx/platform.ini",
                    text + "[batch]\nverify = " + (verify_ ? "yes" : "no") + "\n");
  }

  static std::string ReadHost(const std::string& host) {
    std::ifstream in(host, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  test::TestPlatform plat_;                 // for its fresh directory
  std::string nasm_;                        // host path of nasm
  std::string drive_;                       // host directory of drive C:
  std::unique_ptr<SmallFileSystem> small_;  // drive C:'s tmpfs, unmounted before plat_ goes
  bool verify_;                             // [batch] verify of the drive's settings
};

// The three commands the batch runs for C:\IN\<stem>.ZIP, as the fakes
// record them.
inline std::vector<std::string> CommandsFor(const std::string& stem) {
  return {
      "PKUNZIP -d -o C:\\IN\\" + stem + ".ZIP",
      "TBSCAN ad",
      "ARJ m -a+ -r+ -y+ -jm C:\\IN\\" + stem + " *.*",
  };
}

// `tree` with every directory that holds one of its files added.
inline Tree WithDirectories(Tree tree) {
  const Tree files = tree;
  for (const auto& entry : files) {
    const std::string& path = entry.first;
    for (std::size_t slash = path.find('/'); slash != std::string::npos && slash + 1 < path.size();
         slash = path.find('/', slash + 1)) {
      tree[path.substr(0, slash + 1)] = "";
    }
  }
  return tree;
}

// A ZIP archive of `files` (path with '/' between its parts, bytes), each
// stored: local headers, the central directory and its end record with
// true sizes and CRC-32, as the host lists an original's members and the
// stand-in archiver extracts them.
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string out, directory;
  const auto put = [](std::string& to, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) to += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  for (const auto& [name, bytes] : files) {
    const std::uint32_t crc =
        Crc32(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const auto offset = static_cast<std::uint32_t>(out.size());
    // Local header: signature, version 20 (PKZIP 2), flags, method 0,
    // time, date.
    put(out, 0x04034B50, 4);
    put(out, 20, 2);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, 0, 4);
    put(out, crc, 4);
    put(out, size, 4);
    put(out, size, 4);
    put(out, static_cast<std::uint32_t>(name.size()), 2);
    put(out, 0, 2);
    out += name + bytes;
    // Central directory record: signature, made by, needed, flags,
    // method, time and date, CRC, sizes, name, extra, comment lengths,
    // disk, attributes (internal, external), the local header's offset.
    put(directory, 0x02014B50, 4);
    put(directory, 20, 2);
    put(directory, 20, 2);
    put(directory, 0, 2);
    put(directory, 0, 2);
    put(directory, 0, 4);
    put(directory, crc, 4);
    put(directory, size, 4);
    put(directory, size, 4);
    put(directory, static_cast<std::uint32_t>(name.size()), 2);
    put(directory, 0, 2);
    put(directory, 0, 2);
    put(directory, 0, 2);
    put(directory, 0, 2);
    put(directory, 0, 4);
    put(directory, offset, 4);
    directory += name;
  }
  const auto at = static_cast<std::uint32_t>(out.size());
  out += directory;
  // End record: signature, disks, entries (this disk, all), the
  // directory's size and offset, comment length.
  put(out, 0x06054B50, 4);
  put(out, 0, 4);
  put(out, static_cast<std::uint32_t>(files.size()), 2);
  put(out, static_cast<std::uint32_t>(files.size()), 2);
  put(out, static_cast<std::uint32_t>(directory.size()), 4);
  put(out, at, 4);
  put(out, 0, 2);
  return out;
}

// Fakes that convert: an extractor (that waits `extract_ticks`) and a
// scanner that succeed, and a packer that makes C:\IN\<stem>.ARJ.
inline testing::AssertionResult ConvertingFakes(const DosDrive& drive, int extract_ticks = 0) {
  for (testing::AssertionResult r : {
           drive.Fake("PKUNZIP", 0, extract_ticks),
           drive.Fake("TBSCAN", 0),
           drive.Fake("ARJ", 0, 0, {"MAKE=6", "MAKEEXT='.ARJ'"}),
       }) {
    if (!r) return r;
  }
  return testing::AssertionSuccess();
}

// Fakes for a batch to be stopped: the packer takes half a minute, and
// the drop's archives are C:\IN\DEMO.ZIP and C:\IN\OTHER.ZIP. The
// batch is in the first packer once SEEN.TXT holds three lines.
inline testing::AssertionResult SlowPackerFakes(const DosDrive& drive) {
  for (testing::AssertionResult r : {
           drive.Fake("PKUNZIP", 0, 0, {"EXTRACT=1"}),
           drive.Fake("TBSCAN", 0),
           drive.Fake("ARJ", 0, kSlowTicks * 10, {"PACK=1", "KEEP=1"}),
       }) {
    if (!r) return r;
  }
  drive.Write("IN/DEMO.ZIP", kZip);
  drive.Write("IN/OTHER.ZIP", kZip);
  return testing::AssertionSuccess();
}

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dosbox_ = test::OnPath("dosbox");
    nasm_ = test::OnPath("nasm");
    timeout_ = test::OnPath("timeout");
    if (dosbox_.empty()) GTEST_SKIP() << "dosbox is not installed";
    if (nasm_.empty()) GTEST_SKIP() << "nasm is not installed";
    ASSERT_FALSE(timeout_.empty()) << "timeout (coreutils) is not installed";
    ASSERT_TRUE(fs::exists(VORLANX_BUILD_DIR "/dos/MOVE.COM"));
  }
  std::string dosbox_, nasm_, timeout_;  // host paths of the tools
};

}  // namespace vorlanx::e2e
