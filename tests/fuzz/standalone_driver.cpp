// Runs the fuzz target without libFuzzer: first over its seeds, then over
// files and folders of inputs given on the command line, then over inputs
// generated from a fixed seed ("--generate N [--seed S]"): messages built from
// the texts that the handling tells apart, JSON of every shape around them,
// and random bytes. "--write-seeds DIR" writes the seeds as a corpus.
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

// Builds page-request inputs and hands each one to the fuzz target as raw bytes. The arguments are
// taken in turn, and a file or folder among them is run as soon as it is met; the built-in seeds
// follow, then the generated inputs, then one empty input. Seeds and generated inputs pass through
// encode_input, so they have the line layout that the target decodes, while files are run byte for
// byte. The target aborts the process when a check fails, so the closing line is printed only if
// no run did.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using kiosque::fuzz::FuzzInput;

constexpr std::string_view kCommandPieces[] = {
    "plugin:", "|", "plugin:kiosque-channel|fetch", "kiosque-channel", "fetch", "window", "set_title", "tray",
    "nope", "path", "event", "app", "kiosque_version", "plugin:window|", "||", ":", "Plugin:", " ", "\xc3\xa9",
    "\\u0000", "\\ud800", "\\udc00", "\\ud83d\\ude00", "\\\"", "\\\\", "\\n"};
constexpr std::string_view kAddressPieces[] = {
    "kiosque://localhost", "http://kiosque.localhost", "https://kiosque.localhost", "KIOSQUE://LOCALHOST",
    "https://scolaire.orvelane.fr/tarvin/", "http://127.0.0.1:47844", "kiosque://", "http://", "https://",
    "localhost", ".localhost", "kiosque", "/index.html", ":8080", "@", "%2E", "[::1]", "#", "?", "evil.", ".",
    "about:blank", "file:///", "\xff"};
constexpr std::string_view kHeaderNames[] = {"Kiosque-Channel-Id", "kiosque-channel-id", "KIOSQUE-CHANNEL-ID",
                                             "Kiosque-Invoke-Key", "kiosque-invoke-key", "Content-Type", ""};
// Many of these sit at the edges of the target's is_channel_id: 4294967295 is the largest number
// it takes, 4294967296 is one too many, and 00000000000000000012 passes because leading zeros are
// dropped before the digits are counted.
constexpr std::string_view kHeaderValues[] = {"0", "7", "4294967295", "4294967296", "-1", "+1", " 1", "1 ", "",
                                              "0x10", "00000000000000000012", "99999999999", "douze", "@KEY@",
                                              "@KEY@x", "\\u0031"};
// Complete JSON tokens, strings with their quotes included, so they are pasted where a value
// stands and not passed through in_quotes.
constexpr std::string_view kScalars[] = {"0", "-0", "1.5e-3", "1e999", "-1e999", "123456789012345678901234567890",
                                         "true", "false", "null", "\"\"", "\"\\ud800\"", "\"\\udfff\\ud800\"",
                                         "\"@KEY@\""};
// Not JSON: bytes that are not UTF-8, and numbers and words out of form.
constexpr std::string_view kMalformed[] = {"\"\xff\"", "\"\xed\xa0\x80\"", "\"\xc0\xaf\"", "01", "1.", "-", "NaN",
                                           "[", "}", "\"\\x\"", "\"\t\""};
constexpr std::string_view kLabels[] = {"main", "", "*", "other"};

// Appended piece by piece: GCC 12's optimiser warns (-Wrestrict) about a
// literal put in front of a temporary string.
std::string in_quotes(std::string_view text) {
  // Nothing is escaped here: a quote or backslash in the text must already be in JSON's spelling,
  // or it changes the structure of the message.
  std::string quoted = "\"";
  quoted.append(text);
  return quoted += '"';
}

