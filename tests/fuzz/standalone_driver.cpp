// Runs the fuzz target without libFuzzer: over files and folders of inputs
// given on the command line, or over inputs generated from a fixed seed
// ("--generate N [--seed S]"), built from the texts that the handling tells
// apart and random bytes around them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "page_request_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using kiosque::fuzz::FuzzInput;
using kiosque::fuzz::KeyMode;

constexpr std::string_view kCommandPieces[] = {
    "plugin:", "|", "plugin:kiosque-channel|fetch", "kiosque-channel", "fetch", "window", "set_title", "tray",
    "nope", "path", "event", "app", "kiosque_version", "plugin:window|", "||", ":", "Plugin:", " ", "\xc3\xa9",
    "\xff", std::string_view("\0", 1)};
constexpr std::string_view kAddressPieces[] = {
    "kiosque://localhost", "http://kiosque.localhost", "https://kiosque.localhost", "KIOSQUE://LOCALHOST",
    "https://scolaire.orvelane.fr/tarvin/", "http://127.0.0.1:47844", "kiosque://", "http://", "https://",
    "localhost", ".localhost", "kiosque", "/index.html", ":8080", "@", "%2E", "[::1]", "#", "?", "evil.", ".",
    "about:blank", "file:///", "\xff"};
constexpr std::string_view kHeaderNames[] = {"Kiosque-Channel-Id", "kiosque-channel-id", "KIOSQUE-CHANNEL-ID",
                                             "Kiosque-Invoke-Key", "kiosque-invoke-key", "Content-Type", ""};
constexpr std::string_view kHeaderValues[] = {"0", "7", "4294967295", "4294967296", "-1", "+1", " 1", "1 ", "",
                                              "0x10", "00000000000000000012", "99999999999", "douze"};
constexpr std::string_view kLabels[] = {"main", "", "*", "other"};

class Generator {
 public:
  explicit Generator(std::uint64_t seed) : random_(seed) {}

  std::vector<std::uint8_t> next() {
    if (below(16) == 0) {  // now and then, bytes without any shape
      std::vector<std::uint8_t> bytes(below(200));
      for (auto& byte : bytes) byte = static_cast<std::uint8_t>(below(256));
      return bytes;
    }
    FuzzInput input;
    input.keyMode = below(4) == 0 ? static_cast<KeyMode>(below(4)) : KeyMode::rightHeader;
    input.rightFieldToo = below(8) == 0;
    input.command = compose(kCommandPieces);
    input.pageUrl = compose(kAddressPieces);
    input.windowLabel = pick(kLabels);
    input.webviewLabel = pick(kLabels);
    input.keyText = random_text(below(24));
    for (std::size_t count = below(4); count > 0; --count) {
      input.headers.emplace_back(below(6) ? std::string(pick(kHeaderNames)) : random_text(below(20)),
                                 below(4) ? std::string(pick(kHeaderValues)) : random_text(below(12)));
    }
    return kiosque::fuzz::encode_input(input);
  }

 private:
  std::size_t below(std::size_t bound) { return bound == 0 ? 0 : random_() % bound; }
  template <std::size_t N>
  std::string_view pick(const std::string_view (&items)[N]) {
    return items[below(N)];
  }
  std::string random_text(std::size_t length) {
    std::string text(length, '\0');
    for (char& c : text) c = static_cast<char>(below(256));
    return text;
  }
  template <std::size_t N>
  std::string compose(const std::string_view (&pieces)[N]) {
    std::string text;
    for (std::size_t count = below(5); count > 0; --count) {
      text += below(5) ? std::string(pick(pieces)) : random_text(below(6));
    }
    return text;
  }

  std::mt19937_64 random_;
};

void run_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::size_t generate = 0;
  std::uint64_t seed = 4;
  std::size_t runs = 0;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--generate" && i + 1 < arguments.size()) {
      generate = std::stoull(arguments[++i]);
    } else if (arguments[i] == "--seed" && i + 1 < arguments.size()) {
      seed = std::stoull(arguments[++i]);
    } else if (std::filesystem::is_directory(arguments[i])) {
      for (const auto& entry : std::filesystem::directory_iterator(arguments[i])) {
        if (entry.is_regular_file()) {
          run_file(entry.path());
          ++runs;
        }
      }
    } else {
      run_file(arguments[i]);
      ++runs;
    }
  }
  Generator generator(seed);
  for (std::size_t i = 0; i < generate; ++i) {
    std::vector<std::uint8_t> input = generator.next();
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ++runs;
  }
  LLVMFuzzerTestOneInput(nullptr, 0);
  std::printf("page request fuzz: %zu inputs, no crash, nothing granted\n", runs + 1);
  return 0;
}
