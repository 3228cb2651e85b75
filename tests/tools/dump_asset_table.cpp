// Writes the stored bytes of every entry of the program's asset table, as
// compiled in, to <folder>/<n>.br, and prints "<n> <key>" for each.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "src/context/embedded_asset_table.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " FOLDER\n";
    return 2;
  }
  std::size_t index = 0;
  for (const orvelane::AssetTableEntry& entry : orvelane::embedded_assets.assets.entries) {
    std::string path = std::string(argv[1]) + "/" + std::to_string(index) + ".br";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(entry.value.data()), static_cast<std::streamsize>(entry.value.size()));
    if (!out) {
      std::cerr << "cannot write " << path << "\n";
      return 1;
    }
    std::cout << index++ << " " << entry.key << "\n";
  }
  return 0;
}