// The second argument is raw text for the remaining fields, without a leading comma. An empty one
// leaves the comma out too, so message("a", "") gives {"cmd":"a"}.
std::string message(std::string_view cmd, std::string_view rest) {
  return "{\"cmd\":" + in_quotes(cmd) + (rest.empty() ? "" : ",") + std::string(rest) + "}";
}

// A whole field, not a whole object. The mark stays in the text until the target puts the run's
// key in its place.
constexpr std::string_view kKeyHeader = "\"options\":{\"headers\":{\"Kiosque-Invoke-Key\":\"@KEY@\"}}";

// Messages of the shapes that a hostile page sends, with and without the key.
std::vector<std::string> seeds() {
  // Nesting of 200000 levels would exhaust the stack of a reader that recurses once per level. The
  // target compares with the JSON library only up to 1000 opening brackets, so these seeds test
  // the shell's own reading alone.
  std::string deep = std::string(200000, '[') + std::string(200000, ']');
  std::string deep_objects;
  for (int i = 0; i < 100000; ++i) deep_objects += "{\"a\":";
  deep_objects += "1" + std::string(100000, '}');
  std::string huge(8 << 20, 'x');
  // Left open, with a comma after the last entry: each seed that uses it must add one more header
  // and close both objects.
  std::string many_headers = "\"options\":{\"headers\":{";
  for (int i = 0; i < 20000; ++i) many_headers += "\"h" + std::to_string(i) + "\":\"1\",";
  std::vector<std::string> messages = {
      "{\"cmd\":\"deep\",\"callback\":1,\"error\":2,\"payload\":" + deep + "}",
      message("deep", std::string(kKeyHeader) + ",\"payload\":" + deep),
      message("deep", "\"payload\":" + deep + "," + std::string(kKeyHeader)),
      message("deep", "\"payload\":" + deep_objects + ",\"invokeKey\":\"@KEY@\""),
      message("deep", "\"payload\":" + deep.substr(0, 200001) + ",\"invokeKey\":\"@KEY@\""),
      message(huge, std::string(kKeyHeader)),
      message("huge", "\"payload\":\"" + huge + "\",\"invokeKey\":\"@KEY@\""),
      message("bytes\xff\xfe", "\"invokeKey\":\"@KEY@\""),
      message("bytes", "\"invokeKey\":\"@KEY@\",\"payload\":\"\xc3\x28\""),
      message("\\ud800x", "\"invokeKey\":\"@KEY@\""),
      message("\\udc00\\ud800", std::string(kKeyHeader) + ",\"payload\":[\"\\ud800\",\"\\udbff\\u0041\"]"),
      message("numbers", "\"invokeKey\":\"@KEY@\",\"payload\":[1e999,-1e999,1e-999,123456789012345678901234567890]"),
      message("duplicates", "\"cmd\":\"again\",\"invokeKey\":\"wrong\",\"invokeKey\":\"@KEY@\",\"payload\":{\"a\":1,\"a\":2}"),
      message("duplicate headers", "\"options\":{\"headers\":{\"Kiosque-Invoke-Key\":\"@KEY@\","
                                   "\"kiosque-invoke-key\":\"wrong\"}},\"options\":{\"headers\":{}}"),
      message("spellings", "\"options\":{\"headers\":{\"kiosque-invoke-key\":\"@KEY@\","
                           "\"KIOSQUE-INVOKE-KEY\":\"wrong\",\"Kiosque-Invoke-Key\":1}}"),
      message("spellings", "\"options\":{\"headers\":{\"kiosque-invoke-key\":\"wrong\","
                           "\"KIOSQUE-INVOKE-KEY\":[],\"Kiosque-Invoke-Key\":\"@KEY@\"}}"),
      message("many headers", many_headers + "\"Kiosque-Invoke-Key\":\"@KEY@\"}}"),
      message("many headers", many_headers + "\"h\":\"1\"}}"),
      "{\"cmd\":1,\"invokeKey\":\"@KEY@\"}",
      "{\"cmd\":[\"a\"],\"invokeKey\":\"@KEY@\"}",
      message("types", "\"invokeKey\":7,\"options\":{\"headers\":{\"Kiosque-Invoke-Key\":[\"@KEY@\"]}}"),
      message("types", "\"options\":[\"headers\"],\"invokeKey\":\"@KEY@\""),
      message("plugin:kiosque-channel|fetch",
              "\"options\":{\"headers\":{\"Kiosque-Channel-Id\":7,\"Kiosque-Invoke-Key\":\"@KEY@\"}}"),
      // JSON followed by a zero byte, which the JSON library takes for the end.
      message("a", "") + '\0',
      message("a", "\"invokeKey\":\"@KEY@\"") + '\0',
      "[\"cmd\",\"@KEY@\"]",
      "\"@KEY@\"",
      "",
  };
  return messages;
}

