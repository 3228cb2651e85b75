// Z85, the ZeroMQ base-85 text encoding of binary data.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kiosque {

// Encodes bytes whose count is a multiple of 4: each group of 4, read as a
// big-endian number, becomes 5 characters, most significant digit first.
std::string z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace kiosque
