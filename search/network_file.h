// The file form of one evaluation network (board/network.h), as the
// trainer of tools/nnue writes it. Little-endian throughout:
//
//   "PBNN"                      magic
//   u32 version                 NETWORK_FILE_VERSION
//   u32 architecture            NETWORK_ARCHITECTURE
//   u32 set                     the cells it is for (ShapeSet)
//   i32 poolShift, hiddenShift, outputScale
//   u32 payload bytes           NETWORK_PAYLOAD_BYTES
//   payload                     embedding (i16, input-major), embedding bias
//                               (i16), hidden weights (i8, neuron-major),
//                               hidden biases (i32), output weights (i8),
//                               output bias (i32)
//   u32 checksum                FNV-1a (32 bits) of every byte before it
//
// A file that is short, long, of another magic, version or architecture,
// names no set, has scales out of bounds, a checksum that does not match
// or a weight beyond its bound (NETWORK_EMBEDDING_BOUND, NETWORK_BIAS_BOUND)
// is refused whole,
// and the error says which.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/network.h"

constexpr uint32_t NETWORK_FILE_VERSION = 1;
constexpr size_t NETWORK_HEADER_BYTES = 32;
constexpr size_t NETWORK_PAYLOAD_BYTES = NETWORK_INPUTS * NETWORK_EMBEDDING * 2 + NETWORK_EMBEDDING * 2 +
                                         NETWORK_HIDDEN * NETWORK_EMBEDDING + NETWORK_HIDDEN * 4 + NETWORK_HIDDEN + 4;
constexpr size_t NETWORK_FILE_BYTES = NETWORK_HEADER_BYTES + NETWORK_PAYLOAD_BYTES + 4;

// FNV-1a, 32 bits.
uint32_t networkChecksum(const uint8_t* bytes, size_t count);

// Reads a file's bytes into `weights` and its set into `set`. On an error,
// false, both as they were, and `error` says what is wrong.
bool parseNetwork(const uint8_t* bytes, size_t count, NetworkWeights& weights, uint32_t& set, std::string& error);

// The bytes of a file holding `weights` for `set`.
std::vector<uint8_t> formatNetwork(const NetworkWeights& weights, uint32_t set);

// Reads the file at `path` (parseNetwork), or says it cannot be read.
bool loadNetworkFile(const char* path, NetworkWeights& weights, uint32_t& set, std::string& error);

// Reads the file at `path` into the network of the set it names
// (NetworkSets), which the evaluation then uses for that set. On an error,
// false, the networks as they were, and `error` names the file and says
// what is wrong.
bool useNetworkFile(const char* path, std::string& error);

// Settles, from the networks read, whether the board keeps the cells'
// feature sums (networkTracked): called once they are read, before the
// shapes' use is settled and before any position is set up.
void settleNetworkUse();