// The engine's state is all that links one input to the next, so a seed and a count fix the whole
// series. Adding, removing or moving a draw changes the inputs that follow it under the same seed.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : random_(seed) {}

  std::string next() {
    FuzzInput input;
    input.pageUrl = compose(kAddressPieces);
    input.windowLabel = pick(kLabels);
    input.webviewLabel = pick(kLabels);
    // About one message in sixteen is plain random bytes; the others start as a request. The
    // mutation comes before encoding, so it cannot touch the line breaks that separate the fields.
    input.message = below(16) == 0 ? random_text(below(200)) : request();
    if (below(8) == 0) mutate(input.message);
    return kiosque::fuzz::encode_input(input);
  }

 private:
  // A bound of zero gives 0 without a draw, where the remainder would divide by zero.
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
    // Joins none to four pieces, so the text may be empty. One piece in twenty is replaced by up
    // to five random bytes; a line break among them in an address ends that field early, and
    // decode_input then moves the rest into the labels.
    for (std::size_t count = below(5); count > 0; --count) {
      text += below(20) ? std::string(pick(pieces)) : random_text(below(6));
    }
    return text;
  }

  // A JSON value of any shape, to the given depth.
  std::string value(int depth) {
    // At depth 0 only the scalar case is left, which ends the recursion. Above it, one value in
    // four is a scalar, one an array and two are objects, each with at most three members.
    switch (depth > 0 ? below(4) : 0) {
      case 0:
        if (below(40) == 0) return std::string(pick(kMalformed));
        return below(3) ? std::string(pick(kScalars)) : in_quotes(compose(kCommandPieces));
      case 1: {
        std::string text = "[";
        for (std::size_t i = below(4); i > 0; --i) text += value(depth - 1) + (i > 1 ? "," : "");
        return text + "]";
      }
      default: {
        std::string text = "{";
        for (std::size_t i = below(4); i > 0; --i) {
          // Half of the keys are the same "k", so that an object often holds a duplicate. The
          // count runs down, hence the comma after each member but the one at i == 1.
          text += in_quotes(below(2) ? "k" : compose(kCommandPieces)) + ":" + value(depth - 1) + (i > 1 ? "," : "");
        }
        return text + "}";
      }
    }
  }

  std::string headers() {
    std::vector<std::string> entries;
    // Three times in four the key is present, and the entries drawn below may repeat its name in
    // either spelling with another value.
    if (below(4)) entries.push_back("\"Kiosque-Invoke-Key\":\"@KEY@\"");
    for (std::size_t i = below(4); i > 0; --i) {
      std::string name = below(6) ? std::string(pick(kHeaderNames)) : compose(kCommandPieces);
      entries.push_back(in_quotes(name) + ":" + (below(5) ? in_quotes(pick(kHeaderValues)) : value(1)));
    }
    return "{" + joined(entries) + "}";
  }

  static std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) text += (i ? "," : "") + items[i];
    return text;
  }

  // The fields of a request, some left out, some twice, in any order.
  std::string request() {
    std::vector<std::string> fields;
    for (std::size_t i = 1 + below(2); i > 0; --i) {
      fields.push_back("\"cmd\":" + (below(8) ? in_quotes(compose(kCommandPieces)) : value(1)));
    }
    if (below(2)) fields.push_back("\"payload\":" + value(static_cast<int>(below(5))));
    if (below(4)) {
      fields.push_back("\"options\":" + (below(8) ? "{\"headers\":" + headers() + "}" : value(2)));
    } else {
      fields.push_back(std::string(kKeyHeader));
    }
    // The target turns to this field only when the headers give no text for the key, so it is
    // drawn apart from them, with right and wrong values.
    if (below(3) == 0) fields.push_back("\"invokeKey\":" + (below(4) ? in_quotes(pick(kHeaderValues)) : value(1)));
    if (below(4) == 0) fields.push_back("\"callback\":" + value(1));
    // A Fisher-Yates shuffle: each place from the last down swaps with one at or before it. It
    // decides which of two "cmd" fields comes last.
    for (std::size_t i = fields.size(); i > 1; --i) std::swap(fields[i - 1], fields[below(i)]);
    return "{" + joined(fields) + "}";
  }

  void mutate(std::string& text) {
    // On an empty text the overwrite below would hit the string's terminator, which must not be
    // changed.
    if (text.empty()) return;
    switch (below(3)) {
      case 0:
        // The new length is below the old one, so at least one byte goes, and a cut through the
        // key's mark leaves it unreplaced.
        text.resize(below(text.size()));
        break;
      case 1:
        text[below(text.size())] = static_cast<char>(below(256));
        break;
      default:
        text.insert(below(text.size()), std::string(pick(kScalars)));
    }
  }

  std::mt19937_64 random_;
};

