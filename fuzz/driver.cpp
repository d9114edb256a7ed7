// SPDX-License-Identifier: MIT
// Runs a fuzz target once on each file named on the command line, or on each file of a folder
// named there: the corpus as a plain test, for builds without libFuzzer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Main turns each argument into a list of paths and hands them in turn to RunFile, which loads a
// file whole and calls the target in this same process. An abort in the target therefore ends the
// run. Exit status is 0 when every input ran, 1 when reading fails or nothing ran, 2 without
// arguments.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool RunFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
    return false;
  }
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
  if (file.bad()) {
    std::fprintf(stderr, "%s: read error\n", path.c_str());
    return false;
  }
  // Printed before the call, so that if the target aborts, the last such line names the input.
  std::fprintf(stderr, "running %s (%zu bytes)\n", path.c_str(), bytes.size());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE-OR-FOLDER...\n", argv[0]);
    return 2;
  }
  std::size_t runs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path named(argv[i]);
    std::vector<std::filesystem::path> files;
    std::error_code error;
    if (std::filesystem::is_directory(named, error)) {
      for (const auto& entry : std::filesystem::directory_iterator(named, error)) {
        // Subfolders are skipped, not searched.
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      // Directory iteration has no set order; sorting keeps runs repeatable.
      std::sort(files.begin(), files.end());
    } else {
      files.push_back(named);
    }
    if (error) {
      std::fprintf(stderr, "%s: %s\n", argv[i], error.message().c_str());
      return 1;
    }
    for (const auto& file : files) {
      if (!RunFile(file)) return 1;
      ++runs;
    }
  }
  // An empty folder raises no error above; without this check it would pass with nothing tested.
  if (runs == 0) {
    std::fprintf(stderr, "no input files\n");
    return 1;
  }
  std::fprintf(stderr, "%zu inputs ran\n", runs);
  return 0;
}
