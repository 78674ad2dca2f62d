// Base64 text of binary data (standard alphabet, '=' padding), as used in data URIs.
#pragma once

#include <cstddef>
#include <string>

std::string base64_encode(const void* data, size_t length);