void run(const std::string& bytes) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void run_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  run(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::vector<std::string> inputs;
  for (const std::string& text : seeds()) {
    for (const char* page : {"https://scolaire.orvelane.fr/tarvin/", "kiosque://localhost/index.html"}) {
      // Each message runs under two page addresses because the refusal that the target expects
      // depends on whether the page is a local one.
      inputs.push_back(kiosque::fuzz::encode_input(FuzzInput{page, "main", "main", text}));
    }
  }
  std::size_t generate = 0;
  std::uint64_t seed = 4;
  std::size_t runs = 0;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--generate" && i + 1 < arguments.size()) {
      generate = std::stoull(arguments[++i]);
    } else if (arguments[i] == "--seed" && i + 1 < arguments.size()) {
      seed = std::stoull(arguments[++i]);
    } else if (arguments[i] == "--write-seeds" && i + 1 < arguments.size()) {
      std::filesystem::create_directories(arguments[++i]);
      for (std::size_t n = 0; n < inputs.size(); ++n) {
        // The files keep the key's mark, not a key, so they serve in later runs. Binary mode keeps
        // the bytes unchanged. Two neighbours, such as seed-0 and seed-1, hold the same message
        // under the two addresses.
        std::ofstream(std::filesystem::path(arguments[i]) / ("seed-" + std::to_string(n)), std::ios::binary)
            << inputs[n];
      }
    } else if (std::filesystem::is_directory(arguments[i])) {
      // Only the folder's own regular files are run; subfolders are not entered.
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
  for (const std::string& input : inputs) run(input);
  // Made after the arguments are read, so "--seed" counts even when it follows "--generate".
  Generator generator(seed);
  for (std::size_t i = 0; i < generate; ++i) run(generator.next());
  // A null pointer with size zero, which run cannot pass since a string's data is never null. It
  // decodes to four empty fields and is the 1 added to the count below.
  LLVMFuzzerTestOneInput(nullptr, 0);
  std::printf("page request fuzz: %zu inputs, no crash, nothing granted\n", runs + inputs.size() + generate + 1);
  return 0;
}
