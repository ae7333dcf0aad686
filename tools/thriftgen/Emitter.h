#ifndef QKL_TOOLS_THRIFTGEN_EMITTER_H_
#define QKL_TOOLS_THRIFTGEN_EMITTER_H_

#include <string>

#include "ThriftModel.h"

namespace thriftgen {

// The header of one definition file: every class, the constants class and the registration hook.
std::string emitHeader(const File& file);
// Source chunk `chunk` of `chunks`: the members of an even share of the structs (chunk 0 also
// holds the registration function).
std::string emitChunk(const File& file, int chunk, int chunks);

}  // namespace thriftgen

#endif  // QKL_TOOLS_THRIFTGEN_EMITTER_H_
