// thriftgen: turns the JSON that `thrift --gen json` writes for one definition file into the C++
// protocol structs of this client. See README.md.
//
//   thriftgen --json F.json --thrift F.thrift --out DIR --chunks N [--overrides F.overrides.json]

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "Emitter.h"
#include "ThriftModel.h"

namespace {

// Writes only when the content changed, so an unchanged definition does not rebuild its users.
void writeIfChanged(const std::filesystem::path& path, const std::string& content) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (old == content) return;
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw thriftgen::GenError("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  std::string json, thrift, out, overrides;
  int chunks = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    std::string value = argv[i + 1];
    if (flag == "--json") json = value;
    else if (flag == "--thrift") thrift = value;
    else if (flag == "--out") out = value;
    else if (flag == "--overrides") overrides = value;
    else if (flag == "--chunks") chunks = std::stoi(value);
    else {
      std::cerr << "thriftgen: unknown flag " << flag << "\n";
      return 2;
    }
  }
  if (json.empty() || thrift.empty() || out.empty() || chunks < 1) {
    std::cerr << "usage: thriftgen --json F.json --thrift F.thrift --out DIR --chunks N [--overrides F.json]\n";
    return 2;
  }
  try {
    thriftgen::File file = thriftgen::loadFile(json, thrift, overrides);
    std::filesystem::create_directories(out);
    writeIfChanged(std::filesystem::path(out) / file.headerName(), thriftgen::emitHeader(file));
    std::string stem = file.headerName().substr(0, file.headerName().size() - 2);
    for (int c = 0; c < chunks; ++c) {
      writeIfChanged(std::filesystem::path(out) / (stem + "_" + std::to_string(c) + ".cpp"),
                     thriftgen::emitChunk(file, c, chunks));
    }
  } catch (const std::exception& e) {
    std::cerr << "thriftgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
