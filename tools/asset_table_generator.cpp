// Writes the embedded asset table of a folder of local pages as C++ constants.
//
//   asset_table_generator --folder DIR --output FILE.cpp [--name SYMBOL] [--set NAME=VALUE]...
//
// Every regular file under DIR becomes an entry whose key is "/" followed by
// its path relative to DIR, with "/" between the parts. Its bytes, after each
// "@NAME@" is replaced by VALUE, are stored as one Brotli stream. The keys are
// placed with the look-up's own hashing, so that each lands on its own entry.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numeric>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "src/context/perfect_hash.h"

namespace {

namespace fs = std::filesystem;

struct Options {
  fs::path folder;
  fs::path output;
  std::string name = "embedded_assets";
  std::vector<std::pair<std::string, std::string>> substitutions;
};

struct Asset {
  std::string key;
  std::vector<std::uint8_t> stored;
};

struct Placement {
  std::uint64_t hashKey = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> displacements;
  std::vector<std::size_t> order;  // order[position] = index of the asset placed there
};

[[noreturn]] void usage(const std::string& problem) {
  throw std::runtime_error(problem +
                           "\nusage: asset_table_generator --folder DIR --output FILE.cpp [--name SYMBOL] "
                           "[--set NAME=VALUE]...");
}

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    if (i + 1 >= argc) usage("missing value after " + word);
    std::string value = argv[++i];
    if (word == "--folder") {
      options.folder = value;
    } else if (word == "--output") {
      options.output = value;
    } else if (word == "--name") {
      options.name = value;
    } else if (word == "--set") {
      auto equals = value.find('=');
      if (equals == std::string::npos || equals == 0) usage("--set wants NAME=VALUE, not " + value);
      std::string name = value.substr(0, equals);
      options.substitutions.emplace_back("@" + name + "@", value.substr(equals + 1));
    } else {
      usage("unknown option " + word);
    }
  }
  if (options.folder.empty() || options.output.empty()) usage("--folder and --output are required");
  return options;
}

bool valid_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80            ? 1
                         : (lead >> 5) == 0x06  ? 2
                         : (lead >> 4) == 0x0e  ? 3
                         : (lead >> 3) == 0x1e  ? 4
                                                : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t code = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += length;
  }
  return true;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string substitute(std::string text, const Options& options) {
  for (const auto& [token, value] : options.substitutions) {
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
      text.replace(at, token.size(), value);
    }
  }
  return text;
}

std::vector<std::uint8_t> compress(const std::string& bytes) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()));
  std::size_t size = out.size();
  if (out.empty() ||
      !BrotliEncoderCompress(BROTLI_MAX_QUALITY, 22, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size, out.data())) {
    throw std::runtime_error("the Brotli encoder failed");
  }
  out.resize(size);
  return out;
}

std::vector<Asset> read_assets(const Options& options) {
  if (!fs::is_directory(options.folder)) throw std::runtime_error(options.folder.string() + " is not a folder");
  std::vector<fs::path> files;
  for (const auto& item : fs::recursive_directory_iterator(options.folder)) {
    if (item.is_regular_file()) files.push_back(item.path());
  }
  std::vector<Asset> assets;
  for (const fs::path& file : files) {
    std::string key;
    for (const fs::path& part : fs::relative(file, options.folder)) {
      key += '/';
      key += part.string();
    }
    if (!valid_utf8(key)) throw std::runtime_error("the file name " + file.string() + " is not UTF-8");
    assets.push_back(Asset{key, compress(substitute(read_file(file), options))});
  }
  std::sort(assets.begin(), assets.end(), [](const Asset& a, const Asset& b) { return a.key < b.key; });
  return assets;
}

