// Feeds arbitrary bytes to the EdgeList reader through ParseNetworkText: nothing may crash or
// leak, and every network it accepts must be one the model can hold.
#include "fuzz/NetworkFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return netrel::fuzz::FuzzFormat(netrel::NetworkFormat::EdgeList, data, size);
}