// A fixed sequence of candidate hash keys keeps the build reproducible.
std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Tries to give every key its own entry under one hash key: keys fall into
// buckets by g, and each bucket, largest first, takes the first displacement
// pair that sends all its keys to free entries.
std::optional<Placement> try_place(const std::vector<Asset>& assets, std::uint64_t hashKey) {
  constexpr std::size_t kKeysPerBucket = 5;
  const std::size_t count = assets.size();
  const std::size_t bucket_count = (count + kKeysPerBucket - 1) / kKeysPerBucket;
  std::vector<orvelane::KeyHashes> hashes;
  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < count; ++i) {
    hashes.push_back(orvelane::key_hashes(assets[i].key, hashKey));
    buckets[hashes.back().g % bucket_count].push_back(i);
  }
  std::vector<std::size_t> bucket_order(bucket_count);
  std::iota(bucket_order.begin(), bucket_order.end(), 0);
  std::stable_sort(bucket_order.begin(), bucket_order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  Placement placement{hashKey, std::vector<std::pair<std::uint32_t, std::uint32_t>>(bucket_count), {}};
  std::vector<std::optional<std::size_t>> taken(count);
  std::vector<std::size_t> positions;
  for (std::size_t bucket : bucket_order) {
    bool placed = false;
    for (std::uint32_t d1 = 0; d1 < count && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < count && !placed; ++d2) {
        positions.clear();
        for (std::size_t asset : buckets[bucket]) {
          std::size_t position = orvelane::entry_position(hashes[asset], d1, d2, count);
          if (taken[position] || std::find(positions.begin(), positions.end(), position) != positions.end()) break;
          positions.push_back(position);
        }
        if (positions.size() != buckets[bucket].size()) continue;
        for (std::size_t k = 0; k < positions.size(); ++k) taken[positions[k]] = buckets[bucket][k];
        placement.displacements[bucket] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  for (const auto& asset : taken) placement.order.push_back(*asset);
  return placement;
}

Placement place(const std::vector<Asset>& assets) {
  std::uint64_t state = 0x4f5256454c414e45ULL;
  for (int attempt = 0; attempt < 10000; ++attempt) {
    if (auto placement = try_place(assets, splitmix64(state))) return *placement;
  }
  throw std::runtime_error("no hash key places every key on its own entry");
}

// A C++ string literal of any bytes; octal escapes cannot swallow the next
// character as hex escapes can.
std::string literal(const std::string& bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
    }
  }
  return out + "\"";
}

std::string generate(const Options& options, const std::vector<Asset>& assets, const Placement& placement) {
  std::ostringstream out;
  out << "// Generated by asset_table_generator from the folder " << options.folder.filename().generic_string()
      << "; do not edit.\n"
      << "#include \"src/context/embedded_asset_table.h\"\n\n"
      << "namespace orvelane {\nnamespace {\n\n";
  for (std::size_t position = 0; position < placement.order.size(); ++position) {
    const Asset& asset = assets[placement.order[position]];
    out << "// " << asset.key << "\nconstexpr std::uint8_t kStored" << position << "[" << asset.stored.size()
        << "] = {";
    for (std::size_t i = 0; i < asset.stored.size(); ++i) {
      out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(asset.stored[i]) << ",";
    }
    out << "\n};\n\n";
  }
  std::string displacements = "{}";
  std::string entries = "{}";
  if (!assets.empty()) {
    out << "constexpr std::pair<std::uint32_t, std::uint32_t> kDisplacements[] = {";
    for (const auto& [d1, d2] : placement.displacements) out << "\n    {" << d1 << "u, " << d2 << "u},";
    out << "\n};\n\nconstexpr AssetTableEntry kEntries[] = {";
    for (std::size_t position = 0; position < placement.order.size(); ++position) {
      const std::string& key = assets[placement.order[position]].key;
      out << "\n    {std::string_view(" << literal(key) << ", " << key.size() << "), kStored" << position << "},";
    }
    out << "\n};\n\n";
    displacements = "kDisplacements";
    entries = "kEntries";
  }
  char hash_key[32];
  std::snprintf(hash_key, sizeof hash_key, "0x%016llxULL", static_cast<unsigned long long>(placement.hashKey));
  out << "}  // namespace\n\n"
      << "extern const EmbeddedAssetTable " << options.name << ";\n"
      << "constinit const EmbeddedAssetTable " << options.name << "{\n"
      << "    .assets = {" << displacements << ", " << entries << ", " << hash_key << "},\n"
      << "    .globalCspHashes = {},\n"
      << "    .pageCspHashes = {{}, {}, " << hash_key << "},\n"
      << "};\n\n}  // namespace orvelane\n";
  return out.str();
}

void write_file(const fs::path& path, const std::string& text) {
  fs::path partial = path;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + partial.string());
  }
  fs::rename(partial, path);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Options options = parse_options(argc, argv);
    std::vector<Asset> assets = read_assets(options);
    Placement placement = place(assets);
    write_file(options.output, generate(options, assets, placement));
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "asset_table_generator: " << error.what() << "\n";
    return 1;
  }
}
